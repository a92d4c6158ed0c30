#include "field/runtime.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>

namespace morvane {

RunTimeFailure::RunTimeFailure(int code, std::string name, std::string where)
    : code_(code), name_(std::move(name)), where_(std::move(where)) {}

std::string RunTimeFailure::Report() const {
  return "Runtime error " + std::to_string(code_) + ": " + name_ + "\n  at " + where_ + "\n";
}

void RunTimeError(int code, std::string name, std::string where) {
  throw RunTimeFailure(code, std::move(name), std::move(where));
}

int RunProgram(void (*body)()) {
  try {
    body();
  } catch (const RunTimeFailure& failure) {
    std::cout.flush();
    std::cerr << failure.Report();
    std::cerr.flush();
    return 1;
  } catch (const std::bad_alloc&) {
    std::cout.flush();
    std::cerr << RunTimeFailure(kHeapOverflow, "Heap overflow", "memory allocation").Report();
    return 1;
  }
  std::cout.flush();
  return 0;
}

void* AllocateZeroed(std::size_t bytes) {
  void* block = std::calloc(1, bytes == 0 ? 1 : bytes);
  if (block == nullptr) throw std::bad_alloc();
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
