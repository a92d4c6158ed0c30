// Loaded into a deliverable (LD_PRELOAD) by the tests of a run that ends short of memory:
// from the first successful rename of a file on, which is the end of a run that kept the
// previous results, every request for 1 KiB of memory or more fails, as when the address
// space is used up (small requests are still met from memory already had). No header that
// declares the allocation functions is included, so that they can be defined here.
#include <dlfcn.h>

#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t bytes);
void* __libc_calloc(std::size_t count, std::size_t bytes);
void* __libc_realloc(void* block, std::size_t bytes);
}

namespace {

constexpr std::size_t kLargeRequest = 1024;
bool scarce = false;

bool Refused(std::size_t bytes) {
  if (!scarce || bytes < kLargeRequest) return false;
  errno = ENOMEM;
  return true;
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
