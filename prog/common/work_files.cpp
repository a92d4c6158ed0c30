#include "common/work_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "field/tables.hpp"

namespace morvane {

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

// True for w "sol" r "_" label ".PAP" / ".PAH" with the numbers in range; row count 0 too: no
// step writes it, but the first step reads it as its previous level.
bool IsPartialSolutionName(std::string_view name, Integer weights, Integer rows) {
  return IsPartialSolutionFileName(name, kPartialSolutionExtension, weights, 0, rows) ||
         IsPartialSolutionFileName(name, kPartialHeaderExtension, weights, 0, rows);
}

// Deletes a working file in the directory as DeleteFileIfExists does, without the heap: the
// name stays in the caller's buffer. True when it went.
bool DeleteWorkFileAt(int dir, const char* name) {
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
        if (IsPartialSolutionName(entry->d_name, weights, rows) && DeleteWorkFileAt(dir, entry->d_name))
          deleted = true;
      }
    }
  }
  close(dir);
}

void DeleteRunWorkFiles(Integer weights, Integer rows, const char* extension) {
  DeletePartialSolutionFiles(weights, rows);
  char name[64];
  const auto remove = [&name] { (void)DeleteWorkFileAt(AT_FDCWD, name); };
  for (Integer j = 1; j <= rows; ++j) {
    std::snprintf(name, sizeof name, "%d%s", static_cast<int>(j), kLevelFileSuffix);
    remove();
    std::snprintf(name, sizeof name, "%d%s", static_cast<int>(j), kAliveTableSuffix);
    remove();
  }
  std::snprintf(name, sizeof name, "%s", kCandidateFileName);
  remove();
  for (const char* candidate : kOldCandidateFileNames) {
    std::snprintf(name, sizeof name, "%s", candidate);
    remove();
  }
  for (WorkFile file : {WorkFile::kTemporary, WorkFile::kLastStore, WorkFile::kInnerStore}) {
    std::snprintf(name, sizeof name, "%s%s", WorkFileStem(file), extension);
    remove();
  }
}

}  // namespace morvane
