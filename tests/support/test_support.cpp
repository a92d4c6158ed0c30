/*
 * Provides the helpers the tests share. TempDir makes a fresh directory with mkdtemp and removes
 * it with everything inside when destroyed. RunDeliverable uses a private TempDir to hold the
 * program's stdin, stdout and stderr as files. TextbookCodes parses the fixture file.
 * TextbookCodeNamed parses it once into a static and then looks codes up by name.
 */
#include "support/test_support.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace morvane::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "morvane-test-XXXXXX").string();
  // mkdtemp rewrites the six X's in place, so it needs the writable buffer of a local string.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // This uses the error_code overload, so the destructor never throws and a failed removal is
  // silently ignored.
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

std::vector<std::pair<std::string, std::string>> DirectoryFiles(const std::filesystem::path& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.is_regular_file()) files.emplace_back(entry.path().filename().string(), ReadFile(entry.path()));
  std::sort(files.begin(), files.end());
  return files;
}

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  // The search restarts one past each match rather than past its whole length, so overlaps count:
  // "aa" occurs twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void ExpectSameFilesForEveryBound(const std::vector<int>& bounds, const std::string& title,
                                  const std::function<std::vector<std::string>(int)>& run) {
  std::vector<std::string> first;
  for (const int bound : bounds) {
    SCOPED_TRACE("bound " + std::to_string(bound));
    std::vector<std::string> texts = run(bound);
    ASSERT_FALSE(texts.empty());
    // The result file's header holds the title and the bound on consecutive lines. Rewriting it to
    // the first bound's value makes the runs comparable byte for byte.
    const std::string line = title + "\n" + std::to_string(bound) + "\n";
    const auto at = texts[0].find(line);
    ASSERT_NE(at, std::string::npos);
    texts[0].replace(at, line.size(), title + "\n" + std::to_string(bounds.front()) + "\n");
    // The first bound's texts become the reference that every later bound is compared against.
    if (first.empty()) {
      first = texts;
    } else {
      EXPECT_EQ(texts, first);
    }
  }
}

void CopyBitCountTable(const std::filesystem::path& dir) {
  std::filesystem::copy_file(std::filesystem::path(MORVANE_RUN_DIR) / "tabbin.pas", dir / "tabbin.pas",
                             std::filesystem::copy_options::overwrite_existing);
}

ProcessResult RunDeliverable(const std::string& name, const std::filesystem::path& dir,
                             const std::string& input, int timeout_seconds) {
#if defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer the time limit is five times as long, because instrumented programs run
  // slower.
  timeout_seconds *= 5;
#endif
  TempDir io;
  WriteFile(io / "stdin", input);
  const std::string program = std::string(MORVANE_BIN_DIR) + "/" + name;
  // The shell's timeout command kills the program when the limit passes and then exits with 124.
  // All three standard streams go through files in io.
  const std::string command = "cd '" + dir.string() + "' && timeout " + std::to_string(timeout_seconds) +
                              " '" + program + "' < '" + (io / "stdin").string() + "' > '" +
                              (io / "stdout").string() + "' 2> '" + (io / "stderr").string() + "'";
  const int raw = std::system(command.c_str());
  ProcessResult r;
  // This decodes system()'s raw wait status: the exit code for a normal exit, or 128 plus the
  // signal number when the program is killed, as shells report it.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  r.out = ReadFile(io / "stdout");
  r.err = ReadFile(io / "stderr");
  return r;
}

std::vector<TextbookCode> TextbookCodes() {
  std::ifstream in(std::string(MORVANE_FIXTURES_DIR) + "/textbook-codes.txt");
  std::vector<TextbookCode> codes;
  std::string line;
  TextbookCode* cur = nullptr;
  while (std::getline(in, line)) {
    // A '?' line opens a record with the header "k n q name", and the record text starts from that
    // line.
    if (!line.empty() && line[0] == '?') {
      codes.emplace_back();
      cur = &codes.back();
      std::istringstream h(line.substr(1));
      h >> cur->k >> cur->n >> cur->q >> cur->name;
      cur->record = line + "\n";
    } else if (cur != nullptr && !line.empty() && line[0] == '#') {
      // "# title: A = 0:1 3:7 ...; d = 3; covering radius 1; group order 168"
      const auto a = line.find("A = ");
      // The weights are the terms "w:A_w" between "A = " and the next semicolon; for example, "0:1
      // 3:7" gives the pairs (0,1) and (3,7).
      const auto semi = line.find(';', a);
      std::istringstream ws(line.substr(a + 4, semi - a - 4));
      std::string term;
      while (ws >> term) {
        const auto colon = term.find(':');
        cur->weights.emplace_back(std::stoi(term.substr(0, colon)), std::stoll(term.substr(colon + 1)));
      }
      cur->d = std::stoi(line.substr(line.find("d = ") + 4));
      cur->covering_radius = std::stoi(line.substr(line.find("covering radius ") + 16));
      std::string order = line.substr(line.find("group order ") + 12);
      while (!order.empty() && !std::isdigit(static_cast<unsigned char>(order.back()))) order.pop_back();
      cur->group_order = order;
      // The '#' line closes the record: lines after it are skipped until the next '?' line.
      cur = nullptr;
    } else if (cur != nullptr && !line.empty()) {
      // Every other non-empty line is a row of digits and is also appended to the record text.
      cur->rows.push_back(line);
      cur->record += line + "\n";
    }
  }
  return codes;
}

const TextbookCode& TextbookCodeNamed(const std::string& name) {
  // The fixture is parsed only on the first call; later lookups reuse it.
  static const std::vector<TextbookCode> codes = TextbookCodes();
  for (const auto& c : codes)
    if (c.name == name) return c;
  throw std::runtime_error("no textbook code " + name);
}

}  // namespace morvane::test
