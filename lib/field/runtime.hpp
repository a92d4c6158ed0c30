// The run-time error report, the index and overflow guard, and line input from the console.
// Every unhandled failure of every program ends in one report: two lines on standard
// error and exit status 1. Library code raises it by throwing RunTimeFailure; the
// program block (RunProgram) catches it, prints the report and returns status 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>

#ifndef MORVANE_INDEX_CHECK
#define MORVANE_INDEX_CHECK 0
#endif

namespace morvane {

using Integer = std::int32_t;  // the 32-bit signed integer of every record and file
using Byte = std::uint8_t;

// Error numbers of the report.
enum RunTimeCode : int {
  kFileNotFound = 2,
  kFileAccessDenied = 5,
  kReadBeyondEnd = 100,
  kDiskWriteError = 101,
  kInvalidNumericFormat = 106,
  kRangeCheckError = 201,
  kHeapOverflow = 203,
  kArithmeticOverflow = 215,
  kEndOfInput = 100,
  kInputRefused = 217,
};

class RunTimeFailure : public std::exception {
 public:
  RunTimeFailure(int code, std::string name, std::string where);
  const char* what() const noexcept override { return name_.c_str(); }
  int code() const { return code_; }
  const std::string& name() const { return name_; }
  const std::string& where() const { return where_; }

 private:
  int code_;
  std::string name_;
  std::string where_;
};

// Raise the run-time error report: code and name on the first line, the place on the second.
[[noreturn]] void RunTimeError(int code, std::string name, std::string where);

// The program block: runs body, turns a RunTimeFailure (or an allocation failure) into the
// report on standard error and returns the exit status (0 after a normal return). It holds a
// reserve of memory from the start, given back when memory runs out, so that every failure to
// get memory ends with the report "Heap overflow": one at the very start as well, and one
// that leaves the run no memory to carry it.
int RunProgram(void (*body)());

// Memory that cannot be had: the reserve goes back to the system and std::bad_alloc is
// raised, which the program block turns into the report "Heap overflow". Requests of new
// that fail come here as well.
[[noreturn]] void HeapOverflow();
// Right after a call that failed: a failure for want of memory (errno ENOMEM, as from an
// fopen that could not get its buffer) raises the report "Heap overflow"; any other returns.
void HeapOverflowIfOutOfMemory();

// A program-decided stop: ends the process with the given status after flushing output.
[[noreturn]] void StopProcess(int status);

// Guard of the length builds: array index outside its declared bounds.
[[noreturn]] void IndexOutOfRange(long long index, long long low, long long high);

// Signed 32-bit arithmetic that never wraps: an overflow raises the report.
[[noreturn]] void IntegerOverflow();
inline Integer CheckedAdd(Integer a, Integer b) {
  Integer r;
  if (__builtin_add_overflow(a, b, &r)) IntegerOverflow();
  return r;
}
inline Integer CheckedSub(Integer a, Integer b) {
  Integer r;
  if (__builtin_sub_overflow(a, b, &r)) IntegerOverflow();
  return r;
}
inline Integer CheckedMul(Integer a, Integer b) {
  Integer r;
  if (__builtin_mul_overflow(a, b, &r)) IntegerOverflow();
  return r;
}
// Narrowing to Integer; refuses values that do not fit.
inline Integer CheckedNarrow(long long v) {
  if (v < INT32_MIN || v > INT32_MAX) IntegerOverflow();
  return static_cast<Integer>(v);
}

// The entries of an array by the array's own indices low..high, without a check: for hot
// loops whose indices are known to lie in the range. It holds the array's first entry and
// subtracts low at each access, so no pointer ever leaves the array.
template <class T, long long Low>
struct IndexView {
  T* first;
  T& operator[](long long i) const { return first[i - Low]; }
  operator IndexView<const T, Low>() const
    requires(!std::is_const_v<T>)
  {
    return {first};
  }
};

// Array with a declared index range low..high. With Check (on in the length builds and in
// builds that define MORVANE_INDEX_CHECK) every index is tested and an index outside the
// range raises the report; without it the access is a plain offset. No initialiser: large
// global arrays stay in zeroed static storage.
template <class T, long long Low, long long High, bool Check = (MORVANE_INDEX_CHECK != 0)>
struct Array {
  static_assert(High >= Low);
  static constexpr long long low = Low;
  static constexpr long long high = High;
  static constexpr long long size = High - Low + 1;
  T v[size];

  T& operator[](long long i) {
    if constexpr (Check) {
      if (i < Low || i > High) IndexOutOfRange(i, Low, High);
    }
    return v[i - Low];
  }
  const T& operator[](long long i) const {
    if constexpr (Check) {
      if (i < Low || i > High) IndexOutOfRange(i, Low, High);
    }
    return v[i - Low];
  }
  // Pointer to the element with index i, without a check (for bulk copies of a range).
  T* at_unchecked(long long i) { return v + (i - Low); }
  const T* at_unchecked(long long i) const { return v + (i - Low); }
  T* data() { return v; }
  const T* data() const { return v; }
  // Every entry by its index, without a check.
  IndexView<T, Low> unchecked() { return {v}; }
  IndexView<const T, Low> unchecked() const { return {v}; }
};

// A zero-filled block of the given size from the heap. A block that cannot be had raises
// the report "Heap overflow" (HeapOverflow).
void* AllocateZeroed(std::size_t bytes);

// Table of large records with the index range Low..High of Array, whose records are taken from
// the heap, zero-filled, one by one at the first access of each: a run pays only for the
// records it uses (the levels a search reaches, the blocks a code needs). A record keeps its
// address until Release, so references into the table stay valid while it fills. Indexing and
// the index check are those of Array.
template <class T, long long Low, long long High, bool Check = (MORVANE_INDEX_CHECK != 0)>
class HeapArray {
 public:
  static_assert(High >= Low);
  static constexpr long long low = Low;
  static constexpr long long high = High;
  static constexpr long long size = High - Low + 1;

  constexpr HeapArray() = default;
  HeapArray(const HeapArray&) = delete;
  HeapArray& operator=(const HeapArray&) = delete;
  ~HeapArray() { Release(); }

  T& operator[](long long i) const {
    if constexpr (Check) {
      if (i < Low || i > High) IndexOutOfRange(i, Low, High);
    }
    T* record = slot_[i - Low];
    if (record == nullptr) [[unlikely]] record = Take(i - Low);
    return *record;
  }
  // Whether record i has been taken (no record is taken by asking).
  bool held(long long i) const { return i >= Low && i <= High && slot_[i - Low] != nullptr; }
  // Gives every record back to the heap; a later access takes a fresh zero-filled one.
  void Release() {
    for (T*& record : slot_) {
      if (record == nullptr) continue;
      if constexpr (!std::is_trivially_destructible_v<T>) record->~T();
      std::free(record);
      record = nullptr;
    }
  }

 private:
  [[gnu::noinline]] T* Take(long long k) const {
    void* block = AllocateZeroed(sizeof(T));
    T* record;
    if constexpr (std::is_trivially_default_constructible_v<T>) {
      record = static_cast<T*>(block);  // the zero bytes are the record
    } else {
      record = new (block) T();
    }
    slot_[k] = record;
    return record;
  }
  mutable T* slot_[size] = {};
};

// Flat table of T taken from the heap at its first need and grown when a run needs more, to
// at least twice its size: a table sized for the structure at hand, not for the largest one.
// Ensure returns the first entry; the entries held are kept by a growth and new ones are 0,
// but pointers taken before a growth are no longer valid.
template <class T>
class HeapBuffer {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>);

 public:
  constexpr HeapBuffer() = default;
  HeapBuffer(const HeapBuffer&) = delete;
  HeapBuffer& operator=(const HeapBuffer&) = delete;
  ~HeapBuffer() { std::free(data_); }

  T* Ensure(std::size_t count) {
    if (count > capacity_) [[unlikely]] Grow(count);
    return data_;
  }
  T* data() const { return data_; }
  std::size_t capacity() const { return capacity_; }

 private:
  [[gnu::noinline]] void Grow(std::size_t count) {
    std::size_t wanted = capacity_ > SIZE_MAX / 2 ? count : 2 * capacity_;
    if (wanted < count) wanted = count;
    if (wanted > SIZE_MAX / sizeof(T)) HeapOverflow();
    T* grown = static_cast<T*>(AllocateZeroed(wanted * sizeof(T)));
    if (capacity_ > 0) std::memcpy(grown, data_, capacity_ * sizeof(T));
    std::free(data_);
    data_ = grown;
    capacity_ = wanted;
  }
  T* data_ = nullptr;
  std::size_t capacity_ = 0;
};

// Console line input. Every prompt reads its answer as one line of standard input; at the
// end of standard input the program ends with the report (status 1) instead of asking again.
// A carriage return before the line end is dropped.
std::string ReadInputLine(const char* where);
// Reads one line and drops it.
void WaitForEnter();
// Writes text to standard output; text that does not end with a line end is flushed at once.
// A failed console write raises the run-time error report.
void WriteConsole(std::string_view text);

}  // namespace morvane
