#include "dimext/console_helpers.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <ostream>

#include "field/tables.hpp"

namespace morvane {

namespace {

constexpr int kShowTextFileLines = 3000;
constexpr std::size_t kIntegerTokenLength = 32;

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Closes a C file on every path; a failed close after writing raises the report.
struct CFile {
  std::FILE* f = nullptr;
  std::string name;
  CFile(const std::string& file_name, const char* mode) : f(std::fopen(file_name.c_str(), mode)), name(file_name) {}
  ~CFile() {
    if (f != nullptr) std::fclose(f);
  }
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  void Close() {
    std::FILE* g = f;
    f = nullptr;
    if (g != nullptr && std::fclose(g) != 0) RunTimeError(kDiskWriteError, "Disk write error", name);
  }
};

void WriteFileText(CFile& file, std::string_view text) {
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
    if (magnitude > 2147483648LL) return false;
  }
  const long long v = negative ? -magnitude : magnitude;
  if (v > 2147483647LL) return false;
  value = static_cast<Integer>(v);
  return true;
}

char ReadCharLine() {
  const std::string line = ReadInputLine("console input of one character");
  if (!line.empty()) return line[0];
  // The character read was the line end itself; dropping "the rest of the line" takes the
  // following line.
  (void)ReadInputLine("console input of one character");
  return '\n';
}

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
    const char c = ReadCharLine();
    if (c == 'y' || c == 'Y' || c == 'n' || c == 'N') return c;
  }
}

std::string UncountedInputMessage(const std::string& name, std::string_view missing_text) {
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

namespace {

// A lock file that is a symbolic link (wherever it leads, if anywhere) or not a regular file
// is neither followed nor opened: the program says so and does not start.
[[noreturn]] void RefuseLockFile(bool link) {
  const std::string what = link ? " is a symbolic link" : " is not a regular file";
  WriteConsole(std::string("\nThe lock file ") + kDirectoryLockName + " of this directory" + what +
               ": no Morvane program starts here until it is removed.\n");
  RunTimeError(kFileAccessDenied, "File access denied", kDirectoryLockName + what);
}

}  // namespace

void LockWorkDirectory() {
  struct stat st {};
  if (lstat(kDirectoryLockName, &st) == 0 && !S_ISREG(st.st_mode)) RefuseLockFile(S_ISLNK(st.st_mode));
  // Opened for reading where a lock file made by another user may not be written: a read
  // descriptor takes the lock as well. The descriptor stays open until the process ends.
  // Never through a link, and without waiting, should the name change after the test.
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd = open(kDirectoryLockName, O_RDWR | O_CREAT | kFlags, 0666);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = open(kDirectoryLockName, O_RDONLY | kFlags);
  if (fd < 0 && errno == ELOOP) RefuseLockFile(true);
  if (fd < 0) RunTimeError(kFileAccessDenied, "File access denied", kDirectoryLockName);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    RefuseLockFile(false);
  }
  int locked;
  do locked = flock(fd, LOCK_EX | LOCK_NB);
  while (locked != 0 && errno == EINTR);
  if (locked == 0) return;
  if (errno != EWOULDBLOCK) RunTimeError(kFileAccessDenied, "File access denied", kDirectoryLockName);
  WriteConsole(std::string("\nAnother Morvane program is running in this directory and holds ") + kDirectoryLockName +
               ": this one does not start.\nWait until that one has ended, or start this one in another "
               "directory.\n");
  RunTimeError(kFileAccessDenied, "File access denied", std::string(kDirectoryLockName) + " is held by another run");
}

void ShowTextFile(const std::string& name) {
  RefuseUnreadableFile(name);
  if (!CanOpenForReading(name)) {
    WriteConsole("File " + name + " not found\n");
    WaitForEnter();
    return;
  }
  CFile file(name, "rb");
  if (file.f == nullptr) RunTimeError(kFileNotFound, "File not found", name);
  std::string text;
  for (int shown = 0; shown < kShowTextFileLines; ++shown) {
    int c = std::getc(file.f);
    if (c == EOF) break;
    std::ungetc(c, file.f);
    text += ReadFileLine(file);
    text += '\n';
  }
  if (std::ferror(file.f)) RunTimeError(kReadBeyondEnd, "Disk read error", name);
  file.Close();
  text += "\n\nPress \"Enter\" to continue\n";
  WriteConsole(text);
  WaitForEnter();
}

void DeleteFileIfExists(const std::string& name) {
  // Anything but a regular file (or a link to one) is left alone, as is a file that may not be
  // read and written.
  if (!WhyNotWritable(name).empty()) return;
  if (access(name.c_str(), R_OK | W_OK) != 0) return;
  if (unlink(name.c_str()) != 0 && errno != ENOENT) RunTimeError(kFileAccessDenied, "File access denied", name);
}

bool FileExists(const std::string& name) {
  struct stat st {};
  return stat(name.c_str(), &st) == 0;
}

void RemoveBeforeCreate(const std::string& name) {
  CheckFileToWrite(name);
  // A failure is left to the creation that follows: where the name cannot be deleted (a
  // directory without write permission) the file is truncated as before.
  (void)unlink(name.c_str());
}

std::FILE* CreateFileAnew(const std::string& name) {
  RemoveBeforeCreate(name);
  return std::fopen(name.c_str(), "wb");
}

std::FILE* CreateAbsentFile(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "wbx");
  if (f == nullptr && errno == EEXIST) f = CreateFileAnew(name);
  return f;
}

void DeleteOwnFile(const std::string& name) {
  if (!WhyNotWritable(name).empty()) return;  // not what the run made: left alone
  if (unlink(name.c_str()) != 0 && errno != ENOENT) RunTimeError(kFileAccessDenied, "File access denied", name);
}

namespace {

// Reads a decimal number without leading zeros at name[pos..]; false when there is none.
bool ParseNameNumber(std::string_view name, std::size_t& pos, long& value) {
  const std::size_t start = pos;
  value = 0;
  while (pos < name.size() && name[pos] >= '0' && name[pos] <= '9' && pos - start < 9)
    value = value * 10 + (name[pos++] - '0');
  return pos > start && !(name[start] == '0' && pos - start > 1);
}

// True for w "sol" r "_" label ".PAP" / ".PAH" with the numbers in range; row count 0 too: no
// step writes it, but the first step reads it as its previous level.
bool IsPartialSolutionName(std::string_view name, Integer weights, Integer rows) {
  return IsPartialSolutionFileName(name, ".PAP", weights, 0, rows) ||
         IsPartialSolutionFileName(name, ".PAH", weights, 0, rows);
}

// Deletes a partial-solution file found in the directory as DeleteFileIfExists does, without
// the heap: the name stays in the caller's buffer. True when it went.
bool DeletePartialSolutionFileAt(int dir, const char* name) {
  struct stat st {};
  if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    // No run makes a link: one of these names is looked at through the general rule.
    DeleteFileIfExists(name);
    return !FileExists(name);
  }
  if (!S_ISREG(st.st_mode) || faccessat(dir, name, R_OK | W_OK, 0) != 0) return false;
  if (unlinkat(dir, name, 0) == 0) return true;
  if (errno != ENOENT) RunTimeError(kFileAccessDenied, "File access denied", name);
  return false;
}

}  // namespace

void DeletePartialSolutionFiles(Integer weights, Integer rows) {
  // The clean-up at the end of a run must not depend on memory: a run may end with little or
  // none left, and tens of thousands of files would stay behind. The directory is read into a
  // buffer on the stack and every name deleted from there. Entries deleted while the
  // directory is read may shift the rest, so passes are repeated until one deletes nothing.
  const int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) RunTimeError(kFileAccessDenied, "File access denied", "current directory");
  alignas(dirent64) char entries[16384];
  for (bool deleted = true; deleted;) {
    deleted = false;
    if (lseek(dir, 0, SEEK_SET) != 0) {
      close(dir);
      RunTimeError(kFileAccessDenied, "File access denied", "current directory");
    }
    for (;;) {
      const ssize_t got = getdents64(dir, entries, sizeof entries);
      if (got < 0) {
        close(dir);
        RunTimeError(kReadBeyondEnd, "Disk read error", "current directory");
      }
      if (got == 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
        at += entry->d_reclen;
        if (IsPartialSolutionName(entry->d_name, weights, rows) && DeletePartialSolutionFileAt(dir, entry->d_name))
          deleted = true;
      }
    }
  }
  close(dir);
}

bool IsPartialSolutionFileName(std::string_view name, std::string_view extension, Integer weights, Integer least_rows,
                               Integer rows) {
  std::size_t pos = 0;
  long w = 0, r = 0, label = 0;
  if (!ParseNameNumber(name, pos, w) || name.substr(pos, 3) != "sol") return false;
  pos += 3;
  if (!ParseNameNumber(name, pos, r) || name.substr(pos, 1) != "_") return false;
  pos += 1;
  if (!ParseNameNumber(name, pos, label) || name.substr(pos) != extension) return false;
  return w >= 1 && w <= weights && r >= least_rows && r <= rows && label >= 1 && label <= rows;
}

bool IsNumberedFileName(std::string_view name, std::string_view suffix, Integer first, Integer last) {
  std::size_t pos = 0;
  long j = 0;
  return ParseNameNumber(name, pos, j) && name.substr(pos) == suffix && j >= first && j <= last;
}

namespace {

std::string run_result_name;        // the file the run writes
std::string run_result_final_name;  // the file that holds the results after the run
std::string run_result_shown_name;  // the result name as the user knows it
bool run_keeps_previous = false;

// The name a symbolic link points to (a relative target taken from the link's directory),
// followed through a chain of links; any other name as it is.
std::string FollowLinks(const std::string& name) {
  namespace fs = std::filesystem;
  fs::path path = name;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) break;
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path.string();
}

// Says why the run stops, and for a run that keeps the previous results where they are, then
// ends the program with the run-time error report.
[[noreturn]] void StopRun(const std::string& why, int code, const char* error, const std::string& where) {
  std::string text = "\n" + why + "\n";
  if (run_keeps_previous)
    text += "The result file " + run_result_shown_name + " keeps the previous results; the codes of this run are in " +
            run_result_name + ".\n";
  WriteConsole(text);
  RunTimeError(code, error, where);
}

struct InputIdentity {
  std::string name;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};  // the change time: no tool can set it back
};
InputIdentity noted_input;

bool ReadIdentity(const std::string& name, InputIdentity& identity) {
  struct stat st {};
  if (stat(name.c_str(), &st) != 0) return false;
  identity = {name, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  return true;
}

// Runs in different directories may lead their result names by links to one file. The new
// file beside that file, the result name followed by ".new", is the claim of one run on it:
// a run makes it exclusively and holds an advisory lock on it from before it asks the delete
// question to the end of the run; the system releases the lock however the run ends. Another
// run that finds the new file locked is refused before it changes anything; one it finds
// unlocked was left by a run that ended unfinished, and goes. A new file is deleted only
// under its lock and while its name still leads to the locked file, so no run deletes the
// claim of another. A run that starts afresh writes the result file itself: it makes it anew,
// locks it for the run and then gives the claim up; the others test that lock too.
struct ResultClaim {
  int new_fd = -1;           // the new file this run made, locked
  std::string new_name;
  bool keeps_codes = false;  // a keeping run writes its codes into it: it stays after a failure
  int result_fd = -1;        // the result file a fresh run made, locked

  ResultClaim() = default;
  ResultClaim(const ResultClaim&) = delete;
  ResultClaim& operator=(const ResultClaim&) = delete;
  // A claim that holds no codes goes when the program ends (a refusal after the claim).
  ~ResultClaim() { Release(!keeps_codes); }
  void Release(bool delete_new_file);
};
ResultClaim claim;

// True when the name (not followed if a link) is the file open on fd.
bool NameLeadsTo(int fd, const char* name) {
  struct stat opened {}, named {};
  return fstat(fd, &opened) == 0 && lstat(name, &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

// Takes the lock on the open file without waiting: 0, or the errno of the failure
// (EWOULDBLOCK while another run holds it).
int TryLock(int fd) {
  int locked;
  do locked = flock(fd, LOCK_EX | LOCK_NB);
  while (locked != 0 && errno == EINTR);
  return locked == 0 ? 0 : errno;
}

void ResultClaim::Release(bool delete_new_file) {
  if (new_fd >= 0) {
    if (delete_new_file && NameLeadsTo(new_fd, new_name.c_str())) (void)unlink(new_name.c_str());
    close(new_fd);
  }
  new_fd = -1;
  keeps_codes = false;
  if (result_fd >= 0) close(result_fd);
  result_fd = -1;
}

[[noreturn]] void RefuseHeldResult(const std::string& shown_name, const std::string& held_name) {
  claim.Release(true);
  WriteConsole("\nAnother Morvane run is writing the results of " + shown_name + " (it holds " + held_name +
               "): this one does not start.\nWait until that one has ended.\n");
  RunTimeError(kFileAccessDenied, "File access denied", held_name + " is held by another run");
}

// Makes the new file beside final_name exclusively and locks it; a new file left unlocked
// goes first. Nothing is claimed where the directory lets no file be made.
void ClaimNewFile(const std::string& final_name, const std::string& shown_name) {
  const std::string new_name = final_name + ".new";
  const char* path = new_name.c_str();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
      // Another run may have found it in the moment before the lock and deleted it as left.
      if (TryLock(fd) == 0 && NameLeadsTo(fd, path)) {
        claim.new_fd = fd;
        claim.new_name = new_name;
        return;
      }
      close(fd);
      continue;
    }
    const int why = errno;
    struct stat st {};
    const bool there = lstat(path, &st) == 0;
    // Where no file can be made beside the result file, no run keeps previous results there
    // (it would need the new file): a fresh run goes on with the lock on the result file alone.
    if (!there && (why == EACCES || why == EROFS || why == EPERM)) return;
    if (why != EEXIST) RunTimeError(kFileAccessDenied, "File access denied", new_name);
    if (!there) continue;  // gone in the meantime
    if (S_ISLNK(st.st_mode)) {
      // No run makes a link there: it is replaced, as any file in the way.
      RemoveBeforeCreate(new_name);
      continue;
    }
    CheckFileToWrite(new_name);
    fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 && errno == EACCES) fd = open(path, O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 && (errno == ENOENT || errno == ELOOP)) continue;
    if (fd < 0) {
      WriteConsole("\nThe file " + new_name + " cannot be opened to tell whether another run writes the results of " +
                   shown_name + ": this one does not start.\nDelete it when no run is writing it.\n");
      RunTimeError(kFileAccessDenied, "File access denied", new_name);
    }
    const int locked = TryLock(fd);
    if (locked == EWOULDBLOCK) {
      close(fd);
      RefuseHeldResult(shown_name, new_name);
    }
    if (locked != 0) {
      close(fd);
      RunTimeError(kFileAccessDenied, "File access denied", new_name);
    }
    // Left by a run that ended unfinished: deleted while locked and still under its name.
    if (NameLeadsTo(fd, path)) (void)unlink(path);
    close(fd);
  }
  RunTimeError(kFileAccessDenied, "File access denied", new_name + " keeps changing");
}

// A run that starts afresh holds a lock on the result file it writes: while one does, no
// other run starts on that file.
void RefuseResultInUse(const std::string& final_name, const std::string& shown_name) {
  const int fd = open(final_name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;  // none, or one that no run of this user can have made and locked
  struct stat st {};
  const bool held = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && TryLock(fd) == EWOULDBLOCK;
  close(fd);
  if (held) RefuseHeldResult(shown_name, final_name);
}

// The claim of this run on the result file that the name leads to; the claim of an earlier
// run of this program is given up first.
void ClaimRunResult(const std::string& result_name) {
  claim.Release(!claim.keeps_codes);
  const std::string final_name = FollowLinks(result_name);
  ClaimNewFile(final_name, result_name);
  RefuseResultInUse(final_name, result_name);
}

}  // namespace

void BeginRunResult(const std::string& result_name, bool keep_previous) {
  const std::string final_name = FollowLinks(result_name);
  const std::string new_name = final_name + ".new";
  if (claim.new_fd < 0 || claim.new_name != new_name) ClaimRunResult(result_name);
  run_keeps_previous = keep_previous;
  run_result_shown_name = result_name;
  run_result_final_name = final_name;
  run_result_name = keep_previous ? new_name : run_result_final_name;
  if (keep_previous) {
    claim.keeps_codes = true;
    return;
  }
  // A fresh start: the result file is made anew and locked before the claim is given up.
  RemoveBeforeCreate(run_result_final_name);
  const char* path = run_result_final_name.c_str();
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  // A name that could not be deleted (a directory without write permission) is truncated.
  if (fd < 0 && errno == EEXIST) fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) RunTimeError(kFileAccessDenied, "File access denied", run_result_final_name);
  if (TryLock(fd) != 0) {
    close(fd);
    RefuseHeldResult(result_name, run_result_final_name);
  }
  claim.Release(true);
  claim.result_fd = fd;
}

const std::string& RunResultName() { return run_result_name; }

void CheckRunResultName(const std::string& result_name) {
  CheckFileToWrite(result_name);
  CheckFileToWrite(FollowLinks(result_name) + ".new");
  ClaimRunResult(result_name);
}

void CheckResultFileToKeep(const std::string& result_name) {
  struct stat st {};
  if (stat(result_name.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || access(result_name.c_str(), R_OK | W_OK) != 0)
    RunTimeError(kFileAccessDenied, "File access denied", result_name);
}

void EndRunResult() {
  if (!run_keeps_previous) {
    claim.Release(false);
    return;
  }
  run_keeps_previous = false;
  CheckFileToWrite(run_result_final_name);
  // Only the file this run made and wrote replaces the result file.
  if (claim.new_fd < 0 || !NameLeadsTo(claim.new_fd, run_result_name.c_str())) {
    claim.keeps_codes = false;
    claim.Release(false);
    WriteConsole("\nThe file " + run_result_name + " is no longer the one this run wrote: the result file " +
                 run_result_shown_name + " keeps the previous results.\n");
    RunTimeError(kFileAccessDenied, "File access denied", run_result_name + " replaced during the run");
  }
  // The new file takes the permission bits of the file it replaces (created files get the
  // default ones): a file kept private stays private.
  struct stat st {};
  if (stat(run_result_final_name.c_str(), &st) == 0 && fchmod(claim.new_fd, st.st_mode & 0777) != 0)
    RunTimeError(kFileAccessDenied, "File access denied", run_result_name);
  if (std::rename(run_result_name.c_str(), run_result_final_name.c_str()) != 0)
    RunTimeError(kFileAccessDenied, "File access denied", run_result_final_name);
  claim.keeps_codes = false;
  claim.Release(false);
  run_result_name = run_result_final_name;
}

void AbandonRunResult() {
  if (!run_keeps_previous) return;
  run_keeps_previous = false;
  claim.keeps_codes = false;
  claim.Release(true);
  run_result_name = run_result_final_name;
}

void StopRunWithoutInput(const std::string& input_name) {
  StopRun("The input file " + input_name + " is gone: the run stops.", kFileNotFound, "File not found", input_name);
}

void NoteInputFile(const std::string& input_name) {
  if (!ReadIdentity(input_name, noted_input)) noted_input = {};
}

void CheckInputFile(const std::string& input_name) {
  InputIdentity now;
  if (!ReadIdentity(input_name, now)) StopRunWithoutInput(input_name);
  if (noted_input.name != input_name) {
    noted_input = now;
    return;
  }
  if (now.device != noted_input.device || now.inode != noted_input.inode || now.size != noted_input.size ||
      now.modified.tv_sec != noted_input.modified.tv_sec || now.modified.tv_nsec != noted_input.modified.tv_nsec ||
      now.changed.tv_sec != noted_input.changed.tv_sec || now.changed.tv_nsec != noted_input.changed.tv_nsec)
    StopRun("The input file " + input_name + " has changed since its codes were counted: the run stops.",
            kInputRefused, "Error in input file", input_name + ": changed since its codes were counted");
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
    if (got < sizeof buffer) break;
  }
  if (std::ferror(in.f)) RunTimeError(kReadBeyondEnd, "Disk read error", source);
  in.Close();
  out.Close();
}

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
    if (c != static_cast<unsigned char>(code_marker)) continue;
    const Integer k = ReadFileInteger(file);
    SkipFileLine(file);
    for (Integer row = 1; row <= k && !std::feof(file.f); ++row) SkipFileLine(file);
    AddToStringTally(tally, ReadFileLine(file));
  }
  if (std::ferror(file.f)) RunTimeError(kReadBeyondEnd, "Disk read error", file_name);
  file.Close();
}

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

std::string SummaryFileName() { return std::string("ADD_INF.") + lib.work_extension; }

#if !MORVANE_PROGRAM_TOOLS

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

void DualDistanceDialog(Integer mode, Integer& dual_distance) {
  if (mode != 1) return;
  WriteConsole(std::string(kDualDistancePrompt) + "\n");
  ReadIntLine(dual_distance);
}

void DualDistanceDialog(Integer mode, Integer& dual_distance, std::FILE* result) {
  if (mode == 1) {
    DualDistanceDialog(mode, dual_distance);
  } else if (mode == 3) {
    const std::string text = DualDistanceHeaderText(dual_distance);
    if (std::fwrite(text.data(), 1, text.size(), result) != text.size())
      RunTimeError(kDiskWriteError, "Disk write error", "result file");
  }
}

void DualDistanceDialog(Integer mode, Integer& dual_distance, std::ostream& result) {
  if (mode == 1) {
    DualDistanceDialog(mode, dual_distance);
  } else if (mode == 3) {
    result << DualDistanceHeaderText(dual_distance);
    if (!result) RunTimeError(kDiskWriteError, "Disk write error", "result file");
  }
}

std::string HelpFileName(Integer q) { return "table" + std::to_string(q) + "." + lib.work_extension; }

void ShowHelp(Integer q) { ShowTextFile(HelpFileName(q)); }

#endif  // !MORVANE_PROGRAM_TOOLS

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
