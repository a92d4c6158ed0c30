/*
 * Console and file helpers for the programs. They parse integers for headers and console input,
 * read line-based answers, report refused records, show and copy text files, and tally result
 * lines. Files go through CFile, which closes on every path and turns a failed close after writing
 * into a disk write error. Readers check ferror before closing, so a read fault is reported and
 * not taken as the end of the file. TallyRecordResultLines fills an st_string_type from a result
 * file, and WriteTallyBlocks appends it to that file and rewrites the summary file. The
 * dual-distance dialog and help screens are built only outside the tools program.
 */
#include "common/console_helpers.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <ostream>

#include "common/work_files.hpp"
#include "field/tables.hpp"

namespace morvane {

namespace {

// ShowTextFile shows at most this many lines.
constexpr int kShowTextFileLines = 3000;
// ReadIntLine hands at most this many characters of a token to the parser; a longer token is cut
// at that length.
constexpr std::size_t kIntegerTokenLength = 32;

// Every character at or below the blank separates tokens, including control characters and NUL.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Closes a C file on every path; a failed close after writing raises the report.
struct CFile {
  std::FILE* f = nullptr;
  std::string name;
  // f stays null when fopen fails, and every caller checks it before use.
  CFile(const std::string& file_name, const char* mode) : f(std::fopen(file_name.c_str(), mode)), name(file_name) {}
  ~CFile() {
    if (f != nullptr) std::fclose(f);
  }
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  // f is cleared before fclose, so the destructor never closes the same stream a second time.
  void Close() {
    std::FILE* g = f;
    f = nullptr;
    if (g != nullptr && std::fclose(g) != 0) RunTimeError(kDiskWriteError, "Disk write error", name);
  }
};

void WriteFileText(CFile& file, std::string_view text) {
  // An empty text writes nothing, so fwrite's zero return is never taken as a failure.
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file.f) != text.size())
    RunTimeError(kDiskWriteError, "Disk write error", file.name);
}

// Reads an integer as a text-file integer read does: blanks and line ends are skipped, the
// token ends at the next character at or below the blank, which stays unread. At the end of
// the file the value is 0.
Integer ReadFileInteger(CFile& file) {
  int c = std::getc(file.f);
  while (c != EOF && static_cast<unsigned char>(c) <= ' ') c = std::getc(file.f);
  if (c == EOF) return 0;
  std::string token;
  while (c != EOF && static_cast<unsigned char>(c) > ' ') {
    token.push_back(static_cast<char>(c));
    c = std::getc(file.f);
  }
  // The terminating character is pushed back, so a following SkipFileLine or ReadFileLine still
  // sees the line end.
  if (c != EOF) std::ungetc(c, file.f);
  Integer value = 0;
  if (!ParseIntegerToken(token, value))
    RunTimeError(kInvalidNumericFormat, "Invalid numeric format", file.name + ": record header \"" + token + "\"");
  return value;
}

// Drops the rest of the current line and its line end.
void SkipFileLine(CFile& file) {
  int c = std::getc(file.f);
  while (c != EOF && c != '\n') c = std::getc(file.f);
}

// The rest of the current line, without its line end (a carriage return before the line feed
// belongs to the line end, as in every other line read of the programs).
std::string ReadFileLine(CFile& file) {
  std::string line;
  int c = std::getc(file.f);
  while (c != EOF && c != '\n') {
    line.push_back(static_cast<char>(c));
    c = std::getc(file.f);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

// Accepts an optional sign, then an optional hexadecimal prefix '$', 'x', 'X' or "0x", then at
// least one digit. Example: "-$10" gives -16. "2147483648", "" and "+" are all refused, and
// "-2147483648" is accepted.
bool ParseIntegerToken(std::string_view token, Integer& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
    negative = token[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < token.size() && (token[i] == '$' || token[i] == 'x' || token[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < token.size() && token[i] == '0' && (token[i + 1] == 'x' || token[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == token.size()) return false;
  long long magnitude = 0;
  for (; i < token.size(); ++i) {
    const char c = token[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    magnitude = magnitude * base + digit;
    // This is checked after every digit, so the long long never overflows however long the token
    // is. The bound is one above the largest Integer, so that the most negative value still
    // parses.
    if (magnitude > 2147483648LL) return false;
  }
  const long long v = negative ? -magnitude : magnitude;
  if (v > 2147483647LL) return false;
  value = static_cast<Integer>(v);
  return true;
}

char ReadCharLine() {
  const std::string line = ReadInputLine("console input of one character");
  // Only the first character counts; the rest of the line is dropped.
  if (!line.empty()) return line[0];
  // The character read was the line end itself; dropping "the rest of the line" takes the
  // following line.
  (void)ReadInputLine("console input of one character");
  return '\n';
}

// Blank lines, and lines whose first token does not parse, are read past, so the call returns only
// with a valid integer. Text after the token is ignored. Example: "  42 apples" gives 42, while
// "abc" makes it read the next line.
void ReadIntLine(Integer& x) {
  for (;;) {
    const std::string line = ReadInputLine("console input of an integer");
    std::size_t start = 0;
    while (start < line.size() && IsBlankOrControl(line[start])) ++start;
    if (start == line.size()) continue;  // blank lines are passed over
    std::size_t end = start;
    while (end < line.size() && !IsBlankOrControl(line[end]) && end - start < kIntegerTokenLength) ++end;
    Integer value = 0;
    if (ParseIntegerToken(std::string_view(line).substr(start, end - start), value)) {
      x = value;
      return;
    }
  }
}

char AskYesNo() {
  for (;;) {
    // An empty line gives '\n' here, which is not an answer, so another line is read.
    const char c = ReadCharLine();
    if (c == 'y' || c == 'Y' || c == 'n' || c == 'N') return c;
  }
}

std::string UncountedInputMessage(const std::string& name, std::string_view missing_text) {
  // Only a missing file gets the caller's text. A file that exists but was not read is reported as
  // unreadable.
  if (!FileExists(name)) return std::string(missing_text) + name;
  return "The file " + name + " cannot be read";
}

void RefuseForeignRecord(const std::string& file_name, Integer record, Integer k, Integer n, Integer run_k,
                         Integer run_n) {
  RunTimeError(kInputRefused, "Error in input file",
               RecordPlace(file_name, record) + ": a code of length " + std::to_string(n) + " and dimension " +
                   std::to_string(k) + ", not of the run's length " + std::to_string(run_n) + " and dimension " +
                   std::to_string(run_k));
}

std::string RecordPlace(const std::string& file_name, Integer record) {
  return file_name + ", record " + std::to_string(record);
}

void RefuseRecordEntry(const std::string& file_name, Integer record, Integer row, Integer column, char entry,
                       Integer q) {
  RunTimeError(kInputRefused, "Error in input file",
               RecordPlace(file_name, record) + ", row " + std::to_string(row) + ", column " + std::to_string(column) +
                   ": character '" + std::string(1, entry) + "' is not a digit 0.." + std::to_string(q - 1));
}

void ShowTextFile(const std::string& name) {
  RefuseUnreadableFile(name);
  // A file that cannot be opened is only announced on the console, with no error report.
  if (!CanOpenForReading(name)) {
    WriteConsole("File " + name + " not found\n");
    WaitForEnter();
    return;
  }
  CFile file(name, "rb");
  if (file.f == nullptr) RunTimeError(kFileNotFound, "File not found", name);
  std::string text;
  for (int shown = 0; shown < kShowTextFileLines; ++shown) {
    // A character is peeked before each line, so a final line feed does not add an empty line. A
    // last line without a line feed is still shown, with one added.
    int c = std::getc(file.f);
    if (c == EOF) break;
    std::ungetc(c, file.f);
    text += ReadFileLine(file);
    text += '\n';
  }
  // ferror tells a failed read from the end of the file, and it must be asked before the close.
  if (std::ferror(file.f)) RunTimeError(kReadBeyondEnd, "Disk read error", name);
  file.Close();
  text += "\n\nPress \"Enter\" to continue\n";
  WriteConsole(text);
  WaitForEnter();
}

void CopyTextFile(const std::string& source, const std::string& destination) {
  RefuseUnreadableFile(source);
  CFile in(source, "rb");
  if (in.f == nullptr) RunTimeError(kFileNotFound, "File not found", source);
  RemoveBeforeCreate(destination);
  CFile out(destination, "wb");
  if (out.f == nullptr) RunTimeError(kFileAccessDenied, "File access denied", destination);
  char buffer[1 << 16];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, in.f);
    if (got > 0) WriteFileText(out, std::string_view(buffer, got));
    // A short read ends the copy. Whether it was the end of the file or a fault is decided by
    // ferror below.
    if (got < sizeof buffer) break;
  }
  if (std::ferror(in.f)) RunTimeError(kReadBeyondEnd, "Disk read error", source);
  in.Close();
  // Closing explicitly makes a failure to flush the output a reported disk write error.
  out.Close();
}

// Entries are 1-based, so names[0] and counts[0] stay unused, and index maps a string to its slot.
// A tally with n of 0 is taken as new, and its total and index are reset. Example: adding "a",
// "b", "a" gives n 2, total 3, counts[1] 2 and counts[2] 1.
void AddToStringTally(st_string_type& tally, const std::string& s) {
  if (tally.n == 0) {
    tally.total = 0;
    tally.index.clear();
  }
  tally.total = CheckedAdd(tally.total, 1);
  const auto found = tally.index.find(s);
  if (found != tally.index.end()) {
    tally.counts[found->second] = CheckedAdd(tally.counts[found->second], 1);
    return;
  }
  tally.n = CheckedAdd(tally.n, 1);
  tally.names.resize(static_cast<std::size_t>(tally.n) + 1);
  tally.counts.resize(static_cast<std::size_t>(tally.n) + 1);
  tally.names[tally.n] = s;
  tally.counts[tally.n] = 1;
  tally.index.emplace(s, tally.n);
}

void TallyRecordResultLines(const std::string& file_name, st_string_type& tally) {
  tally.n = 0;
  tally.total = 0;
  tally.index.clear();
  RefuseUnreadableFile(file_name);
  CFile file(file_name, "rb");
  if (file.f == nullptr) RunTimeError(kFileNotFound, "File not found", file_name);
  for (int c = std::getc(file.f); c != EOF; c = std::getc(file.f)) {
    // The marker is compared as an unsigned char, the form in which getc returns it.
    if (c != static_cast<unsigned char>(code_marker)) continue;
    // A record is the marker, then a header whose first integer is k, then k row lines, then the
    // result line that is tallied.
    const Integer k = ReadFileInteger(file);
    SkipFileLine(file);
    // If the file ends inside the rows, the skipping stops, and the line tallied after it is
    // empty.
    for (Integer row = 1; row <= k && !std::feof(file.f); ++row) SkipFileLine(file);
    AddToStringTally(tally, ReadFileLine(file));
  }
  if (std::ferror(file.f)) RunTimeError(kReadBeyondEnd, "Disk read error", file_name);
  file.Close();
}

// The text holds the heading, the number of distinct lines and the total. Then each entry gets one
// line: its ordinal right-aligned in five places, its count and its text.
std::string TallyBlockText(const st_string_type& tally, std::string_view heading) {
  std::string text = "\n";
  text += heading;
  text += std::to_string(tally.n) + "   ALL CODES: " + std::to_string(tally.total) + "\n\n";
  char number[16];
  for (Integer i = 1; i <= tally.n; ++i) {
    std::snprintf(number, sizeof number, "%5d", static_cast<int>(i));
    text += number;
    text += ' ';
    text += std::to_string(tally.counts[i]);
    text += ' ';
    text += tally.names[i];
    text += '\n';
  }
  return text;
}

// The block is appended to the result file, which is closed before the summary file is rewritten
// from scratch with the same tally under its own heading.
void WriteTallyBlocks(const std::string& file_name, const st_string_type& tally,
                      std::string_view file_heading, const std::string& summary_name) {
  {
    CFile out(file_name, "ab");
    if (out.f == nullptr) RunTimeError(kFileAccessDenied, "File access denied", file_name);
    WriteFileText(out, TallyBlockText(tally, file_heading));
    out.Close();
  }
  RemoveBeforeCreate(summary_name);
  CFile summary(summary_name, "wb");
  if (summary.f == nullptr) RunTimeError(kFileAccessDenied, "File access denied", summary_name);
  WriteFileText(summary, TallyBlockText(tally, "DIFFERENT STRUCTURES :"));
  summary.Close();
}

std::string SummaryFileName() { return WorkFileName(StemFile::kSummary, lib.work_extension); }

#if !MORVANE_PROGRAM_TOOLS

// TallyRecordResultLines resets this tally at the start of each call.
st_string_type enumerator_tally;

void TallyEnumerators(const std::string& result_name) {
  TallyRecordResultLines(result_name, enumerator_tally);
  WriteTallyBlocks(result_name, enumerator_tally, "DIFFERENT ENUMERATORS :", SummaryFileName());
}

namespace {

#if MORVANE_PROGRAM_DIMEXT
constexpr const char* kDualDistancePrompt = " Enter the minimum distace of the dual codes:";
constexpr const char* kDualDistanceHeader = " The minimum distace of the dual codes is:";
#else
constexpr const char* kDualDistancePrompt = " Enter the minimum distance of the dual codes:";
constexpr const char* kDualDistanceHeader = " The minimum distance of the dual codes is:";
#endif

std::string DualDistanceHeaderText(Integer dual_distance) {
  return std::string("\n") + kDualDistanceHeader + "\n" + std::to_string(dual_distance);
}

}  // namespace

// Mode 1 asks for the distance on the console; any other mode leaves it unchanged.
void DualDistanceDialog(Integer mode, Integer& dual_distance) {
  if (mode != 1) return;
  WriteConsole(std::string(kDualDistancePrompt) + "\n");
  ReadIntLine(dual_distance);
}

// Mode 3 writes the given distance under its header to the result file, and mode 1 asks as above.
// Other modes do nothing.
void DualDistanceDialog(Integer mode, Integer& dual_distance, std::FILE* result) {
  if (mode == 1) {
    DualDistanceDialog(mode, dual_distance);
  } else if (mode == 3) {
    const std::string text = DualDistanceHeaderText(dual_distance);
    if (std::fwrite(text.data(), 1, text.size(), result) != text.size())
      RunTimeError(kDiskWriteError, "Disk write error", "result file");
  }
}

// The stream's state after the write decides whether a disk write error is reported.
void DualDistanceDialog(Integer mode, Integer& dual_distance, std::ostream& result) {
  if (mode == 1) {
    DualDistanceDialog(mode, dual_distance);
  } else if (mode == 3) {
    result << DualDistanceHeaderText(dual_distance);
    if (!result) RunTimeError(kDiskWriteError, "Disk write error", "result file");
  }
}

// The field size is widened to long, which selects the two-argument overload with the work
// extension.
std::string HelpFileName(Integer q) { return HelpFileName(static_cast<long>(q), lib.work_extension); }

void ShowHelp(Integer q) { ShowTextFile(HelpFileName(q)); }

#endif  // !MORVANE_PROGRAM_TOOLS

// Each program build shows its own description, chosen at compile time, and then waits for Enter.
void AboutScreen() {
#if MORVANE_PROGRAM_TOOLS
  WriteConsole(
      "\n"
      "     Morvane Tools\n"
      "     Properties of the linear codes over GF(q) in a file of generator\n"
      "     matrices: weight distributions, minimum distances, selections by\n"
      "     weight and by dual distance, bases, systematic forms, dual codes,\n"
      "     random codes, covering radii, automorphism groups and classes.\n"
      "     The input and output files are named in the main menu; the names\n"
      "     are remembered in conf1.TTT in the current directory.\n");
#elif MORVANE_PROGRAM_DIMEXT
  WriteConsole(
      "\n"
      "     Morvane Dimension Extension\n"
      "     Builds, up to equivalence, every linear code of one dimension more\n"
      "     from each code of the input file: the code's systematic generator\n"
      "     matrix is kept, columns are added and the new row is searched.\n"
      "     Each class is written once to the result file, with the order of\n"
      "     its automorphism group and its weight enumerator.\n"
      "     Files are read and written in the current directory.\n");
#else
  WriteConsole(
      "\n"
      "     Morvane Length Extension\n"
      "     Builds, up to equivalence, every longer linear code whose generator\n"
      "     matrix ends with that of a code of the input file, filling the added\n"
      "     columns row by row.\n"
      "     Each class is written once to the result file, with the order of\n"
      "     its automorphism group and its weight enumerator.\n"
      "     Files are read and written in the current directory.\n");
#endif
  WaitForEnter();
}

}  // namespace morvane
