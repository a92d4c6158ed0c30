// The run-time error report and the index and overflow guard of the length builds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "field/runtime.hpp"
#include "field/tables.hpp"

namespace morvane {
namespace {

// Runs body as a whole program and exits with the status RunProgram returns, so EXPECT_EXIT sees
// that status and the standard error of the child process.
[[noreturn]] void ExitAsProgram(void (*body)()) { std::exit(RunProgram(body)); }

TEST(RunTimeReport, TwoLinesOnStandardErrorAndStatusOne) {
  // The anchors ^ and $ demand that standard error holds exactly these two lines; the report shows
  // kFileNotFound as code 2.
  EXPECT_EXIT(ExitAsProgram([] { RunTimeError(kFileNotFound, "File not found", "tabbin.pas"); }),
              ::testing::ExitedWithCode(1), "^Runtime error 2: File not found\n  at tabbin.pas\n$");
}

TEST(RunTimeReport, NormalReturnIsStatusZero) {
  // A body that returns normally gives status 0 and writes nothing to standard error.
  EXPECT_EXIT(ExitAsProgram([] {}), ::testing::ExitedWithCode(0), "^$");
}

TEST(RunTimeReport, EndOfStandardInputEndsTheProgram) {
  EXPECT_EXIT(ExitAsProgram([] {
                // Closing stdin and setting eofbit on std::cin make WaitForEnter meet end of
                // input, which ends the run with status 1 and that message.
                std::fclose(stdin);
                std::cin.setstate(std::ios::eofbit);
                WaitForEnter();
              }),
              ::testing::ExitedWithCode(1), "End of standard input");
}

TEST(CheckedArithmetic, OverflowIsReported) {
  // Bounds of the 32-bit Integer: 46340^2 = 2147395600 still fits, while 65536*32768 = 2^31
  // exceeds 2147483647 by one.
  EXPECT_EQ(CheckedAdd(2147483646, 1), 2147483647);
  EXPECT_EQ(CheckedMul(-46340, 46340), -2147395600);
  // Outside RunProgram an overflow surfaces as a thrown RunTimeFailure; inside it, as the exit
  // below shows, it becomes status 1 and the message.
  EXPECT_THROW(CheckedAdd(2147483647, 1), RunTimeFailure);
  EXPECT_THROW(CheckedSub(-2147483647 - 1, 1), RunTimeFailure);
  EXPECT_THROW(CheckedMul(65536, 32768), RunTimeFailure);
  EXPECT_THROW(CheckedNarrow(2147483648LL), RunTimeFailure);
  // 2^20 * 2^12 = 2^32, past the 32-bit range.
  EXPECT_EXIT(ExitAsProgram([] { (void)CheckedMul(1 << 20, 1 << 12); }), ::testing::ExitedWithCode(1),
              "Arithmetic overflow");
}

TEST(IndexGuard, OnlyTheLengthBuildsCheck) {
  // MORVANE_INDEX_CHECK is on exactly in the build where lib.program is length.
  if constexpr (lib.program == constants::Program::length) {
    EXPECT_TRUE(MORVANE_INDEX_CHECK);
  } else {
    EXPECT_FALSE(MORVANE_INDEX_CHECK);
  }
}

TEST(IndexGuard, CheckedArrayRefusesEveryIndexOutsideItsRange) {
  // Valid indices are 1 through 5; the 64-bit index below checks that a value outside the 32-bit
  // range is refused too.
  Array<Integer, 1, 5, true> a{};
  a[1] = 10;
  a[5] = 50;
  EXPECT_EQ(a[1] + a[5], 60);
  EXPECT_THROW(a[0], RunTimeFailure);
  EXPECT_THROW(a[6], RunTimeFailure);
  EXPECT_THROW(a[-2147483648LL], RunTimeFailure);
}

// The heap-backed tables index as Array does; a record is zero when first met and keeps its
// address while others are taken; a flat table keeps its entries when it grows.
TEST(HeapTables, RecordsAreZeroStableAndCheckedLikeArray) {
  struct Wide {
    Array<Integer, 1, 1000> v;
    std::string text;
  };
  // Records are created on first access: held tells whether an index has a record yet, and
  // operator[] makes a zeroed one.
  HeapArray<Wide, 1, 40, true> table;
  EXPECT_FALSE(table.held(3));
  Wide& third = table[3];
  EXPECT_TRUE(table.held(3));
  EXPECT_EQ(third.v[1000], 0);
  EXPECT_EQ(third.text, "");
  third.v[7] = 77;
  for (Integer i = 1; i <= 40; ++i) table[i].v[1] = i;
  // Creating the other 39 records must not move the third.
  EXPECT_EQ(&table[3], &third);
  EXPECT_EQ(third.v[7], 77);
  EXPECT_EQ(table[40].v[1] + table[40].v[2], 40);
  EXPECT_THROW(table[0], RunTimeFailure);
  EXPECT_THROW(table[41], RunTimeFailure);
  // Release drops every record, so the next access returns a fresh zero record.
  table.Release();
  EXPECT_FALSE(table.held(3));
  EXPECT_EQ(table[3].v[7], 0);

  HeapBuffer<std::uint16_t> flat;
  // Ensure(n) returns storage for at least n elements; a smaller request returns the same pointer,
  // and growth keeps old entries and zeroes the new ones.
  std::uint16_t* first = flat.Ensure(10);
  first[9] = 9;
  EXPECT_EQ(flat.Ensure(5), first);
  std::uint16_t* grown = flat.Ensure(11);
  // Growing from 10 to 11 is expected to at least double the capacity.
  EXPECT_GE(flat.capacity(), 20u);
  EXPECT_EQ(grown[9], 9);
  EXPECT_EQ(grown[19], 0);
}

TEST(HeapTables, MemoryThatCannotBeHadIsTheHeapOverflowReport) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer stops at an allocation beyond its limit";
#endif
  EXPECT_EXIT(ExitAsProgram([] {
                HeapBuffer<Byte> flat;
                // SIZE_MAX / 2 bytes cannot be allocated, which must give the heap overflow report
                // with status 1.
                flat.Ensure(SIZE_MAX / 2);
              }),
              ::testing::ExitedWithCode(1), "^Runtime error 203: Heap overflow\n  at memory allocation\n$");
}

// In a length build an index outside a shared record ends the process with the report.
TEST(IndexGuard, OutOfBoundsIndexInALengthBuildEndsTheProcess) {
  if constexpr (lib.program != constants::Program::length) GTEST_SKIP() << "unchecked build";
  EXPECT_EXIT(ExitAsProgram([] {
                // volatile makes the index a run-time value the compiler cannot check ahead; the
                // expected text puts the row range at 0..324, so genmat_rows + 1 is 325.
                volatile int row = genmat_rows + 1;
                full_code.rows[row][1] = 1;
              }),
              ::testing::ExitedWithCode(1), "^Runtime error 201: Range check error\n  at index 325 outside 0..324\n$");
  EXPECT_EXIT(ExitAsProgram([] {
                volatile int column = lib_nmax + 1;
                // Only the heading is matched for the column index past lib_nmax.
                weight_distribution[column] = 1;
              }),
              ::testing::ExitedWithCode(1), "Range check error");
}

}  // namespace
}  // namespace morvane
