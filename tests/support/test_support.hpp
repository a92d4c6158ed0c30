// Shared helpers of the tests: temporary directories, running a deliverable with typed
// input, reading files, and the fixture of textbook codes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ios>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "field/runtime.hpp"

namespace morvane::test {

// A stream buffer that gives the first `good` characters of its text and then fails, as a
// disk that cannot deliver the rest would: a stream reading it goes bad (not to its end).
class FailingStreamBuffer : public std::streambuf {
 public:
  FailingStreamBuffer(std::string text, std::size_t good) : text_(std::move(text)) {
    setg(text_.data(), text_.data(), text_.data() + std::min(good, text_.size()));
  }

 protected:
  int_type underflow() override { throw std::ios_base::failure("read error"); }

 private:
  std::string text_;
};

// What a reader of one record makes of its text: read through a stream that fails after each
// count of characters in `fail_after`, of the text cut short after `cut` characters, and of the
// whole text. Each outcome is the name of the run-time failure raised, or what `read` returns.
struct ReadOutcomes {
  std::vector<std::string> failing;
  std::string cut_short, whole;
};
inline ReadOutcomes OutcomesOfReads(const std::string& text, const std::vector<std::size_t>& fail_after, std::size_t cut,
                                    const std::function<std::string(std::istream&)>& read) {
  const auto outcome = [&read](std::istream& in) {
    try {
      return read(in);
    } catch (const RunTimeFailure& e) {
      return e.name();
    }
  };
  ReadOutcomes out;
  for (const std::size_t good : fail_after) {
    FailingStreamBuffer buffer(text, good);
    std::istream in(&buffer);
    out.failing.push_back(outcome(in));
  }
  std::istringstream cut_short(text.substr(0, cut));
  out.cut_short = outcome(cut_short);
  std::istringstream whole(text);
  out.whole = outcome(whole);
  return out;
}

// A fresh directory, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

struct ProcessResult {
  int status = -1;  // exit status; 128 + signal when killed; 124 after the timeout
  std::string out;
  std::string err;
};

// Runs a deliverable (by name, from the build's bin directory) in dir with the given
// standard input, killing it after timeout_seconds (five times as long in a build with
// AddressSanitizer, whose programs run about four times slower).
ProcessResult RunDeliverable(const std::string& name, const std::filesystem::path& dir,
                             const std::string& input, int timeout_seconds = 60);

// Copies the bit-count table of the build into dir.
void CopyBitCountTable(const std::filesystem::path& dir);

std::string ReadFile(const std::filesystem::path& p);
void WriteFile(const std::filesystem::path& p, const std::string& text);
// Every regular file of a directory by name, with its content, in name order.
std::vector<std::pair<std::string, std::string>> DirectoryFiles(const std::filesystem::path& dir);
// How many times what occurs in text (overlapping occurrences count).
int CountOf(const std::string& text, const std::string& what);

// Files of runs that differ only in the dual-distance bound: run(bound) returns the texts of
// one run (result file first); every run's texts must equal those of the first bound, once the
// result file's header line pair `title`, bound reads the first bound.
void ExpectSameFilesForEveryBound(const std::vector<int>& bounds, const std::string& title,
                                  const std::function<std::vector<std::string>(int)>& run);

// A textbook code of the fixture file: its record text and the values of its '#' line.
struct TextbookCode {
  std::string name;             // the comment of the record header
  int k = 0, n = 0, q = 0;
  std::vector<std::string> rows;  // one string of digits per row
  std::string record;           // the record as it stands in the file
  std::vector<std::pair<int, std::int64_t>> weights;  // (w, A_w) for A_w > 0
  int d = 0;
  int covering_radius = 0;
  std::string group_order;      // decimal
};
std::vector<TextbookCode> TextbookCodes();
const TextbookCode& TextbookCodeNamed(const std::string& name);

}  // namespace morvane::test
