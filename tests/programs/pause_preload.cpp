// Loaded into a deliverable (LD_PRELOAD) by the tests of races on a result file: the process
// stops itself (SIGSTOP) just before its first call that MORVANE_PAUSE_CALL names on the file
// that MORVANE_PAUSE_PATH names, so that the test acts in that moment and then lets it go on
// (SIGCONT). "open": an open for writing of that file; "unlink": a deletion of that name. The
// file is told by its device and inode (a symbolic link as the link itself), so a relative or
// absolute spelling of the path, or one through links, makes no difference.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

bool paused = false;

void PauseBefore(const char* call, const char* path) {
  if (paused || path == nullptr) return;
  const char* wanted_call = std::getenv("MORVANE_PAUSE_CALL");
  const char* wanted_path = std::getenv("MORVANE_PAUSE_PATH");
  if (wanted_call == nullptr || wanted_path == nullptr || std::strcmp(call, wanted_call) != 0) return;
  struct stat a {}, b {};
  if (lstat(path, &a) != 0 || lstat(wanted_path, &b) != 0 || a.st_dev != b.st_dev || a.st_ino != b.st_ino) return;
  paused = true;
  raise(SIGSTOP);
}

template <class Call>
Call Next(const char* name) {
  return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

int OpenWith(const char* name, const char* path, int flags, mode_t mode) {
  using Open = int (*)(const char*, int, ...);
  if ((flags & O_ACCMODE) != O_RDONLY) PauseBefore("open", path);
  return Next<Open>(name)(path, flags, mode);
}

mode_t ModeOf(int flags, va_list& args) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenWith("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenWith("open64", path, flags, mode);
}

extern "C" int __open_2(const char* path, int flags) { return OpenWith("__open_2", path, flags, 0); }
extern "C" int __open64_2(const char* path, int flags) { return OpenWith("__open64_2", path, flags, 0); }

extern "C" int unlink(const char* path) {
  using Unlink = int (*)(const char*);
  PauseBefore("unlink", path);
  return Next<Unlink>("unlink")(path);
}
