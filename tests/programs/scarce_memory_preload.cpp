// Loaded into a deliverable (LD_PRELOAD) by the tests of a run that ends short of memory:
// from the first successful rename of a file on, which is the end of a run that kept the
// previous results, every request for 1 KiB of memory or more fails, as when the address
// space is used up (small requests are still met from memory already had). In the process
// of the program that MORVANE_SCARCE_PROGRAM names (not in the shell that starts it): with
// MORVANE_SCARCE_FROM set to a number k, they fail from the k-th such request on instead;
// with MORVANE_SCARCE_COUNT set to a file name, the number of such requests is written there
// at the end; MORVANE_SCARCE_SIZE sets another least size of the requests that count (1: all
// of them, as when nothing at all is left).
// No header that declares the allocation functions is included, so that they can be defined
// here.
#include <dlfcn.h>

#include <fcntl.h>
#include <unistd.h>

#include <errno.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(std::size_t bytes);
void* __libc_calloc(std::size_t count, std::size_t bytes);
void* __libc_realloc(void* block, std::size_t bytes);
}

namespace {

std::size_t large_request = 1024;
bool scarce = false;
long large_requests = 0;
long scarce_from = -1;  // the request from which on large ones fail; 0 when not set

bool TheProgram() {
  const char* program = std::getenv("MORVANE_SCARCE_PROGRAM");
  return program != nullptr && std::strcmp(program, program_invocation_short_name) == 0;
}

bool Refused(std::size_t bytes) {
  if (scarce_from < 0) {
    const char* from = std::getenv("MORVANE_SCARCE_FROM");
    scarce_from = from != nullptr && TheProgram() ? std::atol(from) : 0;
    const char* size = std::getenv("MORVANE_SCARCE_SIZE");
    if (size != nullptr && TheProgram()) large_request = static_cast<std::size_t>(std::atol(size));
  }
  if (bytes < large_request) return false;
  ++large_requests;
  if (scarce_from > 0 && large_requests >= scarce_from) scarce = true;
  if (!scarce) return false;
  errno = ENOMEM;
  return true;
}

__attribute__((destructor)) void WriteCount() {
  const char* name = std::getenv("MORVANE_SCARCE_COUNT");
  if (name == nullptr || !TheProgram()) return;
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%ld\n", large_requests);
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  (void)!write(fd, text, static_cast<std::size_t>(length));
  close(fd);
}

}  // namespace

extern "C" void* malloc(std::size_t bytes) { return Refused(bytes) ? nullptr : __libc_malloc(bytes); }

extern "C" void* calloc(std::size_t count, std::size_t bytes) {
  return count != 0 && Refused(count * bytes) ? nullptr : __libc_calloc(count, bytes);
}

extern "C" void* realloc(void* block, std::size_t bytes) {
  return Refused(bytes) ? nullptr : __libc_realloc(block, bytes);
}

extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const Rename next = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  const int renamed = next(from, to);
  if (renamed == 0) scarce = true;
  return renamed;
}
