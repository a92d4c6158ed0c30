// One run at a time in a directory: the three programs share their work files there, so a
// program started beside a running one refuses to start (a message, status 1) and changes
// nothing; a run killed by a signal blocks nobody, and other directories are free.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_support.hpp"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using test::CountOf;
using test::DirectoryFiles;
using test::ReadFile;
using test::RunDeliverable;
using test::TempDir;
using test::WriteFile;

const char* const kRefusal = "Another Morvane program is running in this directory and holds morvane.lock";

// A deliverable started in dir whose standard input is a pipe that the test writes to: after
// the lines given so far it waits at its next prompt, alive, for as long as the test needs.
class HeldRun {
 public:
  HeldRun(const std::string& name, const fs::path& dir) {
    const std::string program = std::string(MORVANE_BIN_DIR) + "/" + name;
    const std::string out = (io_ / "stdout").string();
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[1]);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (chdir(dir.c_str()) != 0 || o < 0) _exit(126);
      dup2(fds[0], 0);
      dup2(o, 1);
      dup2(o, 2);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[0]);
    input_ = fds[1];
  }
  ~HeldRun() {
    if (input_ >= 0) close(input_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  HeldRun(const HeldRun&) = delete;
  HeldRun& operator=(const HeldRun&) = delete;

  // Types the lines, then waits until the program has shown its prompt for the count-th time.
  // False when the program ended instead.
  bool TypeAndWaitForPrompt(const std::string& lines, int count) {
    if (!lines.empty() && write(input_, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (CountOf(Output(), "Choose:") >= count) return true;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // Types the last lines and waits for the end; the exit status.
  int Finish(const std::string& lines) {
    if (write(input_, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) return -1;
    close(input_);
    input_ = -1;
    return Wait();
  }
  void Kill() {
    kill(pid_, SIGKILL);
    Wait();
  }
  std::string Output() const { return ReadFile(io_ / "stdout"); }

 private:
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  TempDir io_;
  pid_t pid_ = -1;
  int input_ = -1;
};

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
    HeldRun first(c.first.program, dir.path());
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
  HeldRun first(kKeepRun.program, dir.path());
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
