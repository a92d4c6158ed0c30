// The tools program's configuration files, name prompts, tool files, record walk, summary
// block and time text.
#include "tools/tool_files.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <clocale>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "programs/console_capture.hpp"
#include "support/test_support.hpp"

namespace morvane {
namespace {

using test::ConsoleCapture;
using test::CountOccurrences;
using test::ReadFile;
using test::ScopedWorkingDirectory;
using test::TempDir;
using test::WriteFile;

const std::string kName30 = "abcdefghij0123456789abcdefghij";  // 30 characters

// Each test works in its own directory with the start-up values of the shared tables.
class ToolFilesTest : public ::testing::Test {
 protected:
  // The file names set here are the literal names the tests later write and read, such as
  // conf1.TTT after SaveConfig, and clearing both file names makes a test that never loads a
  // configuration start without names left by an earlier test.
  ToolFilesTest() : cwd_(dir_.path()) {
    code_marker = '?';
    conf0_name = "conf0.TTT";
    conf1_name = "conf1.TTT";
    in_file_name.clear();
    out_file_name.clear();
  }
  // dir_ must stay declared before cwd_: members are built in declaration order, so the directory
  // exists before cwd_ enters it, and on destruction cwd_ leaves it before dir_ is removed.
  TempDir dir_;
  ScopedWorkingDirectory cwd_;
};

// ---- Configuration files ------------------------------------------------------------------

TEST_F(ToolFilesTest, LoadConfigTakesBothNamesFromConf1AndNeverReadsConf0) {
  // The line end "\r\n" must not become part of the name, and the 33-character second line is cut
  // back to kName30. conf0.TTT does not exist here, so both names can only have come from
  // conf1.TTT.
  WriteFile("conf1.TTT", "in name.txt\r\n" + kName30 + "XYZ\n?\n");
  LoadConfig('m');
  EXPECT_EQ(in_file_name, "in name.txt");
  EXPECT_EQ(out_file_name, kName30);
  EXPECT_EQ(code_marker, '?');
}

TEST_F(ToolFilesTest, LoadConfigDerivesTheOutputNameFromConf0) {
  struct Case {
    std::string first_line;
    std::string in, out;
  };
  // The output name is the first line plus "_" and the mode letter, cut to 30 characters:
  // "codes.txt" (9) gives "codes.txt_m" (11), and the 29-character prefix gives 31 characters, cut
  // to the prefix plus "_".
  const std::vector<Case> cases = {
      {"codes.txt", "codes.txt", "codes.txt_m"},
      {kName30.substr(0, 29), kName30.substr(0, 29), kName30.substr(0, 29) + "_"},
      {kName30, kName30, kName30},  // the "_m" falls beyond the 30th character
      {kName30 + "longer", kName30, kName30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_line);
    // The second line of conf0.TTT differs from every expected output name, so the test shows it
    // plays no part in the result.
    WriteFile("conf0.TTT", c.first_line + "\nignored.txt\n?\n");
    LoadConfig('m');
    EXPECT_EQ(in_file_name, c.in);
    EXPECT_EQ(out_file_name, c.out);
  }
  // A file that ends without a line end still yields its name, and the mode letter 'x' gives the
  // suffix "_x".
  WriteFile("conf0.TTT", "only.txt");  // one line without a line end
  LoadConfig('x');
  EXPECT_EQ(in_file_name, "only.txt");
  EXPECT_EQ(out_file_name, "only.txt_x");
}

// The fresh directory holds neither configuration file. EXPECT_EXIT runs the block in a child
// process, so the exit with status 1 does not end the test program. The console is given a single
// empty line as input.
TEST_F(ToolFilesTest, LoadConfigWithoutEitherFileEndsWithStatus1) {
  EXPECT_EXIT(
      {
        ConsoleCapture console("\n");
        LoadConfig('m');
      },
      ::testing::ExitedWithCode(1), "");
}

TEST_F(ToolFilesTest, SaveConfigWritesBothNamesAndTheMarker) {
  in_file_name = "a.txt";
  out_file_name = "b.txt";
  // conf1.TTT starts longer than the new text, so an exact match after saving shows that no tail
  // of the old 500 bytes remains.
  WriteFile("conf1.TTT", std::string(500, 'x'));
  SaveConfig();
  EXPECT_EQ(ReadFile("conf1.TTT"), "a.txt\nb.txt\n?\n");
  LoadConfig('m');
  EXPECT_EQ(in_file_name, "a.txt");
  EXPECT_EQ(out_file_name, "b.txt");
}

// A write that fails (here beyond a limit of the file size, as on a full disk) raises the
// report and leaves the previous conf1.TTT whole; no temporary file stays.
TEST_F(ToolFilesTest, SaveConfigThatCannotWriteLeavesThePreviousConf1) {
  WriteFile("conf1.TTT", "old.txt\nold.txt_m\n?\n");
  in_file_name = kName30;
  out_file_name = kName30;
  // The new conf1.TTT would take 64 bytes (two names of 30 characters, the marker and three line
  // ends), far beyond the 16 allowed below.
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // SIGXFSZ is ignored so that a write beyond the limit fails with an error instead of killing the
  // test process.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // failure stays empty when SaveConfig throws nothing, and the EXPECT_EQ below then reports that.
  std::string failure;
  try {
    SaveConfig();
  } catch (const RunTimeFailure& e) {
    failure = e.name();
  }
  // The limit and the handler are put back before anything else writes a file: the second
  // SaveConfig below needs the full size.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(failure, "Disk write error");
  EXPECT_EQ(ReadFile("conf1.TTT"), "old.txt\nold.txt_m\n?\n");
  EXPECT_FALSE(std::filesystem::exists("conf1.TTT.new"));
  // With the limit back, the same names save in full, so the earlier failure left nothing behind
  // that blocks a later save.
  SaveConfig();
  EXPECT_EQ(ReadFile("conf1.TTT"), kName30 + "\n" + kName30 + "\n?\n");
}

TEST_F(ToolFilesTest, LoadConfigTakesAnEmptyOrCutShortConf1AsAbsent) {
  WriteFile("conf0.TTT", "codes.txt\nignored.txt\n?\n");
  // Each of these conf1.TTT contents lacks a line that a whole file has, so conf0.TTT is used, and
  // the console shows two line ends of output.
  for (const std::string conf1 : {"", "a.txt", "a.txt\nb.t", "a.txt\nb.txt\n"}) {
    SCOPED_TRACE(conf1);
    WriteFile("conf1.TTT", conf1);
    ConsoleCapture console("");
    LoadConfig('m');
    EXPECT_EQ(in_file_name, "codes.txt");
    EXPECT_EQ(out_file_name, "codes.txt_m");
    EXPECT_EQ(CountOccurrences(console.Output(), "\n"), 2) << console.Output();
  }
  // Only the last line end is missing, and that alone is not taken as cut short: the names come
  // from conf1.TTT with no console output.
  WriteFile("conf1.TTT", "a.txt\nb.txt\n?");  // whole but for the last line end
  ConsoleCapture console("");
  LoadConfig('m');
  EXPECT_EQ(in_file_name, "a.txt");
  EXPECT_EQ(out_file_name, "b.txt");
  EXPECT_EQ(console.Output(), "");
}

// ---- Name prompts -------------------------------------------------------------------------

TEST_F(ToolFilesTest, ChangeInFileNameAsksUntilTheFileOpens) {
  WriteFile("codes.txt", "");
  // Each failed try, the empty line included, prints the prompt and the error again. The unread
  // "rest\n" shows that one line is read per try and that nothing is read after the file opens.
  ConsoleCapture console("missing.txt\n\ncodes.txt\nrest\n");
  ChangeInFileName();
  EXPECT_EQ(in_file_name, "codes.txt");
  EXPECT_EQ(out_file_name, "codes.txt_m");
  EXPECT_EQ(console.Output(),
            "\n\nEnter input file name  :\nERROR:FILE NOT FOUND\n"
            "\n\nEnter input file name  :\nERROR:FILE NOT FOUND\n"
            "\n\nEnter input file name  :");
  EXPECT_EQ(console.Rest(), "rest\n");
}

TEST_F(ToolFilesTest, ChangeInFileNameCutsTheNameTo30Characters) {
  WriteFile(kName30.substr(0, 29), "");
  // A 29-character name leaves room for only the "_" of the suffix.
  ConsoleCapture console(kName30.substr(0, 29) + "\n");
  ChangeInFileName();
  EXPECT_EQ(out_file_name, kName30.substr(0, 29) + "_");
  WriteFile(kName30, "");
  // The typed name is cut to kName30, which exists. Its derived output name, cut to 30 characters,
  // is kName30 again, the input itself, so the output prompt follows. There kName30 is typed and
  // refused a second time before result.txt is taken.
  ConsoleCapture console2(kName30 + "-and-more\n" + kName30 + "\nresult.txt\n");
  ChangeInFileName();
  EXPECT_EQ(in_file_name, kName30);
  // The derived output name would be the input itself: refused, the output name is asked for,
  // and typing the input name again is refused as well.
  EXPECT_EQ(out_file_name, "result.txt");
  EXPECT_EQ(CountOccurrences(console2.Output(), "ERROR:THE OUTPUT FILE IS THE INPUT FILE"), 2);
  EXPECT_EQ(CountOccurrences(console2.Output(), "Enter output file name  :"), 2);
}

TEST_F(ToolFilesTest, ChangeOutFileNameAsksBeforeTakingAnExistingFile) {
  WriteFile("in.txt", "");
  WriteFile("old.txt", "");
  in_file_name = "in.txt";
  // An answer other than a yes ("no", "maybe") leads back to the name prompt, and "Yes" with a
  // capital is taken. An empty Rest() shows that all six lines were read.
  ConsoleCapture console("old.txt\nno\nold.txt\nmaybe\nold.txt\nYes\n");
  ChangeOutFileName();
  EXPECT_EQ(out_file_name, "old.txt");
  EXPECT_EQ(CountOccurrences(console.Output(), "\nFILE with this name already exists\nDo you want to continue (y/n)"), 3);
  EXPECT_EQ(console.Rest(), "");
  // A name with no existing file is taken at once, with a single prompt and no question.
  ConsoleCapture console2("new.txt\n");
  ChangeOutFileName();
  EXPECT_EQ(out_file_name, "new.txt");
  EXPECT_EQ(console2.Output(), "\n\nEnter output file name  :");
}

// The input file and the lock file of the directory, each by its name or another path to it,
// are refused as the output: emptying the lock would free the directory for a second program.
TEST_F(ToolFilesTest, ChangeOutFileNameRefusesTheInputAndTheLockFile) {
  const struct {
    const char* file;
    const char* message;
  } cases[] = {{"in.txt", "\nERROR:THE OUTPUT FILE IS THE INPUT FILE\n"},
               {"morvane.lock", "\nERROR:THE OUTPUT FILE IS THE LOCK FILE morvane.lock\n"}};
  WriteFile("in.txt", "");
  WriteFile("morvane.lock", "");
  in_file_name = "in.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Each refused file is typed first by its name and then as "./" plus the name, so the refusal
    // does not rest on the exact text of the name. Then out.txt is taken.
    ConsoleCapture console(std::string(c.file) + "\n./" + c.file + "\nout.txt\n");
    ChangeOutFileName();
    EXPECT_EQ(out_file_name, "out.txt");
    EXPECT_EQ(CountOccurrences(console.Output(), c.message), 2);
  }
  // A configured output naming the lock is asked for again, and the new name is saved.
  out_file_name = "morvane.lock";
  // Answering the prompt of EnsureDistinctOutFileName writes the new name to conf1.TTT, and the
  // lock file stays empty.
  ConsoleCapture console("fresh.txt\n");
  EnsureDistinctOutFileName();
  EXPECT_EQ(out_file_name, "fresh.txt");
  EXPECT_EQ(ReadFile("conf1.TTT"), "in.txt\nfresh.txt\n?\n");
  EXPECT_EQ(ReadFile("morvane.lock"), "");
}

// A lock file of another directory is refused as well: by its path (made or not yet), or by a
// link that leads to it.
TEST_F(ToolFilesTest, ChangeOutFileNameRefusesAnotherDirectorysLockFile) {
  std::filesystem::create_directory("other");
  WriteFile("other/morvane.lock", "");
  std::filesystem::create_symlink("other/morvane.lock", "lock_link");
  // absent/morvane.lock does not exist, yet it is refused like the existing lock and the link to
  // it, so a name ending in morvane.lock is refused even when no file is there. The message names
  // only morvane.lock, not the path typed.
  ConsoleCapture console("other/morvane.lock\nlock_link\nabsent/morvane.lock\nout.txt\n");
  ChangeOutFileName();
  EXPECT_EQ(out_file_name, "out.txt");
  EXPECT_EQ(CountOccurrences(console.Output(), "\nERROR:THE OUTPUT FILE IS THE LOCK FILE morvane.lock\n"), 3);
}

// The programs' own files by name, and names that are the user's: a level, alive-table or
// partial-solution name only with its numbers written as the programs write them.
TEST_F(ToolFilesTest, ProgramFileNamesAreTheProgramsOwnAndNoOthers) {
  // Numbers with a leading zero, or a zero where the programs write none ("0b", "01b", "13_0.mat",
  // "1sol1_0.PAP"), make a name the user's. Letters must match exactly ("ADD_INF.ttt" is the
  // user's), and only some table numbers count (table2 yes, table1 and table6 no).
  const struct {
    const char* name;
    bool programs;
  } cases[] = {{"tabbin.pas", true},        {"conf0.TTT", true},         {"conf1.TTT", true},
               {"conf1.TTT.new", true},     {"ADD_INF.TTT", true},       {"ADD_INF.\xD2\xD2\xD2", true},
               {"onefres.TTT", true},       {"oneff.\xD2\xD2\xD2", true}, {"temp.TTT", true},
               {"1b", true},                {"30b", true},               {"21bulf", true},
               {"1sol0_1.PAH", true},       {"12sol3_4.PAP", true},      {"b", true},
               {"b.res", true},             {"b.pap", true},             {"bb.pap", true},
               {"table2.TTT", true},        {"table3.\xD2\xD2\xD2", true}, {"Examples.hlp", true},
               {"morvane.lock", true},      {"out.txt", false},          {"results", false},
               {"0b", false},               {"01b", false},              {"b1", false},
               {"bulk", false},             {"b.txt", false},            {"0bulf", false},
               {"1sol1_0.PAP", false},      {"0sol1_1.PAP", false},      {"1sol1_1.PAPX", false},
               {"1sol1.PAP", false},        {"temp.txt", false},         {"ADD_INF.ttt", false},
               {"table6.TTT", false},       {"table1.TTT", false},       {"tabbin.pas.bak", false},
               {"conf2.TTT", false},        {"conf1.TTT.old", false},    {"13_2.mat", true},
               {"9_1.w", true},             {"13_0.mat", false},         {"13_2.matrix", false},
               {"x_2.mat", false},          {"13.mat", false},           {"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsProgramFileName(c.name), c.programs) << c.name;
}

// A refused output name is never taken: when the prompt gets no other name, the output name
// is still the previous one.
TEST_F(ToolFilesTest, ARefusedOutputNameLeavesThePreviousName) {
  // tabbin.pas must exist in the directory for the refusal to be the programs'-file error checked
  // below.
  test::CopyBitCountTable(dir_.path());
  out_file_name = "old.txt";
  ConsoleCapture console("tabbin.pas\n");
  EXPECT_THROW(ChangeOutFileName(), RunTimeFailure);  // the end of the input at the second prompt
  EXPECT_EQ(out_file_name, "old.txt");
  EXPECT_EQ(CountOccurrences(console.Output(), "\nERROR:THE OUTPUT FILE IS THE PROGRAMS' FILE tabbin.pas\n"), 1);
  EXPECT_EQ(CountOccurrences(console.Output(), "Enter output file name  :"), 2);
}

TEST_F(ToolFilesTest, EnsureDistinctOutFileNameAsksOnlyWhenTheNamesMeet) {
  WriteFile("in.txt", "");
  in_file_name = "in.txt";
  out_file_name = "out.txt";
  {
    // With distinct names nothing is printed, no input is read and conf1.TTT is never written.
    ConsoleCapture console("untouched\n");
    EnsureDistinctOutFileName();
    EXPECT_EQ(console.Output(), "");
    EXPECT_EQ(console.Rest(), "untouched\n");
    EXPECT_FALSE(std::filesystem::exists("conf1.TTT"));
  }
  out_file_name = "in.txt";
  // Typing the input name again at the prompt is refused. fresh.txt is taken and saved together
  // with the input name and the marker.
  ConsoleCapture console("in.txt\nfresh.txt\n");
  EnsureDistinctOutFileName();
  EXPECT_EQ(out_file_name, "fresh.txt");
  EXPECT_EQ(ReadFile("conf1.TTT"), "in.txt\nfresh.txt\n?\n");
}

TEST_F(ToolFilesTest, NamePromptsEndAtTheEndOfInput) {
  WriteFile("in.txt", "");
  in_file_name = "in.txt";
  // Each input ends before a name is taken: at once, or after a missing file.
  for (const char* input : {"", "missing\n"}) {
    ConsoleCapture console(input);
    EXPECT_THROW(ChangeInFileName(), RunTimeFailure);
  }
  WriteFile("old.txt", "");
  // The end comes at the first prompt, after the input name is refused, at the overwrite question,
  // or at the next name prompt after "n".
  for (const char* input : {"", "in.txt\n", "old.txt\n", "old.txt\nn\n"}) {
    ConsoleCapture console(input);
    EXPECT_THROW(ChangeOutFileName(), RunTimeFailure);
  }
}

// ---- Opening the files of a tool ----------------------------------------------------------

TEST_F(ToolFilesTest, OpenInFileReportsAMissingFileAndWaits) {
  in_file_name = "none.txt";
  {
    // On a missing file "ERROR" is printed and one line is read as a wait, leaving "rest\n"
    // unread. The FILE* is left null.
    ConsoleCapture console("\nrest\n");
    std::FILE* f = nullptr;
    EXPECT_FALSE(OpenInFile(f));
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(console.Output(), "ERROR\n");
    EXPECT_EQ(console.Rest(), "rest\n");
  }
  ConsoleCapture console("\n");
  std::ifstream s;
  EXPECT_FALSE(OpenInFile(s));
  EXPECT_FALSE(s.is_open());
  // Once the file exists, the stream overload opens it at its first byte.
  WriteFile("none.txt", "x");
  std::ifstream t;
  EXPECT_TRUE(OpenInFile(t));
  EXPECT_EQ(t.get(), 'x');
}

// One run of OpenOutFile: old_text is written to out.txt before opening, answers feed the delete
// question, and questions counts how often that question's full text appears.
struct OutFileCase {
  const char* old_text;  // nullptr: no file
  const char* answers;
  const char* text;  // the file after opening
  int questions;
};

template <class File>
void CheckOpenOutFile(const OutFileCase& c) {
  // The cases share one directory, so the file of the previous case is removed first.
  std::filesystem::remove("out.txt");
  if (c.old_text != nullptr) WriteFile("out.txt", c.old_text);
  out_file_name = "out.txt";
  // "rest\n" follows the answers so that reading more than the answers shows as a changed Rest().
  ConsoleCapture console(std::string(c.answers) + "rest\n");
  File f{};
  OpenOutFile(f);
  // The test writes nothing itself, so the "ok\n" in each expected text comes from OpenOutFile.
  CloseToolFile(f);
  EXPECT_EQ(ReadFile("out.txt"), c.text);
  EXPECT_EQ(CountOccurrences(console.Output(), "\nFILE with this name already exists\nDo you want to delete it (y/n)"),
            c.questions);
  EXPECT_EQ(console.Rest(), "rest\n");
}

TEST_F(ToolFilesTest, OpenOutFileCreatesEmptiesOrAppends) {
  // "n" and "No" keep the old text and append after it, "y" empties the file, and in the last case
  // the question is shown three times for the four answers before "Y" empties it.
  const std::vector<OutFileCase> cases = {
      {nullptr, "", "ok\n", 0},
      {"old\n", "n\n", "old\nok\n", 1},
      {"old\n", "No\n", "old\nok\n", 1},
      {"old\n", "y\n", "ok\n", 1},
      {"old\n", "x\n\nnever\nY\n", "ok\n", 3},
  };
  for (const OutFileCase& c : cases) {
    SCOPED_TRACE(c.answers);
    // Each case runs against both overloads, the stdio one and the stream one.
    CheckOpenOutFile<std::FILE*>(c);
    CheckOpenOutFile<std::ofstream>(c);
  }
}

TEST_F(ToolFilesTest, OpenOutFileThatCannotBeCreatedEndsWithTheReport) {
  // The directory does not exist, so creation fails for both overloads and each throws.
  out_file_name = "no_such_dir/out.txt";
  std::FILE* f = nullptr;
  EXPECT_THROW(OpenOutFile(f), RunTimeFailure);
  std::ofstream s;
  EXPECT_THROW(OpenOutFile(s), RunTimeFailure);
}

// ---- Record walk and summary block --------------------------------------------------------

const char* const kInput =
    "ok\n"
    "\n?1 3 2 a\n111\n$ Rank:1$\\\\\n"
    "text with no marker\n"
    "\n?1 3 2 b\n110\n$ Rank:1$\\\\\n"
    "\n?1 3 2 c\n011\n";

// A stand-in driver: copies every record's header and row with one result line.
template <class In, class Out>
bool CopyRecord(In& in, Out& out);

template <>
bool CopyRecord(std::FILE*& in, std::FILE*& out) {
  char header[64], row[64];
  // fgets keeps the line end, which is why the fprintf below adds none between the header and the
  // row. The 64-byte buffers hold every line of the inputs used here.
  if (std::fgets(header, sizeof header, in) == nullptr || std::fgets(row, sizeof row, in) == nullptr) return false;
  // A header starting with 'x' stands for a record the reader rejects; in the second walk this is
  // the "?x bad" record.
  if (header[0] == 'x') return false;  // a record the reader rejects
  std::fprintf(out, "\n?%s%s$ same$\n", header, row);
  return true;
}

template <>
bool CopyRecord(std::ifstream& in, std::ofstream& out) {
  std::string header, row;
  if (!std::getline(in, header) || !std::getline(in, row)) return false;
  if (header[0] == 'x') return false;
  out << "\n?" << header << "\n" << row << "\n$ same$\n";
  return true;
}

template <class In, class Out>
void CheckWalk() {
  WriteFile("in.txt", kInput);
  in_file_name = "in.txt";
  out_file_name = "out.txt";
  std::filesystem::remove("out.txt");
  ConsoleCapture console("");
  In in{};
  Out out{};
  ASSERT_TRUE(OpenInFile(in));
  OpenOutFile(out);
  int records = 0;
  // The lambda counts calls, so records shows how many records the walk handed over. The line
  // "text with no marker" is passed over, leaving three.
  const bool whole = WalkRecords(in, out, [&](In& i, Out& o) {
    ++records;
    return CopyRecord(i, o);
  });
  EXPECT_TRUE(whole);
  EXPECT_EQ(records, 3);
  // All three records end with the same result line, "$ same$", so there is one structure with
  // count 3, listed as "    1 3 $ same$".
  const std::string block = "\nDIFFERENT STRUCTURES :1   ALL CODES: 3\n\n    1 3 $ same$\n";
  EXPECT_EQ(ReadFile("out.txt"),
            "ok\n\n?1 3 2 a\n111\n$ same$\n\n?1 3 2 b\n110\n$ same$\n\n?1 3 2 c\n011\n$ same$\n" + block);
  EXPECT_EQ(ReadFile("ADD_INF.TTT"), block);

  // A rejected record ends the walk at once: both files closed, no summary.
  WriteFile("in.txt", std::string(kInput) + "?x bad\n\n?1 3 2 d\n100\n");
  std::filesystem::remove("out.txt");
  std::filesystem::remove("ADD_INF.TTT");
  In in2{};
  Out out2{};
  ASSERT_TRUE(OpenInFile(in2));
  OpenOutFile(out2);
  records = 0;
  EXPECT_FALSE(WalkRecords(in2, out2, [&](In& i, Out& o) {
    ++records;
    return CopyRecord(i, o);
  }));
  EXPECT_EQ(records, 4);
  EXPECT_EQ(ReadFile("out.txt").find("DIFFERENT"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("ADD_INF.TTT"));
}

TEST_F(ToolFilesTest, WalkRecordsHandlesEveryRecordAndWritesTheSummary) {
  CheckWalk<std::FILE*, std::FILE*>();
  CheckWalk<std::ifstream, std::ofstream>();
}

TEST_F(ToolFilesTest, NextRecordPassesOverEverythingButTheMarker) {
  WriteFile("in.txt", "ok\nDIFFERENT STRUCTURES :1   ALL CODES: 1\n?a\n??b");
  std::FILE* f = std::fopen("in.txt", "rb");
  ASSERT_NE(f, nullptr);
  std::string after;
  while (NextRecord(f)) after.push_back(static_cast<char>(std::getc(f)));
  std::fclose(f);
  EXPECT_EQ(after, "a?");  // the marker after a marker is a record's first character
  std::ifstream s("in.txt");
  int records = 0;
  while (NextRecord(s)) ++records;
  EXPECT_EQ(records, 3);
  std::FILE* closed = nullptr;
  EXPECT_FALSE(NextRecord(closed));
  std::ifstream not_open;
  EXPECT_FALSE(NextRecord(not_open));
}

TEST_F(ToolFilesTest, TheExampleInputHoldsTwoRecords) {
  // MORVANE_RUN_DIR names the directory of the example files: its codes.txt holds two records, and
  // its conf0.TTT names codes.txt on its first line.
  std::ifstream s(std::string(MORVANE_RUN_DIR) + "/codes.txt");
  ASSERT_TRUE(s.is_open());
  int records = 0;
  while (NextRecord(s)) ++records;
  EXPECT_EQ(records, 2);
  EXPECT_EQ(ReadFile(std::string(MORVANE_RUN_DIR) + "/conf0.TTT").substr(0, 10), "codes.txt\n");
}

TEST_F(ToolFilesTest, WriteAdditionalInfoCountsEveryRunInAnAppendedFile) {
  const std::string run = "ok\n\n?1 2 2 c\n11\nAUT: 2\n";
  WriteFile("out.txt", run);
  WriteAdditionalInfo("out.txt");
  const std::string first = "\nDIFFERENT STRUCTURES :1   ALL CODES: 1\n\n    1 1 AUT: 2\n";
  EXPECT_EQ(ReadFile("out.txt"), run + first);
  // The earlier block lies between the runs but adds no record: three records, two with "AUT: 2"
  // and one with "AUT: 1", give two structures and three codes. The new block is appended and also
  // written alone to ADD_INF.TTT.
  const std::string appended = run + first + run + "\n?1 2 2 d\n10\nAUT: 1\n";
  WriteFile("out.txt", appended);
  WriteAdditionalInfo("out.txt");
  const std::string second = "\nDIFFERENT STRUCTURES :2   ALL CODES: 3\n\n    1 2 AUT: 2\n    2 1 AUT: 1\n";
  EXPECT_EQ(ReadFile("out.txt"), appended + second);
  EXPECT_EQ(ReadFile("ADD_INF.TTT"), second);
  // A file with no records still gets a block, with both counts 0 and no lines after them.
  WriteFile("empty.txt", "ok\n");
  WriteAdditionalInfo("empty.txt");
  EXPECT_EQ(ReadFile("empty.txt"), "ok\n\nDIFFERENT STRUCTURES :0   ALL CODES: 0\n\n");
}

// ---- Timed and untimed frames -------------------------------------------------------------

void WriteOneRecord(std::FILE*& in, std::FILE*& out) {
  (void)in;
  // The input is never read, so any input file, even an empty one, yields the same record.
  std::fputs("\n?1 2 2 r\n11\nresult\n", out);
}

TEST_F(ToolFilesTest, TimedActionReportsTheTimeWaitsAndSummarises) {
  WriteFile("in.txt", "");
  in_file_name = "in.txt";
  out_file_name = "out.txt";
  {
    ConsoleCapture console("rest\n");
    // kTimeLine prints only the time line and reads no input: "rest\n" stays unread.
    TimedAction<std::FILE*, std::FILE*>(WriteOneRecord, ToolEnd::kTimeLine);
    EXPECT_EQ(test::MaskTimeLines(console.Output()), "\nComputational time is T\n");
    EXPECT_EQ(console.Rest(), "rest\n");
    EXPECT_EQ(ReadFile("out.txt"), "ok\n\n?1 2 2 r\n11\nresult\n");
    // time_text is the text of elapsed_time.
    EXPECT_EQ(time_text, TimeToText(elapsed_time));
  }
  {
    // out.txt is left from the block above: "y" empties it at the delete question, and the empty
    // line is read as the wait. The summary is appended after the record.
    ConsoleCapture console("y\n\nrest\n");
    TimedAction<std::FILE*, std::FILE*>(WriteOneRecord, ToolEnd::kTimeLineWaitAndSummary);
    EXPECT_EQ(console.Rest(), "rest\n");
    EXPECT_EQ(ReadFile("out.txt"),
              "ok\n\n?1 2 2 r\n11\nresult\n\nDIFFERENT STRUCTURES :1   ALL CODES: 1\n\n    1 1 result\n");
  }
}

TEST_F(ToolFilesTest, AToolIsNotRunWhenItsInputDoesNotOpen) {
  in_file_name = "none.txt";
  out_file_name = "out.txt";
  WriteFile("out.txt", "earlier results\n");
  int runs = 0;
  auto driver = [&](std::FILE*&, std::FILE*&) { ++runs; };
  {
    // The missing input file is reported once for each action, and each report reads one of the
    // two empty lines.
    ConsoleCapture console("\n\n");
    TimedAction<std::FILE*, std::FILE*>(driver, ToolEnd::kTimeLineAndWait);
    UntimedAction<std::FILE*, std::FILE*>(driver);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(ReadFile("out.txt"), "earlier results\n");
  }
  // A tool that reads nothing from its input runs anyway.
  ConsoleCapture console("\nn\n");
  // With false the input is not opened. out.txt exists, and with the "n" given at the delete
  // question the earlier results are kept and "ok\n" is appended.
  UntimedAction<std::FILE*, std::FILE*>(driver, false);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ReadFile("out.txt"), "earlier results\nok\n");
}

TEST_F(ToolFilesTest, AToolRefusesAnOutputFileThatIsTheInput) {
  WriteFile("in.txt", "?1 2 2 keep\n11\n");
  in_file_name = "in.txt";
  out_file_name = "in.txt";
  // The configured output equals the input and is asked for again. "./in.txt" is refused as well,
  // and out.txt is taken and saved to conf1.TTT.
  ConsoleCapture console("./in.txt\nout.txt\n");
  UntimedAction<std::ifstream, std::ofstream>([](std::ifstream&, std::ofstream& out) { out << "x\n"; });
  EXPECT_EQ(ReadFile("in.txt"), "?1 2 2 keep\n11\n");
  EXPECT_EQ(ReadFile("out.txt"), "ok\nx\n");
  EXPECT_EQ(ReadFile("conf1.TTT"), "in.txt\nout.txt\n?\n");
  EXPECT_EQ(CountOccurrences(console.Output(), "ERROR:THE OUTPUT FILE IS THE INPUT FILE"), 2);
}

// ---- Time text ----------------------------------------------------------------------------

TEST(TimeToText, FormatsAFractionOfADayAsATimeOfDay) {
  // The "C" locale gives the 24-hour format of the cases below.
  std::setlocale(LC_TIME, "C");
  const double second = 1.0 / 86400;
  // 90 minutes make 01:30:00. Less than a second shows as 00:00:00, a negative second wraps back
  // to 23:59:59, and whole days are dropped: one day and 5 seconds gives 00:00:05.
  const std::vector<std::pair<double, const char*>> cases = {
      {0, "00:00:00"},
      {0.4 * second, "00:00:00"},
      {90 * 60 * second, "01:30:00"},
      {(23 * 3600 + 59 * 60 + 59) * second, "23:59:59"},
      {-second, "23:59:59"},  // a run across midnight
      {1 + 5 * second, "00:00:05"},
  };
  for (const auto& [days, text] : cases) {
    SCOPED_TRACE(days);
    EXPECT_EQ(TimeToText(days), text);
  }
  // CurrentTime is checked to fall within one day, from 0 up to but not including 1.
  const double now = CurrentTime();
  EXPECT_GE(now, 0.0);
  EXPECT_LT(now, 1.0);
}

TEST(TimeToText, FollowsTheLocalesTimeFormat) {
  if (std::setlocale(LC_TIME, "en_US.UTF-8") == nullptr) GTEST_SKIP() << "locale en_US.UTF-8 not installed";
  // 5 seconds after midnight is 12:00:05 AM, and 13.5/24 of a day, 13:30, is 01:30:00 PM.
  EXPECT_EQ(TimeToText(5.0 / 86400), "12:00:05 AM");
  EXPECT_EQ(TimeToText(13.5 / 24), "01:30:00 PM");
  // The locale belongs to the whole process, so it is set back to "C" for the tests that follow.
  std::setlocale(LC_TIME, "C");
}

}  // namespace
}  // namespace morvane
