// The files of the extension programs' runs, driven as processes: a run interrupted by a
// signal at any moment leaves every earlier code in the result file, and the next run takes
// them back; a run whose input file disappears, or is cut short or replaced, says so and ends
// with status 1; work files are made anew, never truncated in place; a kept result file keeps
// its permission bits and a link to it, and one that may not be written or is a directory is
// refused at once; the tools program asks about an existing output file that it cannot read;
// and names that stand for anything but a regular file are neither written nor read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "programs/child_process.hpp"
#include "support/test_support.hpp"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using test::ChildProcess;
using test::CountOf;
using test::DirectoryFiles;
using test::ReadFile;
using test::RunDeliverable;
using test::TempDir;
using test::WriteFile;

bool Contains(const fs::path& file, const std::string& text) {
  std::error_code ec;
  return fs::exists(file, ec) && ReadFile(file).find(text) != std::string::npos;
}

struct KillPoint {
  const char* what;
  int signal;
  std::function<bool(const fs::path& dir, const std::string& result)> reached;
};

// Kill points of a run that keeps the previous results, from the start to the end.
std::vector<KillPoint> KillPoints(const std::string& temp_name) {
  return {
      {"at once", SIGKILL, [](const fs::path&, const std::string&) { return true; }},
      {"temporary file made", SIGINT,
       [temp_name](const fs::path& dir, const std::string&) { return fs::exists(dir / temp_name); }},
      {"new result file made", SIGKILL,
       [](const fs::path& dir, const std::string& result) { return fs::exists(dir / (result + ".new")); }},
      {"first input code started", SIGINT,
       [](const fs::path& dir, const std::string& result) {
         return Contains(dir / (result + ".new"), "Start matrix");
       }},
      {"codes being written", SIGKILL,
       [](const fs::path& dir, const std::string& result) { return Contains(dir / (result + ".new"), "AUT: "); }},
      {"previous codes merged", SIGINT,
       [](const fs::path& dir, const std::string& result) {
         return CountOf(fs::exists(dir / (result + ".new")) ? ReadFile(dir / (result + ".new")) : "", "AUT: ") > 20;
       }},
      {"run finished", SIGKILL,
       [](const fs::path& dir, const std::string&) { return Contains(dir / "stdout.txt", "FINISH"); }},
  };
}

struct InterruptCase {
  const char* program;
  std::string seed_input;  // makes the previous results (and the input file of the run)
  std::string input_file;  // the run's input file, made by the length program ("" none)
  std::string result;      // the result file of the run
  std::string keep_run;    // a run that keeps the previous results
  std::string temp_name;
};

std::vector<InterruptCase> InterruptCases() {
  return {
      {"lengthext2", "4\n4 4 1\n12 4 4\n1\ny\ny\n16\n", "", "12_4_4.2", "4\n4 4 1\n12 4 4\n1\nn\n16\n", "temp.TTT"},
      {"dimext2", "4\n4 4 1\n10 4 4\n1\ny\ny\n16\n", "10_4_4.2", "11_5_4.2", "4\n10 4 4\n11 5 4\n1\nn\n13\n",
       "temp.\xD2\xD2\xD2"},
  };
}

// Previous results: a complete first run. For the dimension program the seed makes its input
// file with the length program, and a first dimension run makes the previous results.
fs::path Seed(const InterruptCase& c, const TempDir& dir) {
  test::CopyBitCountTable(dir.path());
  if (c.input_file.empty()) {
    const auto r = RunDeliverable(c.program, dir.path(), c.seed_input);
    EXPECT_EQ(r.status, 0) << r.err;
  } else {
    const auto r = RunDeliverable("lengthext2", dir.path(), c.seed_input);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string fresh = c.keep_run;
    fresh.replace(fresh.find("1\nn\n"), 4, "1\ny\ny\n");
    const auto d = RunDeliverable(c.program, dir.path(), fresh);
    EXPECT_EQ(d.status, 0) << d.err;
  }
  return dir / c.result;
}

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.program; }

class InterruptedRun : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptedRun, KeepsEveryEarlierCodeAndTheNextRunTakesThemBack) {
  const InterruptCase& c = GetParam();
  TempDir dir;
  const fs::path result = Seed(c, dir);
  const std::string previous = ReadFile(result);
  const int previous_codes = CountOf(previous, "AUT: ");
  ASSERT_GT(previous_codes, 20);

  // The reference: the run that keeps the previous results, uninterrupted.
  std::string reference;
  {
    TempDir ref;
    for (const auto& entry : fs::directory_iterator(dir.path()))
      fs::copy(entry.path(), ref / entry.path().filename().string());
    const auto r = RunDeliverable(c.program, ref.path(), c.keep_run);
    ASSERT_EQ(r.status, 0) << r.err;
    reference = ReadFile(ref / c.result);
    ASSERT_EQ(CountOf(reference, "AUT: "), previous_codes);  // every previous code back, once
  }

  int kills = 0;
  const std::vector<KillPoint> points = KillPoints(c.temp_name);
  for (const KillPoint& point : points) {
    SCOPED_TRACE(point.what);
    // The work files of an earlier interrupted run stay; the two files that mark the kill
    // points go, so that each point is met by this run.
    WriteFile(result, previous);
    fs::remove(dir / c.temp_name);
    fs::remove(dir / (c.result + ".new"));
    ChildProcess child(c.program, dir.path(), c.keep_run);
    const bool killed = child.StopWhen([&] { return point.reached(dir.path(), c.result); }, point.signal);
    kills += killed ? 1 : 0;
    const std::string after = ReadFile(result);
    if (killed && after != reference) {
      EXPECT_EQ(after, previous) << "the result file changed before the run ended";
    }
    // The next run takes every earlier code back.
    const auto r = RunDeliverable(c.program, dir.path(), c.keep_run);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string next = ReadFile(result);
    if (after == previous) {
      EXPECT_EQ(next, reference);
    } else {
      EXPECT_EQ(CountOf(next, "AUT: "), previous_codes);
    }
    EXPECT_FALSE(fs::exists(dir / (c.result + ".new")));
  }
  // Every point but the last is met while the run goes on.
  EXPECT_GE(kills, static_cast<int>(points.size()) - 1);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, InterruptedRun, ::testing::ValuesIn(InterruptCases()),
                         [](const auto& info) { return std::string(info.param.program); });

// ---- The input file deleted during a run.

struct VanishCase {
  const char* program;
  std::string input_file;
  std::string result;
  std::string keep_run;
};

void PrintTo(const VanishCase& c, std::ostream* os) { *os << c.program; }

class InputFileDeleted : public ::testing::TestWithParam<VanishCase> {};

TEST_P(InputFileDeleted, SaysSoKeepsThePreviousResultsAndEndsWithStatusOne) {
  const VanishCase& c = GetParam();
  TempDir dir;
  test::CopyBitCountTable(dir.path());
  // The input: the 206 [12,4,4] binary codes.
  ASSERT_EQ(RunDeliverable("lengthext2", dir.path(), "4\n4 4 1\n12 4 4\n1\ny\ny\n16\n").status, 0);
  // The previous results: a run over the first input codes.
  std::string fresh = c.keep_run;
  fresh.replace(fresh.find("1\nn\n"), 4, "1\ny\ny\n");
  ASSERT_EQ(RunDeliverable(c.program, dir.path(), fresh).status, 0);
  const std::string previous = ReadFile(dir / c.result);
  ASSERT_GT(CountOf(previous, "AUT: "), 0);

  ChildProcess child(c.program, dir.path(), c.keep_run);
  child.StopWhen(
      [&] {
        if (!Contains(dir / (c.result + ".new"), "Start matrix")) return false;
        fs::remove(dir / c.input_file);
        return true;
      },
      0);  // nothing is sent: the run goes on without its input file
  EXPECT_EQ(child.ExitStatus(), 1);
  const std::string out = ReadFile(dir / "stdout.txt");
  EXPECT_NE(out.find("The input file " + c.input_file + " is gone: the run stops."), std::string::npos) << out;
  EXPECT_NE(out.find("The result file " + c.result + " keeps the previous results"), std::string::npos) << out;
  EXPECT_EQ(out.find("FINISH"), std::string::npos);
  EXPECT_EQ(ReadFile(dir / c.result), previous);
  EXPECT_NE(ReadFile(dir / "stderr.txt").find("File not found"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    BothPrograms, InputFileDeleted,
    ::testing::Values(VanishCase{"lengthext2", "12_4_4.2", "13_4_5.2", "4\n12 4 4\n13 4 5\n1\nn\n16\n"},
                      VanishCase{"dimext2", "12_4_4.2", "13_5_4.2", "4\n12 4 4\n13 5 4\n1\nn\n13\n"}),
    [](const auto& info) { return std::string(info.param.program); });

// ---- Work files are made anew: a hard link to each old one keeps its content.

TEST(WorkFiles, AreMadeAnewNeverTruncatedInPlace) {
  struct Case {
    const char* program;
    std::string input;
    std::string result;
    std::vector<std::string> names;
  };
  const std::string d = "\xD2\xD2\xD2";
  const std::vector<Case> cases = {
      {"lengthext2",
       "4\n4 4 1\n9 4 3\n1\nn\n16\n",
       "9_4_3.2",
       {"1b", "2b", "3b", "4b", "b.res", "2bulf", "3bulf", "4bulf", "1sol1_3.PAP", "1sol1_3.PAH", "1sol2_4.PAP",
        "temp.TTT", "oneff.TTT", "onefres.TTT", "ADD_INF.TTT", "9_4_3.2.new"}},
      {"dimext2",
       "4\n7 3 4\n9 4 4\n1\nn\n13\n",
       "9_4_4.2",
       {"1b", "2b", "3b", "4b", "b.res", "2bulf", "3bulf", "4bulf", "1sol1_3.PAP", "1sol1_3.PAH", "1sol2_4.PAH",
        "temp." + d, "oneff." + d, "onefres." + d, "ADD_INF." + d, "9_4_4.2.new"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir dir;
    test::CopyBitCountTable(dir.path());
    WriteFile(dir / "7_3_4.2", "?3 7 2 simplex\n0001111\n0110011\n1010101\n");
    // A first run leaves a result file and every work file.
    std::string fresh = c.input;
    fresh.replace(fresh.find("1\nn\n"), 4, "1\ny\ny\n");
    ASSERT_EQ(RunDeliverable(c.program, dir.path(), fresh).status, 0);
    // The reference: the same second run without links.
    std::string reference;
    {
      TempDir ref;
      for (const auto& entry : fs::directory_iterator(dir.path()))
        fs::copy(entry.path(), ref / entry.path().filename().string());
      ASSERT_EQ(RunDeliverable(c.program, ref.path(), c.input).status, 0);
      reference = ReadFile(ref / c.result);
    }
    WriteFile(dir / "sentinel", "sentinel\n");
    for (const std::string& name : c.names) {
      fs::remove(dir / name);
      fs::create_hard_link(dir / "sentinel", dir / name);
    }
    ASSERT_EQ(RunDeliverable(c.program, dir.path(), c.input).status, 0);
    EXPECT_EQ(ReadFile(dir / "sentinel"), "sentinel\n");
    EXPECT_EQ(ReadFile(dir / c.result), reference);
    EXPECT_GT(CountOf(reference, "AUT: "), 0);
  }
}

// ---- Work files left by an earlier run, and runs one after another in one process.

TEST(WorkFiles, StaleFilesAndEarlierRunsInTheProcessChangeNoFile) {
  const std::string simplex = "?3 7 2 simplex\n0001111\n0110011\n1010101\n";
  const std::string input_codes = simplex + simplex + simplex;  // later codes reuse the work files
  TempDir clean;
  test::CopyBitCountTable(clean.path());
  WriteFile(clean / "7_3_4.2", input_codes);
  ASSERT_EQ(RunDeliverable("dimext2", clean.path(), "4\n7 3 4\n9 4 4\n1\ny\ny\n13\n").status, 0);
  TempDir stale;
  test::CopyBitCountTable(stale.path());
  WriteFile(stale / "7_3_4.2", input_codes);
  // Work files of an interrupted run: an alive table that marks every row dead, partial
  // solutions and candidates that must not be taken.
  WriteFile(stale / "1bulf", std::string(100 * 20, '\0'));
  WriteFile(stale / "2bulf", std::string(100 * 20, '\0'));
  WriteFile(stale / "1sol1_3.PAP", std::string(1444, '\x7f'));
  WriteFile(stale / "1sol1_3.PAH", std::string(2168, '\x7f'));
  WriteFile(stale / "5sol2_4.PAH", std::string(2168, '\x01'));
  WriteFile(stale / "b.res", "?4 2 10 x_2\n1111111110\n");
  WriteFile(stale / "b", "x");
  // Two runs in one process, the second made afresh.
  ASSERT_EQ(RunDeliverable("dimext2", stale.path(), "4\n7 3 4\n9 4 4\n1\ny\ny\n1\ny\ny\n13\n").status, 0);
  const auto expected = DirectoryFiles(clean.path());
  EXPECT_EQ(DirectoryFiles(stale.path()), expected);
  EXPECT_GT(CountOf(ReadFile(clean / "9_4_4.2"), "AUT: "), 0);
}

// ---- Output files that may be written but not read.

// Exit status of RunAsOrdinaryUser when no ordinary user can run the build's programs here
// (the user cannot be taken, or the build directory is closed to it).
constexpr int kNoOrdinaryUser = 125;

// Runs a deliverable in dir with the input; the superuser reads every file, so the program
// runs as an ordinary user then (the directory and the files it reads are opened to it).
// Returns the exit status; stdout.txt gets standard output and error.
// Files named in modes get their mode after that.
int RunAsOrdinaryUser(const std::string& name, const fs::path& dir, const std::string& input,
                      const std::vector<std::pair<std::string, mode_t>>& modes = {}) {
  chmod(dir.c_str(), 0777);
  for (const auto& entry : fs::directory_iterator(dir))
    if ((fs::status(entry).permissions() & fs::perms::owner_read) != fs::perms::none) chmod(entry.path().c_str(), 0644);
  for (const auto& [file, mode] : modes) chmod((dir / file).c_str(), mode);
  WriteFile(dir / "stdin.txt", input);
  const std::string program = std::string(MORVANE_BIN_DIR) + "/" + name;
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(kNoOrdinaryUser);
    if (access(program.c_str(), X_OK) != 0 || chdir(dir.c_str()) != 0) _exit(kNoOrdinaryUser);
    const int in = open("stdin.txt", O_RDONLY);
    const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ExtensionResultFile, ThatCannotBeReadIsNeverTruncatedToKeepIt) {
  TempDir dir;
  test::CopyBitCountTable(dir.path());
  WriteFile(dir / "6_3_2.2", "old results\n");
  chmod((dir / "6_3_2.2").c_str(), 0200);
  // Keeping the previous results needs them read: the run stops before anything changes.
  const int status = RunAsOrdinaryUser("lengthext2", dir.path(), "1\nn\n16\n");
  chmod((dir / "6_3_2.2").c_str(), 0644);
  if (status == kNoOrdinaryUser) GTEST_SKIP() << "no ordinary user can run the build's programs here";
  EXPECT_EQ(status, 1);
  EXPECT_NE(ReadFile(dir / "stdout.txt").find("File access denied"), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "6_3_2.2"), "old results\n");
  // Deleting the last calculation needs nothing read.
  chmod((dir / "6_3_2.2").c_str(), 0200);
  EXPECT_EQ(RunAsOrdinaryUser("lengthext2", dir.path(), "1\ny\ny\n16\n"), 0);
  EXPECT_NE(ReadFile(dir / "6_3_2.2").find("DIFFERENT ENUMERATORS :"), std::string::npos);
}

// The tools program's files: the input codes.txt with the Hamming code, conf0.TTT naming it,
// and an earlier output file codes.txt_m.
void WriteToolsFiles(const fs::path& dir) {
  test::CopyBitCountTable(dir);
  WriteFile(dir / "codes.txt", "?4 7 2 Hamming\n1000110\n0100101\n0010011\n0001111\n");
  WriteFile(dir / "conf0.TTT", "codes.txt\nignored\n?\n");
  WriteFile(dir / "codes.txt_m", "old\n");
}

TEST(ToolsOutputFile, ThatCannotBeReadIsAskedAboutAndMadeAnew) {
  TempDir dir;
  WriteToolsFiles(dir.path());
  chmod((dir / "codes.txt_m").c_str(), 0200);
  const int status = RunAsOrdinaryUser("codetools", dir.path(), "1\n1\ny\n12\n11\n");
  chmod((dir / "codes.txt_m").c_str(), 0644);
  if (status == kNoOrdinaryUser) GTEST_SKIP() << "no ordinary user can run the build's programs here";
  const std::string out = ReadFile(dir / "stdout.txt");
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(CountOf(out, "FILE with this name already exists\nDo you want to delete it (y/n)"), 1);
  const std::string made = ReadFile(dir / "codes.txt_m");
  EXPECT_EQ(made.rfind("ok\n", 0), 0u) << made;
  EXPECT_NE(made.find("$1z^{0}+7z^{3}+7z^{4}+1z^{7}"), std::string::npos);
  EXPECT_NE(made.find("DIFFERENT STRUCTURES :1"), std::string::npos);
}

// Appending to an output file that may be written but not read: a tool that reads its output
// again for the summary block is refused before anything is written; one that writes no
// summary appends as before.
TEST(ToolsOutputFile, ThatCannotBeReadIsNotAppendedToWhenTheRunReadsIt) {
  const struct {
    const char* tool;
    std::string input;
    int status;
    std::string start;  // the start of the output file after the run
  } cases[] = {
      {"weight distribution", "1\n1\nn\n12\n11\n", 1, ""},
      {"systematic form", "2\n2\nn\n9\n11\n", 0, "old\nok\n\n?4 7 2  Hamming\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    TempDir dir;
    WriteToolsFiles(dir.path());
    // Anyone may write it (the owner is the test's user), nobody may read it.
    chmod((dir / "codes.txt_m").c_str(), 0222);
    const int status = RunAsOrdinaryUser("codetools", dir.path(), c.input);
    chmod((dir / "codes.txt_m").c_str(), 0644);
    if (status == kNoOrdinaryUser) GTEST_SKIP() << "no ordinary user can run the build's programs here";
    const std::string out = ReadFile(dir / "stdout.txt");
    EXPECT_EQ(status, c.status) << out;
    const std::string after = ReadFile(dir / "codes.txt_m");
    if (c.status == 1) {
      EXPECT_EQ(after, "old\n");
      EXPECT_NE(out.find("Runtime error 5: File access denied\n  at codes.txt_m\n"), std::string::npos) << out;
    } else {
      EXPECT_EQ(after.rfind(c.start, 0), 0u) << after;
    }
  }
}


// ---- The input file cut short or replaced while a run reads it.

// A keep-run over the 206 binary [12,4,4] codes; the input is cut before the run's first read
// or while the run reads it. Neither depends on the speed of the machine: before the first
// read the program waits at its output-parameter prompt (its standard input is a pipe from the
// test) after the input was counted; during the run the program is stopped (SIGSTOP) once its
// first code has started, the test makes sure that codes are left to read, cuts the input and
// lets the program go on (SIGCONT).
struct CutCase {
  const char* program;
  std::string result;
  std::string output_answers;  // from the output parameters to the end
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.program; }

class CutInputFile : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutInputFile, SaysSoKeepsThePreviousResultsAndEndsWithStatusOne) {
  const CutCase& c = GetParam();
  const std::string input_name = "12_4_4.2";
  TempDir seed;
  test::CopyBitCountTable(seed.path());
  ASSERT_EQ(RunDeliverable("lengthext2", seed.path(), "4\n4 4 1\n12 4 4\n1\ny\ny\n16\n").status, 0);
  const std::string codes = ReadFile(seed / input_name);
  std::vector<std::size_t> starts;  // where each record starts
  for (std::size_t at = codes.find('?'); at != std::string::npos; at = codes.find('?', at + 1)) starts.push_back(at);
  ASSERT_EQ(starts.size(), 206u);
  std::string fresh = "4\n12 4 4\n" + c.output_answers;
  fresh.replace(fresh.find("1\nn\n"), 4, "1\ny\ny\n");
  ASSERT_EQ(RunDeliverable(c.program, seed.path(), fresh).status, 0);
  const std::string previous = ReadFile(seed / c.result);
  ASSERT_GT(CountOf(previous, "AUT: "), 0);

  struct Cut {
    const char* what;
    std::function<void(const fs::path& input)> apply;
  };
  const std::vector<Cut> cuts = {
      {"truncated to its first record", [&](const fs::path& input) { fs::resize_file(input, starts[1]); }},
      {"replaced by a shorter file",
       [&](const fs::path& input) {
         WriteFile(input.string() + ".short", codes.substr(0, starts[3]));
         fs::rename(input.string() + ".short", input);
       }},
  };
  for (const bool before_first_read : {true, false}) {
    for (const Cut& cut : cuts) {
      SCOPED_TRACE(std::string(cut.what) + (before_first_read ? ", before the first read" : ", during the run"));
      TempDir dir;
      for (const auto& entry : fs::directory_iterator(seed.path()))
        fs::copy(entry.path(), dir / entry.path().filename().string());
      ChildProcess child(c.program, dir.path(), test::PipedInput{});
      child.Send("4\n12 4 4\n");
      if (before_first_read) {
        // The input is counted before the output parameters are asked.
        ASSERT_TRUE(child.WaitFor([&] { return Contains(dir / "stdout.txt", "Output codes n, k, d: "); }));
        cut.apply(dir / input_name);
        child.Send(c.output_answers);
        child.CloseInput();
      } else {
        child.Send(c.output_answers);
        child.CloseInput();
        ASSERT_TRUE(child.WaitFor([&] { return Contains(dir / (c.result + ".new"), "Start matrix"); }));
        child.Signal(SIGSTOP);
        // Code i is read before its start matrix is written: codes are left to read.
        ASSERT_LT(CountOf(ReadFile(dir / (c.result + ".new")), "Start matrix"), 205);
        cut.apply(dir / input_name);
        child.Signal(SIGCONT);
      }
      EXPECT_FALSE(child.WaitFor([] { return false; }));
      EXPECT_EQ(child.ExitStatus(), 1);
      const std::string out = ReadFile(dir / "stdout.txt");
      EXPECT_NE(out.find("The input file " + input_name + " has changed since its codes were counted: the run stops."),
                std::string::npos)
          << out;
      EXPECT_NE(out.find("The result file " + c.result + " keeps the previous results"), std::string::npos) << out;
      EXPECT_EQ(out.find("FINISH"), std::string::npos);
      EXPECT_EQ(ReadFile(dir / c.result), previous);
      EXPECT_NE(ReadFile(dir / "stderr.txt").find("Error in input file"), std::string::npos);
    }
  }
}

// An input file that exists but cannot be read is named as such in both parameter dialogs
// (and at the dimension program's start, for its default input file).
TEST(InputFile, ThatCannotBeReadIsSaidSoInBothParameterDialogs) {
  const std::string dialog = "\nInput codes n, k, d: The file 7_3_2.2 cannot be read\nInput codes n, k, d: ";
  const struct {
    const char* program;
    std::string start;  // the start of the console output
  } cases[] = {
      {"lengthext2", "\n      Morvane  ver 0.1  {Length}"},
      {"dimext2", "The file 7_3_2.2 cannot be read\n\n\n      Morvane  ver 0.1  {Dimension}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir dir;
    test::CopyBitCountTable(dir.path());
    WriteFile(dir / "7_3_2.2", "?3 7 2 simplex\n0001111\n0110011\n1010101\n");
    chmod((dir / "7_3_2.2").c_str(), 0200);
    // The end of the input ends the program at the repeated prompt.
    const int status = RunAsOrdinaryUser(c.program, dir.path(), "4\n7 3 2\n");
    if (status == kNoOrdinaryUser) GTEST_SKIP() << "no ordinary user can run the build's programs here";
    EXPECT_EQ(status, 1);
    const std::string out = ReadFile(dir / "stdout.txt");
    EXPECT_EQ(out.rfind(c.start, 0), 0u) << out;
    EXPECT_NE(out.find(dialog), std::string::npos) << out;
    EXPECT_EQ(out.find("There is no"), std::string::npos) << out;
  }
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, CutInputFile,
                         ::testing::Values(CutCase{"lengthext2", "13_4_5.2", "13 4 5\n1\nn\n16\n"},
                                           CutCase{"dimext2", "13_5_4.2", "13 5 4\n1\nn\n13\n"}),
                         [](const auto& info) { return std::string(info.param.program); });

// ---- The result file that a run keeps: its permission bits, a link to it, a directory.

// A small keep-run of each program over the binary simplex code.
struct KeepCase {
  const char* program;
  std::string keep_run;
  std::string result;
};

void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.program; }

const std::string kSimplex = "?3 7 2 simplex\n0001111\n0110011\n1010101\n";

std::string FreshRun(const KeepCase& c) {
  std::string fresh = c.keep_run;
  fresh.replace(fresh.find("1\nn\n"), 4, "1\ny\ny\n");
  return fresh;
}

// A directory with the input and the previous results of a fresh run.
void SeedKeepRun(const KeepCase& c, const fs::path& dir) {
  test::CopyBitCountTable(dir);
  WriteFile(dir / "7_3_4.2", kSimplex);
  const auto r = RunDeliverable(c.program, dir, FreshRun(c));
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_GT(CountOf(ReadFile(dir / c.result), "AUT: "), 0);
}

// The result file after the keep-run in a copy of dir, as it is today for a regular file.
std::string KeepRunReference(const KeepCase& c, const fs::path& dir) {
  TempDir ref;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file()) fs::copy(entry.path(), ref / entry.path().filename().string());
  const auto r = RunDeliverable(c.program, ref.path(), c.keep_run);
  EXPECT_EQ(r.status, 0) << r.err;
  return ReadFile(ref / c.result);
}

class KeptResultFile : public ::testing::TestWithParam<KeepCase> {};

TEST_P(KeptResultFile, TakesThePermissionBitsOfTheOldOne) {
  const KeepCase& c = GetParam();
  for (const mode_t mode : {0600, 0640, 0604}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    SeedKeepRun(c, dir.path());
    const std::string reference = KeepRunReference(c, dir.path());
    chmod((dir / c.result).c_str(), mode);
    const auto r = RunDeliverable(c.program, dir.path(), c.keep_run);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / c.result), reference);
    struct stat st {};
    ASSERT_EQ(stat((dir / c.result).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
}

TEST_P(KeptResultFile, ThatMayNotBeWrittenIsRefusedWithNothingChanged) {
  const KeepCase& c = GetParam();
  TempDir dir;
  SeedKeepRun(c, dir.path());
  const std::string previous = ReadFile(dir / c.result);
  const int status = RunAsOrdinaryUser(c.program, dir.path(), c.keep_run, {{c.result, 0444}});
  if (status == kNoOrdinaryUser) GTEST_SKIP() << "no ordinary user can run the build's programs here";
  const std::string out = ReadFile(dir / "stdout.txt");
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("File access denied"), std::string::npos) << out;
  EXPECT_EQ(out.find("Start matrix"), std::string::npos);
  EXPECT_EQ(ReadFile(dir / c.result), previous);
  EXPECT_EQ(fs::status(dir / c.result).permissions(), static_cast<fs::perms>(0444));
  EXPECT_FALSE(fs::exists(dir / (c.result + ".new")));
}

TEST_P(KeptResultFile, ThatIsADirectoryIsRefusedAtOnce) {
  const KeepCase& c = GetParam();
  TempDir dir;
  test::CopyBitCountTable(dir.path());
  WriteFile(dir / "7_3_4.2", kSimplex);
  fs::create_directory(dir / c.result);
  WriteFile(dir / c.result / "inside", "kept\n");
  const auto r = RunDeliverable(c.program, dir.path(), c.keep_run);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("File access denied"), std::string::npos) << r.err;
  // Refused before the search: no progress line, no level file, no new result file.
  EXPECT_EQ(r.out.find("-s "), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dir / "1b"));
  EXPECT_FALSE(fs::exists(dir / (c.result + ".new")));
  EXPECT_EQ(ReadFile(dir / c.result / "inside"), "kept\n");
}

TEST_P(KeptResultFile, ThroughALinkReplacesTheFileTheLinkNamesAndKeepsTheLink) {
  const KeepCase& c = GetParam();
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "keeping the previous results" : "deleting them");
    TempDir dir;
    SeedKeepRun(c, dir.path());
    const std::string run = keep ? c.keep_run : FreshRun(c);
    std::string reference;
    {
      TempDir ref;
      for (const auto& entry : fs::directory_iterator(dir.path()))
        fs::copy(entry.path(), ref / entry.path().filename().string());
      ASSERT_EQ(RunDeliverable(c.program, ref.path(), run).status, 0);
      reference = ReadFile(ref / c.result);
    }
    // The results live in another directory; the result name is a relative link to them.
    fs::create_directory(dir / "kept");
    fs::rename(dir / c.result, dir / "kept" / "results");
    fs::create_symlink(fs::path("kept") / "results", dir / c.result);
    const auto r = RunDeliverable(c.program, dir.path(), run);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / c.result)));
    EXPECT_EQ(fs::read_symlink(dir / c.result), fs::path("kept") / "results");
    EXPECT_EQ(ReadFile(dir / "kept" / "results"), reference);
    EXPECT_FALSE(fs::exists(dir / "kept" / "results.new"));
    EXPECT_FALSE(fs::exists(dir / (c.result + ".new")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    BothPrograms, KeptResultFile,
    ::testing::Values(KeepCase{"lengthext2", "4\n7 3 4\n8 3 4\n1\nn\n16\n", "8_3_4.2"},
                      KeepCase{"dimext2", "4\n7 3 4\n9 4 4\n1\nn\n13\n", "9_4_4.2"}),
    [](const auto& info) { return std::string(info.param.program); });

// ---- Lines of a run that keeps the previous results go to the run's result.

TEST(KeepRun, TheSkippedInputLineOfTheDimensionProgramIsInTheNewResult) {
  TempDir dir;
  test::CopyBitCountTable(dir.path());
  // Input 1 has a word of weight 1, below the least distance 2: it is skipped.
  WriteFile(dir / "7_3_1.2", "?3 7 1 a\n1000000\n0110000\n0001111\n?3 7 1 b\n1000111\n0101011\n0011101\n");
  const std::string keep_run = "4\n7 3 1\n8 4 2\n1\nn\n13\n";
  std::string fresh = keep_run;
  fresh.replace(fresh.find("1\nn\n"), 4, "1\ny\ny\n");
  ASSERT_EQ(RunDeliverable("dimext2", dir.path(), fresh).status, 0);
  const std::string line = "\nInput code 1 skipped: weight 1 not permitted\n";
  const std::string previous = ReadFile(dir / "8_4_2.2");
  ASSERT_EQ(CountOf(previous, line), 1);
  const auto r = RunDeliverable("dimext2", dir.path(), keep_run);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string result = ReadFile(dir / "8_4_2.2");
  // The run's own header, then its line and its codes, every previous code once.
  EXPECT_EQ(CountOf(result, line), 1) << result;
  EXPECT_EQ(result.find(line), result.find("=\n") + 2) << result;
  EXPECT_EQ(CountOf(result, "AUT: "), CountOf(previous, "AUT: "));
}

TEST(KeepRun, ARefusedCarryOfTheLengthProgramLeavesNoNewFile) {
  TempDir dir;
  test::CopyBitCountTable(dir.path());
  const std::string run = "4\n4 4 1\n6 4 2\n1\nn\n16\n";
  std::string fresh = run;
  fresh.replace(fresh.find("1\nn\n"), 4, "1\ny\ny\n");
  ASSERT_EQ(RunDeliverable("lengthext2", dir.path(), fresh).status, 0);
  // A previous code with an entry outside the field.
  std::string damaged = ReadFile(dir / "6_4_2.2");
  const std::size_t header = damaged.find("\n?");
  ASSERT_NE(header, std::string::npos);
  damaged[damaged.find('\n', header + 1) + 1] = '7';  // the first entry of its first row
  WriteFile(dir / "6_4_2.2", damaged);
  const auto r = RunDeliverable("lengthext2", dir.path(), run);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is not a digit"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(dir / "6_4_2.2"), damaged);
  EXPECT_FALSE(fs::exists(dir / "6_4_2.2.new"));
}

// Previous results that hold a code of another length or dimension than the run's codes are
// refused before the result file changes: the report names the first such record, status 1.
TEST(KeepRun, PreviousResultsOfAnotherLengthOrDimensionAreRefusedWithNothingChanged) {
  const struct {
    const char* program;
    std::string keep_run;
    std::string result;
    std::string other_dimension;  // a record of the run's length and another dimension
  } runs[] = {
      {"lengthext2", "4\n7 3 4\n8 3 4\n1\nn\n16\n", "8_3_4.2", "?4 8 2 x\n10000001\n01000001\n00100001\n00010001\n"},
      {"dimext2", "4\n7 3 4\n9 4 4\n1\nn\n13\n", "9_4_4.2", "?3 9 2 x\n100000011\n010000011\n001000011\n"},
  };
  for (const auto& run : runs) {
    const KeepCase keep{run.program, run.keep_run, run.result};
    TempDir seed;
    SeedKeepRun(keep, seed.path());
    const std::string own = ReadFile(seed / run.result);
    const int own_records = CountOf(own, "?");
    const std::string run_k = run.result.substr(2, 1), run_n = run.result.substr(0, 1);
    const struct {
      const char* what;
      std::string previous;
      int record;  // the first foreign record
      std::string k, n;
    } cases[] = {
        {"the input file's codes", kSimplex, 1, "3", "7"},
        {"a shorter code after the run's own", own + kSimplex, own_records + 1, "3", "7"},
        {"another dimension, between the run's own", own + run.other_dimension + own, own_records + 1,
         run.other_dimension.substr(1, 1), run_n},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(run.program) + ", " + c.what);
      TempDir dir;
      for (const auto& entry : fs::directory_iterator(seed.path()))
        fs::copy(entry.path(), dir / entry.path().filename().string());
      WriteFile(dir / run.result, c.previous);
      const auto r = RunDeliverable(run.program, dir.path(), run.keep_run, 20);
      EXPECT_EQ(r.status, 1) << r.out;
      EXPECT_EQ(r.err, "Runtime error 217: Error in input file\n  at " + run.result + ", record " +
                           std::to_string(c.record) + ": a code of length " + c.n + " and dimension " + c.k +
                           ", not of the run's length " + run_n + " and dimension " + run_k + "\n");
      EXPECT_EQ(ReadFile(dir / run.result), c.previous);
      EXPECT_FALSE(fs::exists(dir / (run.result + ".new")));
      EXPECT_EQ(r.out.find("Start matrix"), std::string::npos);
    }
  }
}

// Every carried record must be a code of the run: k rows of exactly n field entries, rank k,
// minimum distance at least the d of the result's name. The first that is not is refused with
// its place and why, status 1, before the result file changes; the run's own codes before it
// pass.
TEST(KeepRun, PreviousRecordsThatAreNoCodesOfTheRunAreRefusedWithNothingChanged) {
  const struct {
    const char* program;
    std::string keep_run;
    std::string result;
    std::vector<std::string> code;  // a code of the run (the first rows of the Reed-Muller [8,4,4] code)
    std::string low_weight;         // rows of rank k with a word of weight 2
    std::string dependent;          // rows of rank k - 1, every word of weight 4 or 8
  } runs[] = {
      {"lengthext2", "4\n7 3 4\n8 3 4\n1\nn\n16\n", "8_3_4.2", {"11111111", "11110000", "11001100"},
       "11000000\n00111100\n00001111\n", "11110000\n00001111\n11111111\n"},
      {"dimext2", "4\n7 3 4\n9 4 4\n1\nn\n13\n", "9_4_4.2", {"111111110", "111100000", "110011000", "101010100"},
       "110000000\n001111000\n000011110\n000000111\n", "111100000\n000011110\n111111110\n101010100\n"},
  };
  for (const auto& run : runs) {
    const KeepCase keep{run.program, run.keep_run, run.result};
    TempDir seed;
    SeedKeepRun(keep, seed.path());
    const std::string own = ReadFile(seed / run.result);
    const std::string record = std::to_string(CountOf(own, "?") + 1);
    const std::string k = run.result.substr(2, 1), n = run.result.substr(0, 1);
    const std::string header = "?" + k + " " + n + " 2 x\n";
    const auto code_with_row2 = [&](const std::string& row2) {
      std::string text = header;
      for (std::size_t r = 0; r < run.code.size(); ++r) text += (r == 1 ? row2 : run.code[r]) + "\n";
      return text;
    };
    const std::string row2 = run.code[1], at_row2 = run.result + ", record " + record + ", row 2, column ";
    const struct {
      const char* what;
      std::string record;
      std::string where;
    } cases[] = {
        {"a low weight", header + run.low_weight,
         run.result + ", record " + record + ": a code of minimum distance 2, below the run's 4"},
        {"dependent rows", header + run.dependent,
         run.result + ", record " + record + ": rows linearly dependent, no code of the run's dimension " + k},
        {"a row too long", code_with_row2(row2 + "1"), at_row2 + std::to_string(row2.size() + 1) +
                                                           ": the row goes on past its " + n + " entries"},
        {"a row too short", code_with_row2(row2.substr(0, row2.size() - 1)),
         at_row2 + n + ": the row ends before its " + n + " entries"},
        {"an entry outside the field", code_with_row2(row2.substr(0, row2.size() - 1) + "2"),
         at_row2 + n + ": character '2' is not a digit 0..1"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(run.program) + ", " + c.what);
      TempDir dir;
      for (const auto& entry : fs::directory_iterator(seed.path()))
        fs::copy(entry.path(), dir / entry.path().filename().string());
      const std::string previous = own + c.record + "AUT: 1 $$\\\\\n";
      WriteFile(dir / run.result, previous);
      const auto r = RunDeliverable(run.program, dir.path(), run.keep_run, 20);
      EXPECT_EQ(r.status, 1) << r.out;
      EXPECT_EQ(r.err, "Runtime error 217: Error in input file\n  at " + c.where + "\n");
      EXPECT_EQ(ReadFile(dir / run.result), previous);
      EXPECT_FALSE(fs::exists(dir / (run.result + ".new")));
      EXPECT_EQ(r.out.find("Start matrix"), std::string::npos);
    }
    // The code itself is carried: the run keeps it with its own codes.
    TempDir dir;
    for (const auto& entry : fs::directory_iterator(seed.path()))
      fs::copy(entry.path(), dir / entry.path().filename().string());
    WriteFile(dir / run.result, own + code_with_row2(row2) + "AUT: 1 $$\\\\\n");
    const auto r = RunDeliverable(run.program, dir.path(), run.keep_run, 20);
    EXPECT_EQ(r.status, 0) << r.err;
  }
}

// ---- Names that stand for anything but a regular file.

// What a name may stand for instead of a regular file, made inside the test's temporary
// directory only: never a real device, since the tests run as the superuser.
enum class Thing { kFifo, kDirectory, kSocket, kNothing };

struct ThingCase {
  const char* what;
  Thing thing;
};

const ThingCase kThings[] = {
    {"FIFO", Thing::kFifo}, {"directory", Thing::kDirectory}, {"socket", Thing::kSocket}, {"nothing", Thing::kNothing}};

void Make(Thing thing, const fs::path& path) {
  switch (thing) {
    case Thing::kFifo:
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
      break;
    case Thing::kDirectory:
      fs::create_directory(path);
      WriteFile(path / "inside", "kept\n");
      break;
    case Thing::kSocket: {
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      ASSERT_GE(fd, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      ASSERT_LT(path.string().size(), sizeof address.sun_path);
      std::strcpy(address.sun_path, path.c_str());
      ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
      close(fd);
      break;
    }
    case Thing::kNothing:
      break;
  }
}

// True when the path still stands for what Make made there.
bool IsStill(Thing thing, const fs::path& path) {
  const fs::file_status status = fs::symlink_status(path);
  switch (thing) {
    case Thing::kFifo:
      return fs::is_fifo(status);
    case Thing::kDirectory:
      return fs::is_directory(status) && ReadFile(path / "inside") == "kept\n";
    case Thing::kSocket:
      return fs::is_socket(status);
    case Thing::kNothing:
      return !fs::exists(status);
  }
  return false;
}

// ---- Working files checked before the result file is begun.

// A FIFO named as a working file that the run makes or reads ends a run that deletes the
// previous results before the result file is touched: the report names it, status 1, the
// previous results stay. One that the run only deletes, or does not need, is left alone and
// the run goes on.
TEST(WorkFiles, ThatIsAFifoIsRefusedBeforeTheResultFileIsBegun) {
  const std::string d = "\xD2\xD2\xD2";
  const struct {
    const char* program;
    KeepCase run;
    std::vector<std::string> refused, passed;
    std::string temp;
  } cases[] = {
      {"lengthext2",
       {"lengthext2", "4\n7 3 4\n8 3 4\n1\nn\n16\n", "8_3_4.2"},
       {"oneff.TTT", "onefres.TTT", "b.res", "ADD_INF.TTT", "1b", "3b", "1bulf", "3bulf", "1sol1_3.PAP",
        "1sol1_3.PAH", "2sol0_2.PAH"},
       {"b", "b.pap", "bb.pap", "4b", "1sol0_2.PAP", "temp.TTT"},
       "temp.TTT"},
      {"dimext2",
       {"dimext2", "4\n7 3 4\n9 4 4\n1\nn\n13\n", "9_4_4.2"},
       {"oneff." + d, "onefres." + d, "b.res", "ADD_INF." + d, "1b", "4b", "2bulf", "4bulf", "1sol1_3.PAP"},
       {"b", "b.pap", "bb.pap", "5b", "1bulf", "1sol1_3.PAH", "temp." + d},
       "temp." + d},
  };
  for (const auto& c : cases) {
    TempDir seed;
    SeedKeepRun(c.run, seed.path());
    const std::string previous = ReadFile(seed / c.run.result);
    for (const bool keep : {false, true}) {
      std::vector<std::pair<std::string, bool>> names;  // name, refused
      for (const std::string& name : c.refused) names.emplace_back(name, true);
      for (const std::string& name : c.passed) names.emplace_back(name, keep && name == c.temp);
      for (const auto& [name, refused] : names) {
        SCOPED_TRACE(std::string(c.program) + (keep ? ", keeping, " : ", deleting, ") + name);
        TempDir dir;
        for (const auto& entry : fs::directory_iterator(seed.path()))
          if (entry.path().filename() != name) fs::copy(entry.path(), dir / entry.path().filename().string());
        Make(Thing::kFifo, dir / name);
        const auto before = DirectoryFiles(dir.path());
        const auto r = RunDeliverable(c.program, dir.path(), keep ? c.run.keep_run : FreshRun(c.run), 20);
        EXPECT_TRUE(IsStill(Thing::kFifo, dir / name));
        if (refused) {
          EXPECT_EQ(r.status, 1) << r.out;
          EXPECT_EQ(r.err, "Runtime error 5: File access denied\n  at " + name + " is not a regular file\n");
          EXPECT_EQ(DirectoryFiles(dir.path()), before);
          EXPECT_EQ(ReadFile(dir / c.run.result), previous);
        } else {
          EXPECT_EQ(r.status, 0) << r.err;
          EXPECT_GT(CountOf(ReadFile(dir / c.run.result), "AUT: "), 0);
        }
      }
    }
  }
}

// A run makes each working file once and uses it again through the descriptor it holds. A
// name that becomes something else while the run goes on (a symbolic link to a file, a FIFO,
// another file) is refused at its next use: the report names it, status 1, and nothing is
// written through the name. The run is stopped after its sixth step, where every one of
// these files is used again by the steps that follow (in the dimension run, by the next
// input codes).
TEST(WorkFiles, ANameThatBecomesALinkAFifoOrAnotherFileDuringTheRunIsRefused) {
  enum class Change { kLink, kFifo, kOtherFile };
  const struct {
    const char* what;
    Change change;
    const char* why;
  } changes[] = {{"link", Change::kLink, " has become a symbolic link during the run"},
                 {"FIFO", Change::kFifo, " is not a regular file"},
                 {"other file", Change::kOtherFile, " has been replaced by another file during the run"}};
  // The dimension run extends the 206 codes that the length run finds, one after the other.
  TempDir seed;
  test::CopyBitCountTable(seed.path());
  ASSERT_EQ(RunDeliverable("lengthext2", seed.path(), "4\n4 4 1\n12 4 4\n1\ny\ny\n16\n").status, 0);
  const std::string codes = ReadFile(seed / "12_4_4.2");
  const struct {
    const char* program;
    std::string input;
    std::vector<std::string> names;
  } runs[] = {{"lengthext2", "4\n4 4 1\n12 4 4\n1\ny\ny\n16\n", {"b.res", "2b", "3bulf"}},
              {"dimext2", "4\n12 4 4\n13 5 4\n1\ny\ny\n13\n", {"b.res", "2b", "3bulf"}}};
  for (const auto& run : runs) {
    for (const std::string& name : run.names) {
      for (const auto& change : changes) {
        SCOPED_TRACE(std::string(run.program) + ", " + name + " becomes a " + change.what);
        TempDir dir;
        test::CopyBitCountTable(dir.path());
        WriteFile(dir / "sentinel", "sentinel\n");
        WriteFile(dir / "12_4_4.2", codes);
        ChildProcess child(run.program, dir.path(), run.input, test::ChildOutput::kKeptApart);
        ASSERT_TRUE(child.WaitFor([&] { return CountOf(child.Output(), "-s ") >= 6 && fs::exists(dir / name); }));
        child.Signal(SIGSTOP);
        fs::remove(dir / name);
        switch (change.change) {
          case Change::kLink:
            fs::create_symlink("sentinel", dir / name);
            break;
          case Change::kFifo:
            ASSERT_EQ(mkfifo((dir / name).c_str(), 0644), 0);
            break;
          case Change::kOtherFile:
            WriteFile(dir / name, "another\n");
            break;
        }
        child.Signal(SIGCONT);
        child.StopWhen([] { return false; }, 0);
        EXPECT_EQ(child.ExitStatus(), 1);
        EXPECT_NE(child.Output().find("Runtime error 5: File access denied\n  at " + name + change.why),
                  std::string::npos)
            << child.Output();
        EXPECT_EQ(ReadFile(dir / "sentinel"), "sentinel\n");
        const fs::file_status status = fs::symlink_status(dir / name);
        switch (change.change) {
          case Change::kLink:
            EXPECT_TRUE(fs::is_symlink(status));
            break;
          case Change::kFifo:
            EXPECT_TRUE(fs::is_fifo(status));
            break;
          case Change::kOtherFile:
            EXPECT_EQ(ReadFile(dir / name), "another\n");
            break;
        }
      }
    }
  }
}

// A directory in which the user may not make files ends a run that deletes the previous
// results before the result file (which the user may write) is emptied.
// Partial-solution files of row count 0, which no run writes, left in the directory: the
// first step would read them as its previous level. The run deletes them and finds what a run
// in a clean directory finds.
TEST(WorkFiles, StalePartialSolutionsOfRowCountZeroAreDeletedFirst) {
  for (const KeepCase& c : {KeepCase{"lengthext2", "4\n7 3 4\n8 3 4\n1\nn\n16\n", "8_3_4.2"},
                            KeepCase{"dimext2", "4\n7 3 4\n9 4 4\n1\nn\n13\n", "9_4_4.2"}}) {
    SCOPED_TRACE(c.program);
    TempDir clean, stale;
    SeedKeepRun(c, clean.path());
    SeedKeepRun(c, stale.path());
    for (const char* name : {"1sol0_2.PAH", "1sol0_2.PAP", "2sol0_3.PAH"})
      WriteFile(stale / name, std::string(4096, '\0'));
    const auto a = RunDeliverable(c.program, clean.path(), FreshRun(c));
    const auto b = RunDeliverable(c.program, stale.path(), FreshRun(c));
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(ReadFile(stale / c.result), ReadFile(clean / c.result));
    EXPECT_FALSE(fs::exists(stale / "1sol0_2.PAH"));
  }
}

TEST(WorkFiles, ADirectoryThatMayNotBeWrittenIsRefusedBeforeTheResultFileIsBegun) {
  const KeepCase runs[] = {{"lengthext2", "4\n7 3 4\n8 3 4\n1\nn\n16\n", "8_3_4.2"},
                           {"dimext2", "4\n7 3 4\n9 4 4\n1\nn\n13\n", "9_4_4.2"}};
  for (const KeepCase& run : runs) {
    SCOPED_TRACE(run.program);
    TempDir dir;
    SeedKeepRun(run, dir.path());
    const std::string previous = ReadFile(dir / run.result);
    WriteFile(dir / "stdout.txt", "");
    const int status =
        RunAsOrdinaryUser(run.program, dir.path(), FreshRun(run), {{run.result, 0666}, {"stdout.txt", 0666}, {".", 0555}});
    chmod(dir.path().c_str(), 0777);
    if (status == kNoOrdinaryUser) GTEST_SKIP() << "no ordinary user can run the build's programs here";
    const std::string out = ReadFile(dir / "stdout.txt");
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("Runtime error 5: File access denied\n  at current directory: no file may be made there\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(ReadFile(dir / run.result), previous);
  }
}

// A result name that is a FIFO, a directory or a socket, or a symbolic link to one of them or
// to nothing, is refused at once, whether the run keeps the previous results or deletes them:
// the report names it, status 1, and no file changes. (A link to a regular file is followed:
// KeptResultFile above.)
TEST(ResultName, ThatIsOrLeadsToAnythingButARegularFileIsRefusedWithNothingChanged) {
  const KeepCase runs[] = {{"lengthext2", "4\n7 3 4\n8 3 4\n1\nn\n16\n", "8_3_4.2"},
                           {"dimext2", "4\n7 3 4\n9 4 4\n1\nn\n13\n", "9_4_4.2"}};
  for (const KeepCase& run : runs) {
    for (const bool keep : {true, false}) {
      for (const ThingCase& t : kThings) {
        for (const bool link : {true, false}) {
          if (!link && t.thing == Thing::kNothing) continue;
          SCOPED_TRACE(std::string(run.program) + (keep ? ", keeping, " : ", deleting, ") +
                       (link ? "a link to " : "") + t.what);
          TempDir dir;
          test::CopyBitCountTable(dir.path());
          WriteFile(dir / "7_3_4.2", kSimplex);
          WriteFile(dir / "morvane.lock", "");
          fs::create_directory(dir / "t");
          const fs::path made = link ? dir / "t" / "target" : dir / run.result;
          Make(t.thing, made);
          if (link) fs::create_symlink(fs::path("t") / "target", dir / run.result);
          const auto before = DirectoryFiles(dir.path());
          const auto before_t = DirectoryFiles(dir / "t");
          const auto r = RunDeliverable(run.program, dir.path(), keep ? run.keep_run : FreshRun(run), 20);
          EXPECT_EQ(r.status, 1) << r.out;
          EXPECT_EQ(r.err.rfind("Runtime error 5: File access denied\n  at " + run.result + " ", 0), 0u) << r.err;
          EXPECT_TRUE(IsStill(t.thing, made));
          if (link) {
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / run.result)));
          }
          EXPECT_EQ(DirectoryFiles(dir.path()), before);
          EXPECT_EQ(DirectoryFiles(dir / "t"), before_t);
        }
      }
    }
  }
}

// A result name, or its new file, that is the run's input file (a symbolic link to it, or a
// hard link) is refused before anything changes, whether the run keeps the previous results or
// deletes them: the report names both, status 1, and the input keeps its codes.
TEST(ResultName, ThatIsTheInputFileIsRefusedWithNothingChanged) {
  const KeepCase runs[] = {{"lengthext2", "4\n7 3 4\n8 3 4\n1\nn\n16\n", "8_3_4.2"},
                           {"dimext2", "4\n7 3 4\n9 4 4\n1\nn\n13\n", "9_4_4.2"}};
  const struct {
    const char* what;
    std::string name;  // the name that leads to the input: the result name or its new file
    bool hard;
  } links[] = {{"a symbolic link", "", false}, {"a hard link", "", true}, {"its new file a link", ".new", false}};
  const std::string input = "7_3_4.2";
  for (const KeepCase& run : runs) {
    for (const bool keep : {true, false}) {
      for (const auto& link : links) {
        SCOPED_TRACE(std::string(run.program) + (keep ? ", keeping, " : ", deleting, ") + link.what);
        TempDir dir;
        test::CopyBitCountTable(dir.path());
        WriteFile(dir / input, kSimplex);
        WriteFile(dir / "morvane.lock", "");
        const fs::path name = dir / (run.result + link.name);
        if (link.hard) {
          fs::create_hard_link(dir / input, name);
        } else {
          fs::create_symlink(input, name);
        }
        const auto before = DirectoryFiles(dir.path());
        const auto r = RunDeliverable(run.program, dir.path(), keep ? run.keep_run : FreshRun(run), 20);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_EQ(r.err, "Runtime error 5: File access denied\n  at " + run.result + link.name + " is the input file " +
                             input + "\n");
        EXPECT_EQ(ReadFile(dir / input), kSimplex);
        EXPECT_EQ(DirectoryFiles(dir.path()), before);
      }
    }
    // A result name that is a link into another directory: the new file of the claim is the
    // one beside the file the link leads to, and that one is checked.
    SCOPED_TRACE(std::string(run.program) + ", the new file beside the link's target");
    TempDir dir;
    test::CopyBitCountTable(dir.path());
    WriteFile(dir / input, kSimplex);
    WriteFile(dir / "morvane.lock", "");
    fs::create_directory(dir / "sub");
    WriteFile(dir / "sub" / run.result, "");
    fs::create_symlink("sub/" + run.result, dir / run.result);
    fs::create_symlink("../" + input, dir / "sub" / (run.result + ".new"));
    const auto before = DirectoryFiles(dir.path()), before_sub = DirectoryFiles(dir / "sub");
    const auto r = RunDeliverable(run.program, dir.path(), run.keep_run, 20);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.err, "Runtime error 5: File access denied\n  at " + run.result + ".new is the input file " + input + "\n");
    EXPECT_EQ(ReadFile(dir / input), kSimplex);
    EXPECT_EQ(DirectoryFiles(dir.path()), before);
    EXPECT_EQ(DirectoryFiles(dir / "sub"), before_sub);
  }
}

// The tools program's output name: the same rule, before the question about an existing file.
TEST(ToolsOutputFile, ThatIsOrLeadsToAnythingButARegularFileIsRefusedWithNothingChanged) {
  for (const ThingCase& t : kThings) {
    for (const bool link : {true, false}) {
      if (!link && t.thing == Thing::kNothing) continue;
      SCOPED_TRACE(std::string(link ? "a link to " : "") + t.what);
      TempDir dir;
      WriteToolsFiles(dir.path());
      fs::remove(dir / "codes.txt_m");
      WriteFile(dir / "morvane.lock", "");
      fs::create_directory(dir / "t");
      const fs::path made = link ? dir / "t" / "target" : dir / "codes.txt_m";
      Make(t.thing, made);
      if (link) fs::create_symlink(fs::path("t") / "target", dir / "codes.txt_m");
      const auto before = DirectoryFiles(dir.path());
      // Weight distribution, with answers to the question about an existing output file.
      const auto r = RunDeliverable("codetools", dir.path(), "1\n1\nn\n12\n11\n", 20);
      EXPECT_EQ(r.status, 1) << r.out;
      EXPECT_EQ(r.err.rfind("Runtime error 5: File access denied\n  at codes.txt_m ", 0), 0u) << r.err;
      EXPECT_EQ(r.out.find("Do you want to delete it"), std::string::npos);
      EXPECT_TRUE(IsStill(t.thing, made));
      auto after = DirectoryFiles(dir.path());
      // The menu saves the names before the tool starts.
      std::erase_if(after, [](const auto& file) { return file.first == "conf1.TTT"; });
      EXPECT_EQ(after, before);
    }
  }
}

// The tools program's output name that leads to a lock file, by a hard link or through links
// as well, is refused and asked again: this directory's lock, and the lock of the directory
// that holds the name or the file its links lead to. The lock is never written.
TEST(ToolsOutputFile, ThatIsALockFileByAHardLinkIsRefused) {
  const struct {
    const char* what;
    std::string name;
    std::function<void(const fs::path& dir)> make;
  } cases[] = {
      {"this directory's lock, a hard link", "out.txt",
       [](const fs::path& dir) { fs::create_hard_link(dir / "morvane.lock", dir / "out.txt"); }},
      {"the lock beside it, a hard link", "other/out.txt",
       [](const fs::path& dir) { fs::create_hard_link(dir / "other" / "morvane.lock", dir / "other" / "out.txt"); }},
      {"a link to a hard link beside another lock", "link.txt",
       [](const fs::path& dir) {
         fs::create_hard_link(dir / "other" / "morvane.lock", dir / "other" / "out.txt");
         fs::create_symlink(fs::path("other") / "out.txt", dir / "link.txt");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteToolsFiles(dir.path());
    WriteFile(dir / "morvane.lock", "");
    fs::create_directory(dir / "other");
    WriteFile(dir / "other" / "morvane.lock", "");
    c.make(dir.path());
    // Change the output name to the lock, then to a fresh name; a weight distribution to it.
    const auto r = RunDeliverable("codetools", dir.path(), "6\n" + c.name + "\nfresh.txt\n1\n1\n12\n11\n", 20);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(CountOf(r.out, "\nERROR:THE OUTPUT FILE IS THE LOCK FILE morvane.lock\n"), 1) << r.out;
    EXPECT_EQ(ReadFile(dir / "morvane.lock"), "");
    EXPECT_EQ(ReadFile(dir / "other" / "morvane.lock"), "");
    EXPECT_NE(ReadFile(dir / "fresh.txt").find("DIFFERENT STRUCTURES :1"), std::string::npos);
  }
}

// An input that is a FIFO (no writer: opening it would wait for ever) is refused before it is
// opened, wherever a program reads one: in the parameter dialogs and the tools program's name
// prompt (said, and asked again), and where a program reads a file it did not just ask for
// (said, and the report, status 1). A device such as /dev/zero (never at its end) is no
// regular file either and goes the same way.
TEST(InputFile, ThatIsAFifoIsRefusedBeforeItIsOpened) {
  const struct {
    const char* what;
    const char* program;
    const char* fifo;
    std::string input;
    int status;
    std::string said;  // on the console
  } cases[] = {
      {"length parameter dialog", "lengthext2", "7_3_4.2", "4\n7 3 4\n", 1,
       "\nInput codes n, k, d: The file 7_3_4.2 cannot be read\nInput codes n, k, d: "},
      {"dimension parameter dialog", "dimext2", "7_3_4.2", "4\n7 3 4\n", 1,
       "\nInput codes n, k, d: The file 7_3_4.2 cannot be read\nInput codes n, k, d: "},
      {"dimension default input at the start", "dimext2", "7_3_2.2", "13\n", 0, "The file 7_3_2.2 cannot be read\n\n"},
      {"dimension Show input", "dimext2", "7_3_2.2", "6\n", 1, " Choose:\nThe file 7_3_2.2 cannot be read\n"},
      {"length Show output", "lengthext2", "6_3_2.2", "10\n", 1, " Choose:\nThe file 6_3_2.2 cannot be read\n"},
      {"tools Show infile", "codetools", "codes.txt", "7\n", 1, "Choose:\nThe file codes.txt cannot be read\n"},
      {"tools weight distribution", "codetools", "codes.txt", "1\n1\n", 1, "Choose:\nThe file codes.txt cannot be read\n"},
      {"tools input name prompt", "codetools", "pipe.txt", "5\npipe.txt\nother.txt\n11\n", 0,
       "Enter input file name  :\nThe file pipe.txt cannot be read\n\n\nEnter input file name  :"},
      {"bit-count table", "lengthext2", "tabbin.pas", "16\n", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteToolsFiles(dir.path());
    WriteFile(dir / "other.txt", kSimplex);
    fs::remove(dir / "codes.txt_m");
    fs::remove(dir / "codes.txt");
    fs::remove(dir / "tabbin.pas");
    if (std::string(c.fifo) != "tabbin.pas") test::CopyBitCountTable(dir.path());
    if (std::string(c.fifo) != "codes.txt") WriteFile(dir / "codes.txt", kSimplex);
    Make(Thing::kFifo, dir / c.fifo);
    const auto r = RunDeliverable(c.program, dir.path(), c.input, 20);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    if (c.status == 1 && c.input.find("4\n7 3 4") == std::string::npos) {
      EXPECT_EQ(r.err, std::string("Runtime error 5: File access denied\n  at ") + c.fifo + " is not a regular file\n");
    }
    EXPECT_TRUE(IsStill(Thing::kFifo, dir / c.fifo));
    EXPECT_FALSE(fs::exists(dir / "codes.txt_m"));
  }
}

// ---- An input file edited in place while a run waits to read it.

// Same size, the same inode, and its modification time put back: only the change time tells
// that the codes counted are not the codes the run would read.
TEST(InputFile, EditedInPlaceWithItsModificationTimePutBackStopsTheRun) {
  const struct {
    const char* program;
    std::string output_answers;
    std::string result;
  } cases[] = {{"lengthext2", "8 3 4\n1\ny\ny\n16\n", "8_3_4.2"}, {"dimext2", "9 4 4\n1\ny\ny\n13\n", "9_4_4.2"}};
  // Two codes; the edit swaps two rows of the second.
  const std::string codes = kSimplex + "?3 7 4 second\n0001111\n0110011\n1010101\n";
  const std::string edited = kSimplex + "?3 7 4 second\n0110011\n0001111\n1010101\n";
  ASSERT_EQ(codes.size(), edited.size());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir dir;
    test::CopyBitCountTable(dir.path());
    const fs::path input = dir / "7_3_4.2";
    WriteFile(input, codes);
    ChildProcess child(c.program, dir.path(), test::PipedInput{});
    child.Send("4\n7 3 4\n");
    // The input is counted before the output parameters are asked.
    ASSERT_TRUE(child.WaitFor([&] { return Contains(dir / "stdout.txt", "Output codes n, k, d: "); }));
    struct stat old {};
    ASSERT_EQ(stat(input.c_str(), &old), 0);
    struct stat now {};
    for (int attempt = 0; attempt < 100; ++attempt) {
      // Rewritten in place, then both times put back.
      const int fd = open(input.c_str(), O_WRONLY);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(pwrite(fd, edited.data(), edited.size(), 0), static_cast<ssize_t>(edited.size()));
      close(fd);
      const timespec times[2] = {old.st_atim, old.st_mtim};
      ASSERT_EQ(utimensat(AT_FDCWD, input.c_str(), times, 0), 0);
      ASSERT_EQ(stat(input.c_str(), &now), 0);
      // The change time moves on with the clock's tick: wait for one if need be.
      if (now.st_ctim.tv_sec != old.st_ctim.tv_sec || now.st_ctim.tv_nsec != old.st_ctim.tv_nsec) break;
      usleep(10000);
    }
    ASSERT_EQ(now.st_ino, old.st_ino);
    ASSERT_EQ(now.st_size, old.st_size);
    ASSERT_EQ(now.st_mtim.tv_nsec, old.st_mtim.tv_nsec);
    ASSERT_NE(now.st_ctim.tv_sec * 1000000000LL + now.st_ctim.tv_nsec, old.st_ctim.tv_sec * 1000000000LL + old.st_ctim.tv_nsec);
    child.Send(c.output_answers);
    child.CloseInput();
    EXPECT_FALSE(child.WaitFor([] { return false; }));
    EXPECT_EQ(child.ExitStatus(), 1);
    const std::string out = ReadFile(dir / "stdout.txt");
    EXPECT_NE(out.find("The input file 7_3_4.2 has changed since its codes were counted: the run stops."),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("FINISH"), std::string::npos);
    EXPECT_NE(ReadFile(dir / "stderr.txt").find("Error in input file"), std::string::npos);
  }
}

}  // namespace
}  // namespace morvane
