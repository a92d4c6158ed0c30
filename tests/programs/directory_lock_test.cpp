// One run at a time in a directory: the three programs share their work files there, so a
// program started beside a running one refuses to start (a message, status 1) and changes
// nothing; a run killed by a signal blocks nobody, and other directories are free.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "programs/child_process.hpp"
#include "support/test_support.hpp"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using test::ChildOutput;
using test::ChildProcess;
using test::DirectoryFiles;
using test::PipedInput;
using test::ReadFile;
using test::RunDeliverable;
using test::TempDir;
using test::WriteFile;

const char* const kRefusal = "Another Morvane program is running in this directory and holds morvane.lock";

// What each program needs to run: the bit-count table, input files for the extension
// programs and the tools program, and previous results of [3,3,1] to [6,3,2] for runs that
// keep them.
void PrepareDirectory(const fs::path& dir) {
  test::CopyBitCountTable(dir);
  WriteFile(dir / "7_3_2.2", "?3 7 2 simplex\n0001111\n0110011\n1010101\n");
  WriteFile(dir / "codes.txt", "?4 7 2 Hamming\n1000110\n0100101\n0010011\n0001111\n");
  WriteFile(dir / "conf0.TTT", "codes.txt\nignored\n?\n");
  ASSERT_EQ(RunDeliverable("lengthext2", dir, "4\n3 3 1\n6 3 2\n1\ny\ny\n16\n").status, 0);
}

// A run of one program: the lines that make its results, the number of prompts shown by
// then, the lines that end it, and the file that holds its results.
struct ProgramRun {
  const char* program;
  std::string work;
  int prompts;
  std::string exit;
  std::string result;
};

const ProgramRun kKeepRun{"lengthext2", "1\nn\n", 2, "16\n", "6_3_2.2"};
const ProgramRun kDimensionRun{"dimext2", "1\ny\ny\n", 2, "13\n", "8_4_2.2"};
const ProgramRun kBasisRun{"codetools", "2\n1\n", 3, "9\n11\n", "codes.txt_m"};
const ProgramRun kTernaryRun{"lengthext3", "1\ny\ny\n", 2, "13\n", "6_3_2.3"};

// The results of a run alone in a directory of its own.
std::string ResultAlone(const ProgramRun& run) {
  TempDir dir;
  PrepareDirectory(dir.path());
  const auto r = RunDeliverable(run.program, dir.path(), run.work + run.exit);
  EXPECT_EQ(r.status, 0) << r.err;
  return ReadFile(dir / run.result);
}

TEST(DirectoryLock, ASecondProgramBesideARunningOneRefusesAndChangesNothing) {
  const struct {
    ProgramRun first, second;
  } cases[] = {
      {kKeepRun, kKeepRun},            // two runs that keep the previous results of one file
      {kDimensionRun, kBasisRun},      // the tools program beside the dimension program
      {kBasisRun, kTernaryRun},        // another build beside the tools program
      {kTernaryRun, kDimensionRun},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first.program) + " then " + c.second.program);
    TempDir dir;
    PrepareDirectory(dir.path());
    // The first program reads the test's lines from a pipe and waits at its prompt, alive, for
    // as long as the test needs; its output is kept apart, so that the directory holds only
    // the programs' own files.
    ChildProcess first(c.first.program, dir.path(), PipedInput{}, ChildOutput::kKeptApart);
    // The first program has made its results and waits at its menu.
    ASSERT_TRUE(first.TypeAndWaitForPrompt(c.first.work, c.first.prompts)) << first.Output();
    const auto before = DirectoryFiles(dir.path());
    const auto second = RunDeliverable(c.second.program, dir.path(), c.second.work + c.second.exit);
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.out.find(kRefusal), std::string::npos) << second.out;
    EXPECT_EQ(second.out.find("Choose:"), std::string::npos) << second.out;
    EXPECT_EQ(second.err, "Runtime error 5: File access denied\n  at morvane.lock is held by another run\n");
    EXPECT_EQ(DirectoryFiles(dir.path()), before);
    EXPECT_EQ(first.Finish(c.first.exit), 0) << first.Output();
    EXPECT_EQ(ReadFile(dir / c.first.result), ResultAlone(c.first));
    // With the first one ended the second one runs.
    const auto later = RunDeliverable(c.second.program, dir.path(), c.second.work + c.second.exit);
    EXPECT_EQ(later.status, 0) << later.err;
  }
}

TEST(DirectoryLock, AKilledRunBlocksNothingAndOtherDirectoriesAreFree) {
  TempDir dir;
  PrepareDirectory(dir.path());
  TempDir other;
  PrepareDirectory(other.path());
  ChildProcess first(kKeepRun.program, dir.path(), PipedInput{}, ChildOutput::kKeptApart);
  ASSERT_TRUE(first.TypeAndWaitForPrompt("", 1)) << first.Output();
  // A program in another directory runs beside it.
  const auto beside = RunDeliverable(kDimensionRun.program, other.path(), kDimensionRun.work + kDimensionRun.exit);
  EXPECT_EQ(beside.status, 0) << beside.err;
  EXPECT_EQ(ReadFile(other / kDimensionRun.result), ResultAlone(kDimensionRun));
  // Killed, the first one leaves its lock file, which holds nobody back.
  first.Kill();
  EXPECT_TRUE(fs::exists(dir / "morvane.lock"));
  const auto next = RunDeliverable(kKeepRun.program, dir.path(), kKeepRun.work + kKeepRun.exit);
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(ReadFile(dir / kKeepRun.result), ResultAlone(kKeepRun));
}

}  // namespace
}  // namespace morvane
