// One run at a time in a directory: the three programs share their work files there, so a
// program started beside a running one refuses to start (a message, status 1) and changes
// nothing; a run killed by a signal blocks nobody, and other directories are free; a lock file
// that is a link or not a regular file is refused, and no lock file is ever an output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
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

// A lock file that is a symbolic link (to a file, or to nothing) is never followed, and one
// that is not a regular file is never opened: every program says so and ends with status 1
// before it touches anything, and what the link leads to stays as it was (nothing is made
// where it leads to nothing).
TEST(DirectoryLock, ALockFileThatIsALinkOrNotARegularFileIsRefused) {
  const struct {
    const char* what;
    std::function<void(const fs::path& dir)> make;
    const char* said;  // what the lock file is
  } cases[] = {
      {"a link to nothing", [](const fs::path& dir) { fs::create_symlink(fs::path("t") / "absent", dir / "morvane.lock"); },
       " is a symbolic link"},
      {"a link to a regular file",
       [](const fs::path& dir) {
         WriteFile(dir / "t" / "file", "kept\n");
         fs::create_symlink(fs::path("t") / "file", dir / "morvane.lock");
       },
       " is a symbolic link"},
      {"a FIFO", [](const fs::path& dir) { ASSERT_EQ(mkfifo((dir / "morvane.lock").c_str(), 0644), 0); },
       " is not a regular file"},
      {"a directory", [](const fs::path& dir) { fs::create_directory(dir / "morvane.lock"); }, " is not a regular file"},
  };
  for (const auto& c : cases) {
    for (const ProgramRun& run : {kKeepRun, kBasisRun, kDimensionRun}) {
      SCOPED_TRACE(std::string(c.what) + ", " + run.program);
      TempDir dir;
      PrepareDirectory(dir.path());
      fs::remove(dir / "morvane.lock");
      fs::create_directory(dir / "t");
      c.make(dir.path());
      const auto before = DirectoryFiles(dir.path());
      const auto r = RunDeliverable(run.program, dir.path(), run.work + run.exit, 20);
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.out.find(std::string("The lock file morvane.lock of this directory") + c.said), std::string::npos)
          << r.out;
      EXPECT_EQ(r.out.find("Choose:"), std::string::npos) << r.out;
      EXPECT_EQ(r.err, std::string("Runtime error 5: File access denied\n  at morvane.lock") + c.said + "\n");
      EXPECT_EQ(DirectoryFiles(dir.path()), before);
      EXPECT_FALSE(fs::exists(dir / "t" / "absent"));
      EXPECT_EQ(fs::exists(dir / "t" / "file") ? ReadFile(dir / "t" / "file") : "kept\n", "kept\n");
    }
  }
}

// The tools program refuses another directory's lock file as its output, by its path or by a
// link to it: emptied, it would be a new file, and a second program could start there beside
// the one that holds the lock.
TEST(DirectoryLock, TheToolsProgramNeverWritesAnotherDirectorysLockFile) {
  for (const char* name : {"../A/morvane.lock", "lock_link"}) {
    SCOPED_TRACE(name);
    TempDir root;
    const fs::path a = root / "A";
    const fs::path b = root / "B";
    fs::create_directory(a);
    fs::create_directory(b);
    PrepareDirectory(a);
    PrepareDirectory(b);
    fs::create_symlink(fs::path("..") / "A" / "morvane.lock", b / "lock_link");
    ChildProcess first(kKeepRun.program, a, PipedInput{}, ChildOutput::kKeptApart);
    ASSERT_TRUE(first.TypeAndWaitForPrompt("", 1)) << first.Output();
    struct stat lock {};
    ASSERT_EQ(stat((a / "morvane.lock").c_str(), &lock), 0);
    const std::string lock_text = ReadFile(a / "morvane.lock");
    // Name the lock as the output, take it, and run the weight distribution into it.
    const auto r = RunDeliverable("codetools", b, std::string("6\n") + name + "\ny\n1\n1\ny\n12\n11\n", 20);
    EXPECT_NE(r.out.find("ERROR:THE OUTPUT FILE IS THE LOCK FILE morvane.lock"), std::string::npos) << r.out;
    struct stat after {};
    ASSERT_EQ(stat((a / "morvane.lock").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, lock.st_ino);
    EXPECT_EQ(ReadFile(a / "morvane.lock"), lock_text);
    // The lock still keeps a second program out of A.
    const auto second = RunDeliverable(kBasisRun.program, a, kBasisRun.work + kBasisRun.exit);
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.out.find(kRefusal), std::string::npos) << second.out;
    EXPECT_EQ(first.Finish(kKeepRun.exit), 0) << first.Output();
  }
}

}  // namespace
}  // namespace morvane
