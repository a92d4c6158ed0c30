#include "tools/tool_files.hpp"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iostream>

#include "common/work_files.hpp"

namespace morvane {

double start_time = 0, stop_time = 0, elapsed_time = 0;
std::string time_text;
st_string_type structure_tally;

namespace {

[[noreturn]] void RaiseOpenError(const std::string& name) {
  HeapOverflowIfOutOfMemory();
  if (errno == ENOENT || errno == ENOTDIR) RunTimeError(kFileNotFound, "File not found", name);
  RunTimeError(kFileAccessDenied, "File access denied", name);
}

// One line of a C file without its line end (and without a carriage return before it);
// empty at the end of the file. ended: the line end was read.
std::string ReadConfigLine(std::FILE* f, bool& ended) {
  std::string line;
  int c = std::getc(f);
  for (; c != EOF && c != '\n'; c = std::getc(f)) line.push_back(static_cast<char>(c));
  ended = c == '\n';
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string ReadConfigLine(std::FILE* f) {
  bool ended = false;
  return ReadConfigLine(f, ended);
}

// What conf1.TTT gave: both names (and a marker line after them), or nothing usable.
enum class SavedConfig { kComplete, kEmpty, kCutShort, kUnreadable };

// Reads the names from conf1.TTT, which SaveConfig writes whole: the two names, each ended
// by a line end, and the marker line. The names are taken only from such a file; an empty
// one, one cut short (left by a full disk or a stopped run of an older build) or one that
// cannot be read leaves them alone.
SavedConfig ReadSavedConfig(const std::string& name) {
  if (!CanOpenForReading(name)) return SavedConfig::kUnreadable;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return SavedConfig::kUnreadable;
  bool in_ended = false, out_ended = false;
  const std::string in = ReadConfigLine(f, in_ended);
  const std::string out = ReadConfigLine(f, out_ended);
  const bool marker = std::getc(f) != EOF;
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return SavedConfig::kUnreadable;
  if (!in_ended && in.empty()) return SavedConfig::kEmpty;
  if (!in_ended || !out_ended || !marker) return SavedConfig::kCutShort;
  in_file_name = CutFileName(in);
  out_file_name = CutFileName(out);
  code_marker = '?';
  return SavedConfig::kComplete;
}

// Reads the two names of a configuration file and the character of its third line.
void ReadConfigFile(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) RaiseOpenError(name);
  in_file_name = CutFileName(ReadConfigLine(f));
  out_file_name = CutFileName(ReadConfigLine(f));
  (void)std::getc(f);  // the marker line: read and ignored
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) RunTimeError(kReadBeyondEnd, "Disk read error", name);
  code_marker = '?';
}

void WriteOkLine(std::FILE* f) {
  if (std::fputs("ok\n", f) == EOF) RunTimeError(kDiskWriteError, "Disk write error", out_file_name);
}

// The answer to "Do you want to delete it (y/n)" for an existing output file: 'y' to empty it,
// 'n' to append; asked until one of the two; 0 when the file does not exist. The test opens
// nothing: a file that may be written but not read is asked about as well.
char AskOutputMode() {
  for (;;) {
    if (!FileExists(out_file_name)) return 0;
    WriteConsole("\nFILE with this name already exists\nDo you want to delete it (y/n)");
    const char answer = ReadCharLine();
    if (answer == 'y' || answer == 'Y') return 'y';
    if (answer == 'n' || answer == 'N') return 'n';
  }
}

// The answer to the question about an existing output file, once the access that the run
// needs has been tested: a file to be appended to must be writable, and readable as well
// when the run reads its output again for the summary block. Refused before anything is
// written.
char AskOutputModeWithAccess(bool reads_output) {
  const char mode = AskOutputMode();
  if (mode == 'n' && access(out_file_name.c_str(), reads_output ? R_OK | W_OK : W_OK) != 0) RaiseOpenError(out_file_name);
  return mode;
}

// True, with the console line saying why, when `name` may not be the output: the input file;
// a lock file (IsLockFile): this directory's or that of the output's own directory, by any
// name that leads to it, or a file called morvane.lock (emptied, a lock would be a new file,
// and the lock that a run holds on it would no longer keep a second program out of its
// directory); or any other of the programs' own files (ProgramFileOf), by its name or by a
// name that leads to it: written over, the bit-count table, a configuration file, a store or
// a working file would give later runs wrong counts, or be replaced by the next run.
bool RefusedAsOutput(const std::string& name) {
  if (SameFile(name, in_file_name)) {
    WriteConsole("\nERROR:THE OUTPUT FILE IS THE INPUT FILE\n");
    return true;
  }
  if (IsLockFile(name)) {
    WriteConsole(std::string("\nERROR:THE OUTPUT FILE IS THE LOCK FILE ") + kDirectoryLockName + "\n");
    return true;
  }
  const std::string program_file = ProgramFileOf(name);
  if (!program_file.empty()) {
    WriteConsole("\nERROR:THE OUTPUT FILE IS THE PROGRAMS' FILE " + program_file + "\n");
    return true;
  }
  return false;
}

}  // namespace

std::string CutFileName(std::string_view name) { return std::string(name.substr(0, kFileNameLength)); }

bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  return std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec) && std::filesystem::equivalent(a, b, ec);
}

void LoadConfig(char suffix) {
  if (FileExists(conf1_name)) {
    const SavedConfig saved = ReadSavedConfig(conf1_name);
    if (saved == SavedConfig::kComplete) return;
    const char* why = saved == SavedConfig::kEmpty      ? " is empty"
                      : saved == SavedConfig::kCutShort ? " is cut short"
                                                        : " cannot be read";
    WriteConsole("\n" + conf1_name + why + ": the names are taken from " + conf0_name + "\n");
  }
  if (!CanOpenForReading(conf0_name)) {
    WriteConsole("\nERROR:CONF0.TTT FILE NOT FOUND\n");
    WaitForEnter();
    StopProcess(1);
  }
  if (std::FILE* probe = std::fopen(conf0_name.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    HeapOverflowIfOutOfMemory();
    WriteConsole("error\n");
    StopProcess(1);
  }
  ReadConfigFile(conf0_name);
  out_file_name = CutFileName(in_file_name + "_" + suffix);
}

void SaveConfig() {
  code_marker = '?';
  // Written whole to a new file that then replaces conf1.TTT: a full disk, or a run stopped
  // while writing, leaves the previous file as it was.
  CheckFileToWrite(conf1_name);
  const std::string temporary = conf1_name + ".new";
  std::FILE* f = CreateFileAnew(temporary);
  if (f == nullptr) RaiseOpenError(temporary);
  const std::string text = in_file_name + "\n" + out_file_name + "\n" + code_marker + "\n";
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !written) {
    DeleteOwnFile(temporary);
    RunTimeError(kDiskWriteError, "Disk write error", conf1_name);
  }
  if (std::rename(temporary.c_str(), conf1_name.c_str()) != 0) {
    const int failure = errno;
    DeleteOwnFile(temporary);
    errno = failure;
    RaiseOpenError(conf1_name);
  }
}

void ChangeInFileName() {
  for (;;) {
    WriteConsole("\n\nEnter input file name  :");
    in_file_name = CutFileName(ReadInputLine("input file name"));
    if (CanOpenForReading(in_file_name)) break;
    // A FIFO, a socket or a device is there, but nothing to read codes from.
    WriteConsole(IsSpecialFile(in_file_name) ? "\nThe file " + in_file_name + " cannot be read\n"
                                                              : std::string("\nERROR:FILE NOT FOUND\n"));
  }
  // A name of 30 characters leaves no room for the "_m": the derived name would be the input.
  // A derived name that is refused is not taken: the previous name stays until one is given.
  const std::string derived = CutFileName(in_file_name + "_m");
  if (RefusedAsOutput(derived)) {
    ChangeOutFileName();
    return;
  }
  out_file_name = derived;
}

void ChangeOutFileName() {
  // A refused name is never taken: out_file_name keeps the previous name until one is given.
  for (;;) {
    WriteConsole("\n\nEnter output file name  :");
    const std::string name = CutFileName(ReadInputLine("output file name"));
    if (RefusedAsOutput(name)) continue;
    if (!FileExists(name)) {
      out_file_name = name;
      return;
    }
    WriteConsole("\nFILE with this name already exists\nDo you want to continue (y/n)");
    const char answer = ReadCharLine();
    if (answer == 'y' || answer == 'Y') {
      out_file_name = name;
      return;
    }
  }
}

void EnsureDistinctOutFileName() {
  if (!RefusedAsOutput(out_file_name)) return;
  ChangeOutFileName();
  SaveConfig();
}

bool OpenInFile(std::FILE*& f) {
  CloseToolFile(f);
  if (CanOpenForReading(in_file_name)) f = std::fopen(in_file_name.c_str(), "rb");
  if (f != nullptr) return true;
  WriteConsole("ERROR\n");
  WaitForEnter();
  return false;
}

bool OpenInFile(std::ifstream& f) {
  CloseToolFile(f);
  f.clear();
  if (CanOpenForReading(in_file_name)) f.open(in_file_name, std::ios::binary);
  if (f.is_open()) return true;
  f.clear();
  WriteConsole("ERROR\n");
  WaitForEnter();
  return false;
}

void OpenOutFile(std::FILE*& f, bool reads_output) {
  CloseToolFile(f);
  CheckFileToWrite(out_file_name);
  const char mode = AskOutputModeWithAccess(reads_output);
  if (mode != 'n') RemoveBeforeCreate(out_file_name);
  errno = 0;
  f = std::fopen(out_file_name.c_str(), mode == 'n' ? "ab" : "wb");
  if (f == nullptr) RaiseOpenError(out_file_name);
  WriteOkLine(f);
}

void OpenOutFile(std::ofstream& f, bool reads_output) {
  CloseToolFile(f);
  CheckFileToWrite(out_file_name);
  f.clear();
  const char mode = AskOutputModeWithAccess(reads_output);
  if (mode != 'n') RemoveBeforeCreate(out_file_name);
  errno = 0;
  f.open(out_file_name, std::ios::binary | (mode == 'n' ? std::ios::app : std::ios::trunc));
  if (!f.is_open()) RaiseOpenError(out_file_name);
  f << "ok\n";
  if (!f) RunTimeError(kDiskWriteError, "Disk write error", out_file_name);
}

void CloseToolFile(std::FILE*& f) {
  if (f == nullptr) return;
  std::FILE* g = f;
  f = nullptr;
  if (std::fclose(g) != 0) RunTimeError(kDiskWriteError, "Disk write error", "closing a tool file");
}

void CloseToolFile(std::ifstream& f) {
  if (f.is_open()) f.close();
  f.clear();
}

void CloseToolFile(std::ofstream& f) {
  if (!f.is_open()) return;
  f.close();
  if (!f) RunTimeError(kDiskWriteError, "Disk write error", out_file_name);
}

bool NextRecord(std::FILE* in) {
  if (in == nullptr) return false;
  const int marker = static_cast<unsigned char>(code_marker);
  for (int c = std::getc(in); c != EOF; c = std::getc(in))
    if (c == marker) return true;
  if (std::ferror(in)) RunTimeError(kReadBeyondEnd, "Disk read error", in_file_name);
  return false;
}

bool NextRecord(std::istream& in) {
  if (!in) return false;
  const std::istream::int_type marker = std::istream::traits_type::to_int_type(code_marker);
  for (auto c = in.get(); c != std::istream::traits_type::eof(); c = in.get())
    if (c == marker) return true;
  if (in.bad()) RunTimeError(kReadBeyondEnd, "Disk read error", in_file_name);
  return false;
}

void WriteAdditionalInfo(const std::string& name) {
  TallyRecordResultLines(name, structure_tally);
  WriteTallyBlocks(name, structure_tally, "DIFFERENT STRUCTURES :", SummaryFileName());
}

void ReportElapsedTime() {
  stop_time = CurrentTime();
  elapsed_time = stop_time - start_time;
  time_text = TimeToText(elapsed_time);
  WriteConsole("\nComputational time is " + time_text + "\n");
}

}  // namespace morvane
