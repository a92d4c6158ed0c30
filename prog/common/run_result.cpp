#include "common/run_result.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "common/work_files.hpp"
#include "field/tables.hpp"

namespace morvane {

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

namespace {

std::string run_result_name;        // the file the run writes
std::string run_result_final_name;  // the file that holds the results after the run
std::string run_result_shown_name;  // the result name as the user knows it
bool run_keeps_previous = false;
bool run_new_file_named = false;  // the run has said that its codes are in its new file

// Says why the run stops, and for a run that keeps the previous results where they are, then
// ends the program with the run-time error report.
[[noreturn]] void StopRun(const std::string& why, int code, const char* error, const std::string& where) {
  std::string text = "\n" + why + "\n";
  if (run_keeps_previous) {
    text += "The result file " + run_result_shown_name + " keeps the previous results; the codes of this run are in " +
            run_result_name + ".\n";
    run_new_file_named = true;
  }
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

// No run makes a link at a new file's name, and a link cannot be locked: it is left alone.
// Deleted, its name could by then hold the claim of another run.
[[noreturn]] void RefuseNewFileLink(const std::string& new_name, const std::string& shown_name) {
  WriteConsole("\nThe file " + new_name + " is a symbolic link, which no run makes: this one does not start.\n" +
               "Remove it when no run is writing the results of " + shown_name + ".\n");
  RunTimeError(kFileAccessDenied, "File access denied", new_name + " is a symbolic link");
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
    if (S_ISLNK(st.st_mode)) RefuseNewFileLink(new_name, shown_name);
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
    if (NameLeadsTo(fd, path) && unlink(path) != 0 && errno != ENOENT) {
      // Another user's file in a directory that lets only the owner delete it, for one.
      close(fd);
      WriteConsole("\nThe file " + new_name + ", left by a run that ended unfinished, cannot be deleted: this one " +
                   "does not start.\nIts owner, or the owner of its directory, can delete it when no run is writing " +
                   "the results of " + shown_name + ".\n");
      RunTimeError(kFileAccessDenied, "File access denied", new_name + " cannot be deleted");
    }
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
  run_new_file_named = false;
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
  // A name that could not be deleted (a directory in which no file may be made, so no claim
  // either) is emptied in place, but only under this run's lock: another run may have begun
  // it since its lock was tested.
  const bool in_place = fd < 0 && errno == EEXIST;
  if (in_place) fd = open(path, O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) RunTimeError(kFileAccessDenied, "File access denied", run_result_final_name);
  if (TryLock(fd) != 0) {
    close(fd);
    RefuseHeldResult(result_name, run_result_final_name);
  }
  if (in_place && ftruncate(fd, 0) != 0) {
    close(fd);
    RunTimeError(kFileAccessDenied, "File access denied", run_result_final_name);
  }
  claim.Release(true);
  claim.result_fd = fd;
}

const std::string& RunResultName() { return run_result_name; }

void CheckRunResultName(const std::string& result_name) {
  CheckFileToWrite(result_name);
  const std::string new_name = FollowLinks(result_name) + ".new";
  struct stat st {};
  if (lstat(new_name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) RefuseNewFileLink(new_name, result_name);
  CheckFileToWrite(new_name);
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

void FailRunResult() {
  if (!run_new_file_named) AbandonRunResult();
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

}  // namespace morvane
