/*
 * Classifies file names as the programs' own files by parsing them, resolves symbolic links,
 * matches files by device and inode, and refuses names that are not regular files through the
 * run-time error report before anything is written or read. Nothing here keeps state between
 * calls; each check calls stat, lstat or the filesystem library afresh. ProgramFileOf tries the
 * bare base name first, then the end of FollowLinks, then a directory search for hard links.
 * CheckWorkDirectory lists the current directory, filters it with the caller's predicate, and
 * sends each name through CheckFileToWrite and WhyNotWritable.
 */
#include "field/file_access.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <vector>

#include "field/runtime.hpp"

namespace morvane {

namespace {

// Only the last path component is compared, so a path ending in '/' yields an empty component and
// never matches.
bool IsLockBaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return path.substr(slash == std::string_view::npos ? 0 : slash + 1) == kDirectoryLockName;
}

// The text of a link (as written in it) for a message; "" when it cannot be read.
std::string LinkText(const std::string& name) {
  std::error_code ec;
  // The error_code form does not throw; a name that is missing or not a link sets ec and gives "".
  const std::filesystem::path target = std::filesystem::read_symlink(name, ec);
  return ec ? std::string() : target.string();
}

// Reads a decimal number without leading zeros at name[pos..]; false when there is none.
bool ParseNameNumber(std::string_view name, std::size_t& pos, long& value) {
  const std::size_t start = pos;
  value = 0;
  // At most nine digits are read, so value never exceeds 999999999. A tenth digit stays unread and
  // makes the caller's suffix test fail: "1234567890b" stops at '0', leaving "0b" instead of "b".
  while (pos < name.size() && name[pos] >= '0' && name[pos] <= '9' && pos - start < 9)
    value = value * 10 + (name[pos++] - '0');
  // pos > start is tested first, so name[start] is read only when a digit exists. "0b" passes with
  // value 0, while "05b" is refused for its leading zero.
  return pos > start && !(name[start] == '0' && pos - start > 1);
}

// The last component of a path.
std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return path.substr(slash == std::string_view::npos ? 0 : slash + 1);
}

// Numbers of work files as the tools program sees them: any that a name may carry.
constexpr long kAnyNumber = 999999999;

// A program file in the directory whose entries are the same file as st, or "".
std::string ProgramFileInDirectory(const std::string& directory, const struct stat& st) {
  // parent_path of a bare name is empty, which stands for the current directory.
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return "";
  std::string found;
  while (const dirent* entry = readdir(dir)) {
    if (!IsProgramFileName(entry->d_name)) continue;
    struct stat other {};
    // fstatat with flag 0 follows links, so an entry that is itself a link to the same file also
    // counts.
    if (fstatat(dirfd(dir), entry->d_name, &other, 0) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

// The stems are string literals, so no allocation takes place.
const char* WorkFileStem(StemFile file) {
  return file == StemFile::kSummary      ? "ADD_INF."
         : file == StemFile::kInnerStore ? "onefres."
         : file == StemFile::kLastStore  ? "oneff."
                                         : "temp.";
}

std::string WorkFileName(StemFile file, std::string_view extension) {
  return WorkFileStem(file) + std::string(extension);
}

std::string HelpFileName(long q, std::string_view extension) {
  return "table" + std::to_string(q) + "." + std::string(extension);
}

std::string NumberedFileName(long j, const char* suffix) { return std::to_string(j) + suffix; }

std::string OldMatrixFileName(long n, long j, const char* extension) {
  return std::to_string(n) + "_" + std::to_string(j) + extension;
}

std::string PartialSolutionFileName(long w, long r, long label, const char* extension) {
  return std::to_string(w) + "sol" + std::to_string(r) + "_" + std::to_string(label) + extension;
}

bool IsNumberedFileName(std::string_view name, std::string_view suffix, long first, long last) {
  std::size_t pos = 0;
  long j = 0;
  return ParseNameNumber(name, pos, j) && name.substr(pos) == suffix && j >= first && j <= last;
}

bool IsPartialSolutionFileName(std::string_view name, std::string_view extension, long weights, long least_rows,
                               long rows) {
  std::size_t pos = 0;
  long w = 0, r = 0, label = 0;
  // substr on a name too short for "sol" yields a shorter string, so the comparison fails instead
  // of reading past the end.
  if (!ParseNameNumber(name, pos, w) || name.substr(pos, 3) != "sol") return false;
  pos += 3;
  if (!ParseNameNumber(name, pos, r) || name.substr(pos, 1) != "_") return false;
  pos += 1;
  if (!ParseNameNumber(name, pos, label) || name.substr(pos) != extension) return false;
  // Example: "3sol12_4.PAP" with weights 5, least_rows 10 and rows 12 gives w = 3, r = 12 and
  // label = 4, all in range, so it returns true.
  return w >= 1 && w <= weights && r >= least_rows && r <= rows && label >= 1 && label <= rows;
}

bool IsProgramFileName(std::string_view name) {
  for (const char* fixed : {kDirectoryLockName, kBitCountFile, kConf0Name, kConf1Name, kConf1NewName,
                            kCandidateFileName, kExamplesFileName})
    if (name == fixed) return true;
  for (const char* old : kOldCandidateFileNames)
    if (name == old) return true;
  for (const char* extension : kOldMatrixExtensions) {
    std::size_t pos = 0;
    long n = 0, j = 0;
    // The && order matters: ++pos skips the '_' only after it has been seen, and j is then parsed
    // from the next character.
    if (ParseNameNumber(name, pos, n) && name.substr(pos, 1) == "_" && ParseNameNumber(name, ++pos, j) &&
        name.substr(pos) == extension && n >= 1 && j >= 1)
      return true;
  }
  for (const char* extension : kWorkExtensions) {
    for (StemFile file : {StemFile::kSummary, StemFile::kInnerStore, StemFile::kLastStore, StemFile::kTemporary})
      if (name == WorkFileName(file, extension)) return true;
    for (long q = 2; q <= 5; ++q)
      if (name == HelpFileName(q, extension)) return true;
  }
  // least_rows is 0 here, so r = 0 is accepted; the label must still be at least 1.
  return IsNumberedFileName(name, kLevelFileSuffix, 1, kAnyNumber) ||
         IsNumberedFileName(name, kAliveTableSuffix, 1, kAnyNumber) ||
         IsPartialSolutionFileName(name, kPartialSolutionExtension, kAnyNumber, 0, kAnyNumber) ||
         IsPartialSolutionFileName(name, kPartialHeaderExtension, kAnyNumber, 0, kAnyNumber);
}

std::string ProgramFileOf(const std::string& name) {
  // The pure name test comes first and touches no file.
  if (IsProgramFileName(BaseName(name))) return std::string(BaseName(name));
  // Links are followed one at a time, so a link to a name not yet made gives that name.
  const std::string resolved = FollowLinks(name);
  if (resolved != name && IsProgramFileName(BaseName(resolved))) return std::string(BaseName(resolved));
  // Another name of a file with more than one: a program file of the same device and inode
  // in the directories where the programs would use it.
  struct stat st {};
  // stat follows links. Only a regular file with two or more names can have another name to search
  // for.
  if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink < 2) return "";
  namespace fs = std::filesystem;
  // For a bare name the parent path is empty, so the current directory may be searched twice.
  std::vector<std::string> directories = {".", fs::path(name).parent_path().string()};
  if (resolved != name) directories.push_back(fs::path(resolved).parent_path().string());
  for (const std::string& directory : directories) {
    const std::string found = ProgramFileInDirectory(directory, st);
    if (!found.empty()) return found;
  }
  return "";
}

std::string FollowLinks(const std::string& name) {
  namespace fs = std::filesystem;
  fs::path path = name;
  // The 40-hop cap ends a loop of links, and the name reached at that point is returned. A missing
  // name fails symlink_status, is not a link, and is returned unchanged.
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) break;
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) break;
    // A relative target is taken from the directory that holds the link, not from the current
    // directory.
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path.string();
}

FileKind KindOfFile(const std::string& name) {
  struct stat st {};
  // A dangling link fails stat and counts as kNone.
  if (stat(name.c_str(), &st) != 0) return FileKind::kNone;
  return S_ISREG(st.st_mode) ? FileKind::kRegular : FileKind::kOther;
}

bool IsLockFileName(const std::string& name) {
  if (IsLockBaseName(name)) return true;
  struct stat st {};
  // A name that is not a link was already fully judged by its base name above.
  return lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && IsLockBaseName(FollowLinks(name));
}

bool IsLockFile(const std::string& name) {
  if (IsLockFileName(name)) return true;
  namespace fs = std::filesystem;
  // For a bare name this gives "morvane.lock" itself, the lock of the current directory.
  const auto lock_beside = [](const fs::path& file) { return (file.parent_path() / kDirectoryLockName).string(); };
  return IsSameFile(name, kDirectoryLockName) || IsSameFile(name, lock_beside(name)) ||
         IsSameFile(name, lock_beside(FollowLinks(name)));
}

std::string WhyNotWritable(const std::string& name) {
  if (IsLockBaseName(name)) return " is a lock file";
  struct stat st {};
  // Nothing of that name (or a path that cannot be searched): the creation that follows
  // reports its own failure.
  if (lstat(name.c_str(), &st) != 0) return "";
  if (S_ISREG(st.st_mode)) return "";
  if (!S_ISLNK(st.st_mode)) return " is not a regular file";
  const std::string leads = " leads to " + LinkText(name);
  // A link that leads nowhere or loops fails stat here.
  if (stat(name.c_str(), &st) != 0) return leads + ", which does not exist";
  if (!S_ISREG(st.st_mode)) return leads + ", which is not a regular file";
  if (IsLockBaseName(FollowLinks(name))) return leads + ", a lock file";
  return "";
}

void CheckFileToWrite(const std::string& name) {
  const std::string why = WhyNotWritable(name);
  if (!why.empty()) RunTimeError(kFileAccessDenied, "File access denied", name + why);
}

bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void CheckResultIsNotInput(const std::string& result_name, const std::string& input_name) {
  // The new file of the claim (CheckRunResultName), named as the claim names it.
  const std::string new_name = FollowLinks(result_name) + ".new";
  for (const std::string& name : {result_name, new_name})
    if (IsSameFile(name, input_name))
      RunTimeError(kFileAccessDenied, "File access denied",
                   (name == result_name ? name : result_name + ".new") + " is the input file " + input_name);
}

void CheckWorkDirectory(const std::function<bool(std::string_view)>& is_work_file) {
  // Both write and search permission are needed to create entries in the directory.
  if (access(".", W_OK | X_OK) != 0)
    RunTimeError(kFileAccessDenied, "File access denied", "current directory: no file may be made there");
  DIR* dir = opendir(".");
  if (dir == nullptr) RunTimeError(kFileAccessDenied, "File access denied", "current directory");
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir))
    if (is_work_file(entry->d_name)) names.emplace_back(entry->d_name);
  closedir(dir);
  // The checks run only after the listing is finished and the directory is closed.
  for (const std::string& name : names) CheckFileToWrite(name);
}

bool CanOpenForReading(const std::string& name) {
  // Only a regular file is opened at all: opening a FIFO waits for a writer, and a device may
  // act on being opened. Without waiting, should the name change in between.
  if (KindOfFile(name) != FileKind::kRegular) return false;
  // If the name was swapped for a FIFO after the stat, O_NONBLOCK keeps open from waiting. fstat
  // then judges the object actually opened.
  const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  return regular;
}

bool IsSpecialFile(const std::string& name) {
  struct stat st {};
  // A name that fails stat is not special, so missing names pass.
  return stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

void RefuseUnreadableFile(const std::string& name) {
  if (!IsSpecialFile(name)) return;
  WriteConsole("\nThe file " + name + " cannot be read\n");
  RunTimeError(kFileAccessDenied, "File access denied", name + " is not a regular file");
}

void RaiseReadFailure(bool io_error, const std::string& name) {
  if (io_error) RunTimeError(kReadBeyondEnd, "Disk read error", name);
  RunTimeError(kReadBeyondEnd, "Read beyond end of file", name);
}

void ReadBytesOrFail(std::FILE* f, void* buffer, std::size_t bytes, const std::string& name) {
  // A short count is an error only if ferror says so; otherwise the file ended first.
  if (std::fread(buffer, 1, bytes, f) != bytes) RaiseReadFailure(std::ferror(f) != 0, name);
}

void CheckDataFileToRead(const std::string& name) {
  // kNone passes, so a missing name is left to the caller.
  if (KindOfFile(name) == FileKind::kOther)
    RunTimeError(kFileAccessDenied, "File access denied", name + " is not a regular file");
}

}  // namespace morvane
