// Test helpers of the program and classification tests: the console redirected to strings,
// and a working directory changed for the life of a scope.
#pragma once

#include <filesystem>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

namespace morvane::test {

// Standard input reads from the given text and standard output goes to a string while the
// object lives.
class ConsoleCapture {
 public:
  explicit ConsoleCapture(const std::string& input) : in_(input) {
    old_in_ = std::cin.rdbuf(in_.rdbuf());
    old_out_ = std::cout.rdbuf(out_.rdbuf());
    std::cin.clear();
  }
  ~ConsoleCapture() {
    std::cin.rdbuf(old_in_);
    std::cout.rdbuf(old_out_);
    std::cin.clear();
    std::cout.clear();
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::string Output() const { return out_.str(); }
  // The input not read yet.
  std::string Rest() { return std::string(std::istreambuf_iterator<char>(in_.rdbuf()), {}); }

 private:
  std::istringstream in_;
  std::ostringstream out_;
  std::streambuf* old_in_;
  std::streambuf* old_out_;
};

// Standard input alone replaced by the given text while the object lives (standard output
// stays as it is).
class TypedInput {
 public:
  explicit TypedInput(const std::string& text) : buf_(text), old_(std::cin.rdbuf(&buf_)) {}
  ~TypedInput() { std::cin.rdbuf(old_); }
  TypedInput(const TypedInput&) = delete;
  TypedInput& operator=(const TypedInput&) = delete;

  // Characters of the text not read yet.
  std::size_t left() { return buf_.in_avail(); }

 private:
  std::stringbuf buf_;
  std::streambuf* old_;
};

class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedWorkingDirectory() { std::filesystem::current_path(old_); }
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

 private:
  std::filesystem::path old_;
};

// Number of non-overlapping occurrences of what in text.
inline int CountOccurrences(const std::string& text, const std::string& what) {
  int count = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++count;
  return count;
}

// Text with the time of every "Computational time is " line replaced by "T", so that console
// output and output files can be compared whatever the time of day and the run time.
inline std::string MaskTimeLines(std::string text) {
  const std::string line = "Computational time is ";
  for (auto p = text.find(line); p != std::string::npos; p = text.find(line, p + line.size())) {
    auto end = text.find('\n', p);
    if (end == std::string::npos) end = text.size();
    text.erase(p + line.size(), end - p - line.size());
    text.insert(p + line.size(), 1, 'T');
  }
  return text;
}

}  // namespace morvane::test
