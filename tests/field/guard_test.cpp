// The run-time error report and the index and overflow guard of the length builds.
#include <gtest/gtest.h>

#include <cstdlib>

#include "field/runtime.hpp"
#include "field/tables.hpp"

namespace morvane {
namespace {

[[noreturn]] void ExitAsProgram(void (*body)()) { std::exit(RunProgram(body)); }

TEST(RunTimeReport, TwoLinesOnStandardErrorAndStatusOne) {
  EXPECT_EXIT(ExitAsProgram([] { RunTimeError(kFileNotFound, "File not found", "tabbin.pas"); }),
              ::testing::ExitedWithCode(1), "^Runtime error 2: File not found\n  at tabbin.pas\n$");
}

TEST(RunTimeReport, NormalReturnIsStatusZero) {
  EXPECT_EXIT(ExitAsProgram([] {}), ::testing::ExitedWithCode(0), "^$");
}

TEST(RunTimeReport, EndOfStandardInputEndsTheProgram) {
  EXPECT_EXIT(ExitAsProgram([] {
                std::fclose(stdin);
                std::cin.setstate(std::ios::eofbit);
                WaitForEnter();
              }),
              ::testing::ExitedWithCode(1), "End of standard input");
}

TEST(CheckedArithmetic, OverflowIsReported) {
  EXPECT_EQ(CheckedAdd(2147483646, 1), 2147483647);
  EXPECT_EQ(CheckedMul(-46340, 46340), -2147395600);
  EXPECT_THROW(CheckedAdd(2147483647, 1), RunTimeFailure);
  EXPECT_THROW(CheckedSub(-2147483647 - 1, 1), RunTimeFailure);
  EXPECT_THROW(CheckedMul(65536, 32768), RunTimeFailure);
  EXPECT_THROW(CheckedNarrow(2147483648LL), RunTimeFailure);
  EXPECT_EXIT(ExitAsProgram([] { (void)CheckedMul(1 << 20, 1 << 12); }), ::testing::ExitedWithCode(1),
              "Arithmetic overflow");
}

TEST(IndexGuard, OnlyTheLengthBuildsCheck) {
  if constexpr (lib.program == constants::Program::length) {
    EXPECT_TRUE(MORVANE_INDEX_CHECK);
  } else {
    EXPECT_FALSE(MORVANE_INDEX_CHECK);
  }
}

TEST(IndexGuard, CheckedArrayRefusesEveryIndexOutsideItsRange) {
  Array<Integer, 1, 5, true> a{};
  a[1] = 10;
  a[5] = 50;
  EXPECT_EQ(a[1] + a[5], 60);
  EXPECT_THROW(a[0], RunTimeFailure);
  EXPECT_THROW(a[6], RunTimeFailure);
  EXPECT_THROW(a[-2147483648LL], RunTimeFailure);
}

// In a length build an index outside a shared record ends the process with the report.
TEST(IndexGuard, OutOfBoundsIndexInALengthBuildEndsTheProcess) {
  if constexpr (lib.program != constants::Program::length) GTEST_SKIP() << "unchecked build";
  EXPECT_EXIT(ExitAsProgram([] {
                volatile int row = genmat_rows + 1;
                full_code.rows[row][1] = 1;
              }),
              ::testing::ExitedWithCode(1), "^Runtime error 201: Range check error\n  at index 325 outside 0..324\n$");
  EXPECT_EXIT(ExitAsProgram([] {
                volatile int column = lib_nmax + 1;
                weight_distribution[column] = 1;
              }),
              ::testing::ExitedWithCode(1), "Range check error");
}

}  // namespace
}  // namespace morvane
