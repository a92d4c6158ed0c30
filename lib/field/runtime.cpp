#include "field/runtime.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <string_view>

namespace morvane {

RunTimeFailure::RunTimeFailure(int code, std::string name, std::string where)
    : code_(code), name_(std::move(name)), where_(std::move(where)) {}

void RunTimeError(int code, std::string name, std::string where) {
  throw RunTimeFailure(code, std::move(name), std::move(where));
}

namespace {

// Memory taken at the start of the program and given back when a request for memory fails:
// the exception that carries the failure, the clean-up of the run on its way out and the
// report need a little, which the system may by then have no more of. Large enough that the
// heap takes it from the system apart and gives it back when it is freed.
constexpr std::size_t kHeapReserve = std::size_t{256} << 10;
void* heap_reserve = nullptr;
bool heap_exhausted = false;
std::terminate_handler default_terminate = nullptr;

// The report of a failure, written piece by piece: it needs no memory from the heap.
void WriteReport(int code, std::string_view name, std::string_view where) {
  std::cout.flush();
  std::cerr << "Runtime error " << code << ": " << name << "\n  at " << where << "\n";
  std::cerr.flush();
}

void WriteHeapOverflowReport() { WriteReport(kHeapOverflow, "Heap overflow", "memory allocation"); }

bool IsHeapFailure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (...) {
    return false;
  }
}

// Where a failure to get memory cannot travel as an exception (no memory left to make one, or
// a place that no exception may leave), it still ends the program with the report.
[[noreturn]] void Terminate() {
  const std::exception_ptr failure = std::current_exception();
  if (heap_exhausted || (failure != nullptr && IsHeapFailure(failure))) {
    WriteHeapOverflowReport();
    std::_Exit(1);
  }
  if (default_terminate != nullptr) default_terminate();
  std::abort();
}

}  // namespace

void HeapOverflow() {
  heap_exhausted = true;
  std::free(heap_reserve);
  heap_reserve = nullptr;
  throw std::bad_alloc();
}

void HeapOverflowIfOutOfMemory() {
  if (errno == ENOMEM) HeapOverflow();
}

int RunProgram(void (*body)()) {
  std::set_new_handler([] { HeapOverflow(); });
  default_terminate = std::set_terminate(Terminate);
  heap_reserve = std::malloc(kHeapReserve);
  if (heap_reserve == nullptr) {
    WriteHeapOverflowReport();
    return 1;
  }
  try {
    body();
  } catch (const RunTimeFailure& failure) {
    WriteReport(failure.code(), failure.name(), failure.where());
    return 1;
  } catch (const std::bad_alloc&) {
    WriteHeapOverflowReport();
    return 1;
  }
  std::cout.flush();
  return 0;
}

void* AllocateZeroed(std::size_t bytes) {
  void* block = std::calloc(1, bytes == 0 ? 1 : bytes);
  if (block == nullptr) HeapOverflow();
  return block;
}

void StopProcess(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::exit(status);
}

void IndexOutOfRange(long long index, long long low, long long high) {
  RunTimeError(kRangeCheckError, "Range check error",
               "index " + std::to_string(index) + " outside " + std::to_string(low) + ".." +
                   std::to_string(high));
}

void IntegerOverflow() {
  RunTimeError(kArithmeticOverflow, "Arithmetic overflow", "32-bit integer arithmetic");
}

std::string ReadInputLine(const char* where) {
  std::string line;
  std::cout.flush();
  if (!std::getline(std::cin, line)) {
    RunTimeError(kEndOfInput, "End of standard input", where);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void WaitForEnter() { (void)ReadInputLine("wait for Enter"); }

void WriteConsole(std::string_view text) {
  std::cout << text;
  // A line left open (a prompt, a list of numbers that the next report continues) is shown
  // at once; whole lines reach a terminal at their line end anyway.
  if (!text.empty() && text.back() != '\n') std::cout.flush();
  if (!std::cout) RunTimeError(kDiskWriteError, "Disk write error", "console output");
}

}  // namespace morvane
