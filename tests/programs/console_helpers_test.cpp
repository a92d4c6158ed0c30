// Console input, text files and tallies shared by the three programs.
#include "common/console_helpers.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/run_result.hpp"
#include "common/work_files.hpp"
#include "field/tables.hpp"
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

// ---- ReadIntLine -------------------------------------------------------------------------

struct IntLineCase {
  const char* input;
  Integer value;
  const char* rest;  // input left after the read
};

// Parameterized fixture: each IntLineCase in the list below runs as its own instance of the test,
// and GetParam() hands that case to the body.
class ReadIntLineTest : public ::testing::TestWithParam<IntLineCase> {};

// Each case gets a fresh capture. What Rest() returns shows how much input the call used: the
// whole line that holds the accepted token is consumed, and later lines are left alone.
TEST_P(ReadIntLineTest, ReadsTheFirstTokenThatParses) {
  const IntLineCase& c = GetParam();
  ConsoleCapture console(c.input);
  // The sentinel lies outside every expected value, so a call that never assigned x would show up
  // as a mismatch rather than pass by luck.
  Integer x = -12345;
  ReadIntLine(x);
  EXPECT_EQ(x, c.value);
  EXPECT_EQ(console.Rest(), c.rest);
  // The output stays empty even after refused lines such as "abc" or "12abc". So a refusal writes
  // nothing to standard output, not even an error text.
  EXPECT_EQ(console.Output(), "");  // no prompt is shown again
}

// How the cases trace: "12 abc" takes 12 and drops the rest of its line. "12abc" is refused as a
// whole, so the 5 on the next line is read. 0x1F, $1F, x1f and 0X1f all give 1*16+15 = 31, and
// "-$10" gives -16. 2147483648 and $80000000 are both one past the 32-bit maximum, so the
// following line is read. Blank-only lines are skipped. A CR before the LF counts as part of the
// line end.
INSTANTIATE_TEST_SUITE_P(
    Tokens, ReadIntLineTest,
    ::testing::Values(IntLineCase{"12 abc\nnext\n", 12, "next\n"},
                      IntLineCase{"abc\n7\n", 7, ""},
                      IntLineCase{"12abc\n5\nz\n", 5, "z\n"},
                      IntLineCase{"0x1F\n", 31, ""},
                      IntLineCase{"$1F\n", 31, ""},
                      IntLineCase{"x1f\n", 31, ""},
                      IntLineCase{"0X1f\n", 31, ""},
                      IntLineCase{"-7\n", -7, ""},
                      IntLineCase{"+8\n", 8, ""},
                      IntLineCase{"-$10\n", -16, ""},
                      IntLineCase{"   \n\t\n\n   42   \n1\n", 42, "1\n"},
                      IntLineCase{"2147483647\n", 2147483647, ""},
                      IntLineCase{"-2147483648\n", INT32_MIN, ""},
                      IntLineCase{"2147483648\n3\n", 3, ""},
                      IntLineCase{"$80000000\n4\n", 4, ""},
                      IntLineCase{"99999999999999999999\n6\n", 6, ""},
                      IntLineCase{"-\n+\n$\n0x\n9\n", 9, ""},
                      IntLineCase{"1.5\n2\n", 2, ""},
                      IntLineCase{"12\r\nnext\n", 12, "next\n"},
                      // A token is cut after 32 characters: 32 zeros, the '1' is dropped with the line.
                      IntLineCase{"000000000000000000000000000000001\n", 0, ""}));

// Input can run out before any token parses: it may be empty, hold only refused tokens, or hold
// only blank lines. In each case ReadIntLine throws RunTimeFailure with kEndOfInput and leaves x
// at its earlier 77.
TEST(ReadIntLine, EndOfInputEndsWithTheReport) {
  for (const char* input : {"", "abc\n", "   \n\n"}) {
    SCOPED_TRACE(input);
    ConsoleCapture console(input);
    Integer x = 77;
    try {
      ReadIntLine(x);
      // This line is reached only if ReadIntLine returns instead of throwing.
      FAIL() << "no report at the end of input";
    } catch (const RunTimeFailure& failure) {
      EXPECT_EQ(failure.code(), kEndOfInput);
    }
    EXPECT_EQ(x, 77);
  }
}

// ParseIntegerToken signals refusal by returning false and leaves v untouched. The tokens cover:
// empty, a sign or prefix alone, trailing junk, a bad hex digit, one past each 32-bit bound, nine
// hex digits, and an inner blank.
TEST(ParseIntegerToken, RefusesWhatDoesNotFitOrParse) {
  Integer v = 5;
  for (const char* token : {"", "-", "0x", "$", "12a", "0x1G", "2147483648", "-2147483649", "$100000000", "1 2"}) {
    SCOPED_TRACE(token);
    EXPECT_FALSE(ParseIntegerToken(token, v));
    EXPECT_EQ(v, 5);
  }
  // These are the boundaries that do fit. $7FFFFFFF is 2147483647, and the magnitude 0x80000000 is
  // accepted only with a minus sign, giving INT32_MIN. This matches the asymmetric 32-bit range.
  EXPECT_TRUE(ParseIntegerToken("$7FFFFFFF", v));
  EXPECT_EQ(v, 2147483647);
  EXPECT_TRUE(ParseIntegerToken("-0x80000000", v));
  EXPECT_EQ(v, INT32_MIN);
  EXPECT_TRUE(ParseIntegerToken("007", v));
  EXPECT_EQ(v, 7);
}

// ---- ReadCharLine and AskYesNo ------------------------------------------------------------

TEST(ReadCharLine, TakesTheFirstCharacterAndDropsTheLine) {
  // 'y' is the first character of "yes". The rest of that line is consumed, so only "next\n"
  // remains.
  ConsoleCapture console("yes\nnext\n");
  EXPECT_EQ(ReadCharLine(), 'y');
  EXPECT_EQ(console.Rest(), "next\n");
}

// An empty line returns '\n' itself. The call then also consumes the following line "abc", leaving
// only "z\n".
TEST(ReadCharLine, AnEmptyLineGivesTheLineEndAndDropsTheFollowingLine) {
  ConsoleCapture console("\nabc\nz\n");
  EXPECT_EQ(ReadCharLine(), '\n');
  EXPECT_EQ(console.Rest(), "z\n");
}

// With "\n" the newline is read, and then the line that would be dropped after it is missing. This
// fits the previous case, so both inputs end in RunTimeFailure.
TEST(ReadCharLine, EndOfInputEndsWithTheReport) {
  for (const char* input : {"", "\n"}) {
    ConsoleCapture console(input);
    EXPECT_THROW(ReadCharLine(), RunTimeFailure);
  }
}

// Only a line whose first character is y, Y, n or N ends the loop, and the returned character
// keeps its case. "maybe", empty lines, "x" and " y" (leading blank) are each refused silently,
// and the next line is read.
TEST(AskYesNo, AsksUntilYesOrNoWithoutRepeatingAPrompt) {
  const std::vector<std::pair<const char*, char>> cases = {
      {"maybe\nN\nrest\n", 'N'}, {"y\n", 'y'}, {"Yes please\n", 'Y'}, {"\n\nx\nn\n", 'n'}, {" y\nY\n", 'Y'}};
  for (const auto& [input, answer] : cases) {
    SCOPED_TRACE(input);
    ConsoleCapture console(input);
    EXPECT_EQ(AskYesNo(), answer);
    EXPECT_EQ(console.Output(), "");
  }
  // A separate run checks consumption: "maybe" and "N" are read, so the line after the accepted
  // answer is left unread.
  ConsoleCapture console("maybe\nN\nrest\n");
  AskYesNo();
  EXPECT_EQ(console.Rest(), "rest\n");
}

// 'q' is refused just like "maybe", so input ends before any answer and AskYesNo throws.
TEST(AskYesNo, EndOfInputEndsWithTheReport) {
  ConsoleCapture console("maybe\nq\n");
  EXPECT_THROW(AskYesNo(), RunTimeFailure);
}

// ---- ShowTextFile -------------------------------------------------------------------------

TEST(ShowTextFile, ShowsAtMost3000Lines) {
  // 3001 lines are written, so the limit of 3000 is passed by exactly one line.
  TempDir dir;
  std::string text;
  for (int i = 1; i <= 3001; ++i) text += "line " + std::to_string(i) + "\n";
  WriteFile(dir / "long.txt", text);
  ConsoleCapture console("\nafter\n");
  ShowTextFile((dir / "long.txt").string());
  const std::string out = console.Output();
  EXPECT_NE(out.find("line 1\nline 2\n"), std::string::npos);
  // After the last shown line come two empty lines and then the wait prompt on its own line.
  EXPECT_NE(out.find("\nline 3000\n\n\nPress \"Enter\" to continue\n"), std::string::npos);
  EXPECT_EQ(out.find("line 3001"), std::string::npos);
  // 3000 line ends for the lines shown, plus two for the empty lines, plus the prompt's own line
  // end, gives 3000 + 3.
  EXPECT_EQ(CountOccurrences(out, "\n"), 3000 + 3);
  EXPECT_EQ(console.Rest(), "after\n");  // one line read for the wait
}

// Each case rewrites f.txt and gets its own capture. A last line without a line end is still shown
// with one ("b" becomes "b\n"). An empty file shows only the trailer, and leading and trailing
// blanks are kept.
TEST(ShowTextFile, ShowsEveryLineAsItStands) {
  TempDir dir;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "\n\nPress \"Enter\" to continue\n"},
      {"a\n\nb", "a\n\nb\n\n\nPress \"Enter\" to continue\n"},
      {"  x  \n", "  x  \n\n\nPress \"Enter\" to continue\n"},
      // CR LF line ends are line ends; a carriage return inside a line stays.
      {"a\r\nb\rc\r\n", "a\nb\rc\n\n\nPress \"Enter\" to continue\n"},
  };
  for (const auto& [text, shown] : cases) {
    SCOPED_TRACE(text);
    WriteFile(dir / "f.txt", text);
    ConsoleCapture console("\n");
    ShowTextFile((dir / "f.txt").string());
    EXPECT_EQ(console.Output(), shown);
  }
}

// Both a missing path and a directory print only "File <name> not found", with no trailer. Each
// still waits for one line, as the leftover "after" shows.
TEST(ShowTextFile, AMissingFileGetsAMessageAndAWait) {
  TempDir dir;
  const std::string name = (dir / "none.txt").string();
  for (const std::string& missing : {name, dir.path().string()}) {  // a directory is no text file
    ConsoleCapture console("\nafter\n");
    ShowTextFile(missing);
    EXPECT_EQ(console.Output(), "File " + missing + " not found\n");
    EXPECT_EQ(console.Rest(), "after\n");
  }
}

// The wait needs a line on both paths, file found and file missing. console2 is made while console
// is still alive; their destructors run in reverse order, so the original streams come back last.
TEST(ShowTextFile, EndOfInputAtTheWaitEndsWithTheReport) {
  TempDir dir;
  WriteFile(dir / "f.txt", "x\n");
  ConsoleCapture console("");
  EXPECT_THROW(ShowTextFile((dir / "f.txt").string()), RunTimeFailure);
  ConsoleCapture console2("");
  EXPECT_THROW(ShowTextFile((dir / "none").string()), RunTimeFailure);
}

// ---- DeleteFileIfExists and CopyTextFile --------------------------------------------------

TEST(DeleteFileIfExists, DeletesAnExistingFileAndIgnoresAMissingOne) {
  // The second call is made on a name that no longer exists and must not throw. A directory passed
  // in is left in place.
  TempDir dir;
  WriteFile(dir / "a.txt", "text");
  DeleteFileIfExists((dir / "a.txt").string());
  EXPECT_FALSE(std::filesystem::exists(dir / "a.txt"));
  EXPECT_NO_THROW(DeleteFileIfExists((dir / "a.txt").string()));
  std::filesystem::create_directory(dir / "sub");
  EXPECT_NO_THROW(DeleteFileIfExists((dir / "sub").string()));  // does not open for writing
  EXPECT_TRUE(std::filesystem::exists(dir / "sub"));
}

// Only a regular file, or a link to one, goes (the link goes, not its file); a FIFO, a link to
// one and a link to nothing stay, and a work file made anew in their place is refused.
TEST(DeleteFileIfExists, LeavesAnythingButARegularFileAlone) {
  namespace fs = std::filesystem;
  // The relative names below resolve inside the temporary directory, because the working directory
  // is switched for the whole test.
  TempDir dir;
  ScopedWorkingDirectory cwd(dir.path());
  WriteFile("file", "kept\n");
  // mkfifo is the POSIX call that makes a named pipe. A result of 0 means it was created, and the
  // rest of the test depends on that.
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  // A relative symlink target resolves against the link's own directory, so to_file points at
  // "file" here.
  fs::create_symlink("file", "to_file");
  fs::create_symlink("fifo", "to_fifo");
  fs::create_symlink("absent", "to_nothing");
  DeleteFileIfExists("to_file");
  // symlink_status looks at the link itself, so this proves the link was removed. The next check
  // proves its target kept its text.
  EXPECT_FALSE(fs::exists(fs::symlink_status("to_file")));
  EXPECT_EQ(ReadFile("file"), "kept\n");
  for (const char* name : {"fifo", "to_fifo", "to_nothing"}) {
    SCOPED_TRACE(name);
    // The type is read without following links. The before and after comparison therefore sees a
    // link stay a link, and a pipe stay a pipe.
    const fs::file_type type = fs::symlink_status(name).type();
    DeleteFileIfExists(name);
    EXPECT_EQ(fs::symlink_status(name).type(), type);
    // RemoveBeforeCreate refuses each of these names with RunTimeFailure, and the check after it
    // shows the entry is unchanged.
    EXPECT_THROW(RemoveBeforeCreate(name), RunTimeFailure);
    EXPECT_EQ(fs::symlink_status(name).type(), type);
  }
  EXPECT_TRUE(fs::is_fifo(fs::status("fifo")));
  // The dangling link's target never came into being through any of the calls.
  EXPECT_FALSE(fs::exists("absent"));
}

// The source holds a CR LF, NUL bytes and high bytes, and ends without a line end. The explicit
// length passed to std::string keeps the NUL bytes that a plain C string would cut off.
TEST(CopyTextFile, CopiesEveryByteAndTruncatesTheDestination) {
  TempDir dir;
  std::string text = "?1 3 2 x\r\n101\n";
  text += std::string("\xD2\x00\xFF no line end", 16);
  WriteFile(dir / "src", text);
  // The destination starts at 100000 bytes, far longer than the first source, so any byte left
  // over from it would show in the comparison.
  WriteFile(dir / "dst", std::string(100000, 'z'));
  CopyTextFile((dir / "src").string(), (dir / "dst").string());
  EXPECT_EQ(ReadFile(dir / "dst"), text);
  std::string big;
  // The numbers 0 to 19999, each with a line end, add up to 20 + 270 + 3600 + 45000 + 60000 =
  // 108890 bytes.
  for (int i = 0; i < 20000; ++i) big += std::to_string(i) + "\n";
  WriteFile(dir / "big", big);
  CopyTextFile((dir / "big").string(), (dir / "dst").string());
  EXPECT_EQ(ReadFile(dir / "dst"), big);
}

// A missing source gives kFileNotFound. FAIL() marks the test failed if the call returns normally
// instead.
TEST(CopyTextFile, AMissingSourceEndsWithTheReport) {
  TempDir dir;
  try {
    CopyTextFile((dir / "none").string(), (dir / "dst").string());
    FAIL();
  } catch (const RunTimeFailure& failure) {
    EXPECT_EQ(failure.code(), kFileNotFound);
  }
}

// ---- Work files and the run's result file -------------------------------------------------

TEST(WorkFiles, AFileMadeAnewLeavesTheOldOneUntouched) {
  // The hard link makes "work" and "old" two names of one file. CreateFileAnew must put a new file
  // under "work", so writing it leaves "old" as it was.
  TempDir dir;
  ScopedWorkingDirectory cwd(dir.path());
  WriteFile("old", "old text\n");
  std::filesystem::create_hard_link("old", "work");
  EXPECT_TRUE(FileExists("work"));
  EXPECT_FALSE(FileExists("none"));
  std::FILE* f = CreateFileAnew("work");
  ASSERT_NE(f, nullptr);
  std::fputs("new\n", f);
  std::fclose(f);
  EXPECT_EQ(ReadFile("work"), "new\n");
  EXPECT_EQ(ReadFile("old"), "old text\n");  // a truncation in place would have emptied it
  // A hard-linked destination of CopyTextFile also keeps "old" intact. So the copy replaces the
  // destination name rather than writing through it.
  std::filesystem::create_hard_link("old", "copy");
  CopyTextFile("work", "copy");
  EXPECT_EQ(ReadFile("copy"), "new\n");
  EXPECT_EQ(ReadFile("old"), "old text\n");
}

TEST(WorkFiles, AFileKnownAbsentIsMadeAndAnOldOneOfThatNameLeftUntouched) {
  TempDir dir;
  ScopedWorkingDirectory cwd(dir.path());
  // No file of this name exists yet, which is the case CreateAbsentFile is made for.
  std::FILE* f = CreateAbsentFile("fresh");
  ASSERT_NE(f, nullptr);
  std::fputs("fresh\n", f);
  std::fclose(f);
  EXPECT_EQ(ReadFile("fresh"), "fresh\n");
  // Something of that name is there after all: it is deleted, never truncated or written.
  WriteFile("old", "old text\n");
  std::filesystem::create_hard_link("old", "work");
  f = CreateAbsentFile("work");
  ASSERT_NE(f, nullptr);
  std::fputs("new\n", f);
  std::fclose(f);
  EXPECT_EQ(ReadFile("work"), "new\n");
  EXPECT_EQ(ReadFile("old"), "old text\n");
  // DeleteOwnFile removes only the name "work". "old", the other hard link to the same file,
  // stays, and a second call on the missing name is silent.
  DeleteOwnFile("work");
  EXPECT_FALSE(FileExists("work"));
  DeleteOwnFile("work");  // already gone: no error
  EXPECT_TRUE(FileExists("old"));
}

// A working file of a run is made once (anew: a hard link to an old file of its name keeps
// what it held) and emptied in place at every later use. More files than the descriptors held
// are opened again by name, never through a link that has taken the name meanwhile. The end of
// the run deletes the files it forgot and keeps the others.
TEST(WorkFiles, ARunsFileIsMadeOnceEmptiedInPlaceAndOpenedAgainPastTheDescriptorsHeld) {
  TempDir dir;
  ScopedWorkingDirectory cwd(dir.path());
  WriteFile("old", "old text\n");
  std::filesystem::create_hard_link("old", "w0");
  const int count = 300;  // more than the descriptors held
  // Built by appending (a sum of strings draws a false overlap warning from the compiler).
  const auto name = [](int i) {
    std::string n = "w";
    n += std::to_string(i);
    return n;
  };
  const auto text = [&name](int round, int i) {
    std::string t = std::to_string(round);
    t += ' ';
    t += name(i);
    t += '\n';
    return t;
  };
  // This returns 0 when stat fails, so a missing file never matches an inode recorded earlier.
  const auto inode = [](const std::string& n) {
    struct stat st {};
    return stat(n.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  // files[name] creates an entry the first time a name is used, which the round-0 loop relies on.
  WorkFileSet files;
  std::vector<ino_t> inodes;
  // Round 0 makes each file and round 1 empties it in place. The recorded inodes are checked in
  // both rounds, so round 1 must not replace any file.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < count; ++i) {
      WorkFile& file = files[name(i)];
      // Flush must come before the read loop below, because the same file is opened again by name
      // for reading.
      std::FILE* f = file.Rewrite();
      std::fputs(text(round, i).c_str(), f);
      file.Flush();
      if (round == 0) inodes.push_back(inode(name(i)));
    }
    for (int i = 0; i < count; ++i) {
      SCOPED_TRACE(name(i));
      WorkFile* own = nullptr;
      // OpenToRead also reports through own which WorkFile served the request. The check after it
      // expects that to be the set's own entry for the name.
      std::FILE* f = files.OpenToRead(name(i), own);
      ASSERT_NE(f, nullptr);
      ASSERT_EQ(own, files.Find(name(i)));
      char line[64] = {};
      ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
      // Every OpenToRead is paired with this static call, which takes both the stream and its
      // owner.
      WorkFileSet::DoneReading(f, own);
      EXPECT_EQ(std::string(line), text(round, i));
      EXPECT_EQ(inode(name(i)), inodes[static_cast<std::size_t>(i)]);  // the same file all along
    }
  }
  // w0 began as a hard link to old. After all 600 writes, old still has its text, so w0 was made
  // anew in round 0.
  EXPECT_EQ(ReadFile("old"), "old text\n");
  // A name the run made, closed to free its descriptor, that has become a link meanwhile.
  std::filesystem::remove("w0");
  std::filesystem::create_symlink("old", "w0");
  // Now that w0 is a symlink, both Reread and Rewrite refuse it, and old keeps its text.
  EXPECT_THROW(files["w0"].Reread(), RunTimeFailure);
  EXPECT_THROW(files["w0"].Rewrite(), RunTimeFailure);
  EXPECT_EQ(ReadFile("old"), "old text\n");
  std::filesystem::remove("w0");
  // A file forgotten goes at the end of the run, one written stays.
  files["w1"].Forget();
  // Once forgotten, the entry no longer gives a stream for rereading.
  EXPECT_EQ(files["w1"].Reread(), nullptr);
  // ReleaseAll with false ends the run. The forgotten w1 is deleted, and w2 keeps its round-1
  // line.
  files.ReleaseAll(false);
  EXPECT_FALSE(std::filesystem::exists("w1"));
  EXPECT_EQ(ReadFile("w2"), "1 w2\n");
}

TEST(WorkFiles, PartialSolutionFilesInRangeAreDeletedOthersStay) {
  TempDir dir;
  ScopedWorkingDirectory cwd(dir.path());
  const std::vector<std::string> deleted = {"1sol1_1.PAP", "1sol1_1.PAH", "12sol3_5.PAP", "3sol5_5.PAH"};
  const std::vector<std::string> kept = {"13sol1_1.PAP", "1sol6_1.PAP", "1sol1_6.PAH", "0sol1_1.PAP", "01sol1_1.PAP",
                                         "1sol1_1.PAX", "1sol1_1.PAPx", "1sol1.PAP",  "sol1_1.PAP",  "1b",
                                         "b.res",       "1sol1_1.pap"};
  for (const auto& name : deleted) WriteFile(name, "x");
  for (const auto& name : kept) WriteFile(name, "x");
  DeletePartialSolutionFiles(12, 5);
  for (const auto& name : deleted) EXPECT_FALSE(FileExists(name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(FileExists(name)) << name;
}

// When the result is kept, the run writes "<name>.new", and any leftover of that name is made anew
// first. EndRunResult then renames it over the result name, after which RunResultName gives the
// plain name.
TEST(RunResult, AKeepingRunWritesANewFileAndRenamesItAtTheEnd) {
  TempDir dir;
  ScopedWorkingDirectory cwd(dir.path());
  WriteFile("8_4_4.2", "previous\n");
  WriteFile("8_4_4.2.new", "left by an unfinished run\n");
  BeginRunResult("8_4_4.2", true);
  EXPECT_EQ(RunResultName(), "8_4_4.2.new");
  EXPECT_EQ(ReadFile("8_4_4.2.new"), "");  // the leftover went; this run's own file is made
  WriteFile(RunResultName(), "previous and new\n");
  // Until EndRunResult is called, the earlier result file is untouched.
  EXPECT_EQ(ReadFile("8_4_4.2"), "previous\n");
  EndRunResult();
  EXPECT_EQ(ReadFile("8_4_4.2"), "previous and new\n");
  EXPECT_FALSE(FileExists("8_4_4.2.new"));
  EXPECT_EQ(RunResultName(), "8_4_4.2");
  // A fresh start writes the result file itself; the old one and a leftover new file go.
  WriteFile("8_4_4.2.new", "left\n");
  BeginRunResult("8_4_4.2", false);
  EXPECT_EQ(RunResultName(), "8_4_4.2");
  EXPECT_EQ(ReadFile("8_4_4.2"), "");  // made anew for the run
  EXPECT_FALSE(FileExists("8_4_4.2.new"));
  WriteFile(RunResultName(), "fresh\n");
  EndRunResult();
  EXPECT_EQ(ReadFile("8_4_4.2"), "fresh\n");
}

// NoteInputFile records the file, and each later CheckInputFile compares it against that record.
// Appending, cutting short, replacing the file by rename, or changing only its modification time
// each stop the run with kInputRefused and a console message. Removing the file gives
// kFileNotFound.
TEST(RunInputFile, ACountedFileThatChangesStopsTheRunAtTheNextRead) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    void (*change)();
    int code;  // of the report; 0: the run goes on
  };
  const Case cases[] = {
      {"unchanged", [] {}, 0},
      {"a record appended", [] { WriteFile("in", "?1 2 x\n11\n?1 2 y\n01\n"); }, kInputRefused},
      {"cut short", [] { fs::resize_file("in", 3); }, kInputRefused},
      {"replaced by a copy", [] {
         // The copy has the same bytes and size. Renaming it puts a different file under the name
         // "in".
         fs::copy_file("in", "copy");
         fs::rename("copy", "in");
       }, kInputRefused},
      {"rewritten in place", [] { fs::last_write_time("in", fs::last_write_time("in") + std::chrono::seconds(1)); },
       kInputRefused},
      {"gone", [] { fs::remove("in"); }, kFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ScopedWorkingDirectory cwd(dir.path());
    WriteFile("in", "?1 2 x\n11\n");
    NoteInputFile("in");
    CheckInputFile("in");  // the first read
    c.change();
    // Standard output is captured so the refusal message can be checked. Standard input is left
    // empty.
    ConsoleCapture console("");
    int code = 0;
    try {
      CheckInputFile("in");
    } catch (const RunTimeFailure& failure) {
      code = failure.code();
    }
    EXPECT_EQ(code, c.code);
    if (c.code == kInputRefused) {
      EXPECT_NE(console.Output().find("The input file in has changed since its codes were counted: the run stops."),
                std::string::npos);
    }
  }
}

// ---- Tally and summary block --------------------------------------------------------------

TEST(AddToStringTally, CountsDistinctStringsInOrderOfFirstOccurrence) {
  // names and counts are 1-based: entry k sits at index k and index 0 is unused. That is why two
  // distinct names give a size of 3.
  st_string_type t;
  for (const char* s : {"a", "b", "a"}) AddToStringTally(t, s);
  EXPECT_EQ(t.n, 2);
  EXPECT_EQ(t.total, 3);
  ASSERT_EQ(t.names.size(), 3u);
  ASSERT_EQ(t.counts.size(), 3u);
  EXPECT_EQ(t.names[1], "a");
  EXPECT_EQ(t.names[2], "b");
  EXPECT_EQ(t.counts[1], 2);
  EXPECT_EQ(t.counts[2], 1);
  AddToStringTally(t, "a ");  // a trailing blank makes a different entry
  // An embedded NUL counts, so "a\0" is a different entry from "a". The comparison covers the full
  // std::string length.
  AddToStringTally(t, std::string("a\0", 2));
  EXPECT_EQ(t.n, 4);
  EXPECT_EQ(t.counts[1], 2);
  // Emptied by n := 0: the next addition starts a fresh count.
  t.n = 0;
  AddToStringTally(t, "b");
  AddToStringTally(t, "a");
  AddToStringTally(t, "b");
  EXPECT_EQ(t.n, 2);
  // total restarts together with n.
  EXPECT_EQ(t.total, 3);
  EXPECT_EQ(t.names[1], "b");
  EXPECT_EQ(t.counts[1], 2);
  EXPECT_EQ(t.names[2], "a");
  EXPECT_EQ(t.counts[2], 1);
  // The vectors keep their slots after the reset, and entries are overwritten again from index 1.
  EXPECT_EQ(t.names.size(), 3u);
}

// The block is laid out as follows. First a blank line, then the title directly followed by the
// number of distinct entries, three blanks, "ALL CODES: " and the total, then a blank line. Then
// comes one line per entry: its number right-aligned in five characters, a blank, its count, a
// blank, and the string. An empty string as entry 3 still gets its trailing blank.
TEST(TallyBlockText, WritesTheCountsWithEntryNumbersInFiveCharacters) {
  st_string_type t;
  for (const char* s : {"AUT: 168", "AUT: 2", "AUT: 168", "", "AUT: 168"}) AddToStringTally(t, s);
  EXPECT_EQ(TallyBlockText(t, "DIFFERENT ENUMERATORS :"),
            "\nDIFFERENT ENUMERATORS :3   ALL CODES: 5\n\n"
            "    1 3 AUT: 168\n"
            "    2 1 AUT: 2\n"
            "    3 1 \n");
  st_string_type empty;
  // An empty tally gives the header alone, with both counts 0.
  EXPECT_EQ(TallyBlockText(empty, "DIFFERENT STRUCTURES :"), "\nDIFFERENT STRUCTURES :0   ALL CODES: 0\n\n");
}

// Numbers longer than five digits are not cut: 100000 and 100001 take six characters and touch the
// left edge.
TEST(TallyBlockText, EntryNumbersAbove99999WidenTheirField) {
  st_string_type t;
  for (int i = 1; i <= 100001; ++i) AddToStringTally(t, std::to_string(i));
  const std::string block = TallyBlockText(t, "H:");
  EXPECT_NE(block.find("\n99999 1 99999\n100000 1 100000\n100001 1 100001\n"), std::string::npos);
  EXPECT_NE(block.find("\n    1 1 1\n"), std::string::npos);
  // The first 34 characters are "\n" (1), "H:100001" (8), "   ALL CODES: " (14), "100001" (6) and
  // "\n\n" (2). That makes 31, followed by the first three blanks of entry 1's padding.
  EXPECT_EQ(block.substr(0, 34), "\nH:100001   ALL CODES: 100001\n\n   ");
}

// Records as the programs write them: header, k rows, the result line; text in between.
const char* const kResultFile =
    "ok\n"
    "\n?2 3 2 first\n110\n011\n$1z^{0}+2z^{2}+1z^{3}$\\\\\nComputational time is \n"
    "\n?2 3 2  second\n101\n011\n$1z^{0}+2z^{2}+1z^{3}$\\\\\nComputational time is \n"
    "\n?0 3 2 empty\nAUT: 1\n"
    "\n?-4 3 2 negative\nnext line\n"
    "\n?1 3 2 last\n111\n$1z^{0}+1z^{3}$\\\\\n";

// In each header the first number gives the row count k: here 2, 2, 0, -4 and 1. The line after
// those k rows is the one tallied, and a count of 0 or below tallies the line right after the
// header. That gives 5 records with 4 distinct lines. The stale entry is gone, so the tally is
// emptied first.
TEST(TallyRecordResultLines, TalliesTheLineAfterTheRowsOfEveryRecord) {
  TempDir dir;
  WriteFile(dir / "r.txt", kResultFile);
  // code_marker is global state that the tally reads to find headers. Each test sets it, because
  // all tests share it.
  code_marker = '?';
  st_string_type t;
  AddToStringTally(t, "stale");
  TallyRecordResultLines((dir / "r.txt").string(), t);
  ASSERT_EQ(t.n, 4);
  EXPECT_EQ(t.total, 5);
  EXPECT_EQ(t.names[1], "$1z^{0}+2z^{2}+1z^{3}$\\\\");
  EXPECT_EQ(t.counts[1], 2);
  EXPECT_EQ(t.names[2], "AUT: 1");
  EXPECT_EQ(t.names[3], "next line");
  EXPECT_EQ(t.names[4], "$1z^{0}+1z^{3}$\\\\");
}

// A record of a file with CR LF line ends has the same result line as its twin with LF ends.
TEST(TallyRecordResultLines, CrLfLineEndsAreNoPartOfTheResultLine) {
  TempDir dir;
  // The first record's result line ends in a backslash, CR and LF. The tally keeps a single entry,
  // ending in one backslash, for both records.
  WriteFile(dir / "r.txt", "ok\r\n\r\n?1 3 2 a\r\n111\r\n$1z^{0}+1z^{3}$\\\r\n\n?1 3 2 b\n111\n$1z^{0}+1z^{3}$\\\n");
  code_marker = '?';
  st_string_type t;
  TallyRecordResultLines((dir / "r.txt").string(), t);
  ASSERT_EQ(t.n, 1);
  EXPECT_EQ(t.total, 2);
  EXPECT_EQ(t.names[1], "$1z^{0}+1z^{3}$\\");
}

// With no header line the result is an empty tally, and the stale entry is dropped.
TEST(TallyRecordResultLines, AFileWithoutRecordsGivesAnEmptyTally) {
  TempDir dir;
  WriteFile(dir / "r.txt", "ok\nno records here\n");
  code_marker = '?';
  st_string_type t;
  AddToStringTally(t, "stale");
  TallyRecordResultLines((dir / "r.txt").string(), t);
  EXPECT_EQ(t.n, 0);
  EXPECT_EQ(t.total, 0);
}

// A missing file gives kFileNotFound. In the line "what?x 3" the marker is followed by "x" instead
// of a number, which gives kInvalidNumericFormat.
TEST(TallyRecordResultLines, AMissingFileOrABadHeaderEndsWithTheReport) {
  TempDir dir;
  code_marker = '?';
  st_string_type t;
  try {
    TallyRecordResultLines((dir / "none").string(), t);
    FAIL();
  } catch (const RunTimeFailure& failure) {
    EXPECT_EQ(failure.code(), kFileNotFound);
  }
  WriteFile(dir / "bad", "what?x 3\n");
  try {
    TallyRecordResultLines((dir / "bad").string(), t);
    FAIL();
  } catch (const RunTimeFailure& failure) {
    EXPECT_EQ(failure.code(), kInvalidNumericFormat);
  }
}

TEST(WriteTallyBlocks, AppendsTheBlockAndWritesTheSummaryFile) {
  TempDir dir;
  WriteFile(dir / "r.txt", kResultFile);
  WriteFile(dir / "sum", "old summary that must go\n");
  code_marker = '?';
  st_string_type t;
  TallyRecordResultLines((dir / "r.txt").string(), t);
  WriteTallyBlocks((dir / "r.txt").string(), t, "DIFFERENT ENUMERATORS :", (dir / "sum").string());
  const std::string block = "DIFFERENT ENUMERATORS :4   ALL CODES: 5\n\n"
                            "    1 2 $1z^{0}+2z^{2}+1z^{3}$\\\\\n"
                            "    2 1 AUT: 1\n"
                            "    3 1 next line\n"
                            "    4 1 $1z^{0}+1z^{3}$\\\\\n";
  EXPECT_EQ(ReadFile(dir / "r.txt"), std::string(kResultFile) + "\n" + block);
  // "DIFFERENT ENUMERATORS :" is 23 characters long, so substr(23) drops that title. The summary
  // then carries the same counts under the structures title, and its old text is gone.
  EXPECT_EQ(ReadFile(dir / "sum"), "\nDIFFERENT STRUCTURES :" + block.substr(23));
}

#if !MORVANE_PROGRAM_TOOLS

// The header "?4 7 3 2" announces 4 rows, so the line after them is the one tallied. The summary
// file's name depends on the build.
TEST(TallyEnumerators, AppendsTheBlockAndWritesTheProgramsSummaryFile) {
  TempDir dir;
  ScopedWorkingDirectory cwd(dir.path());
  code_marker = '?';
  WriteFile("7_4_3.2", "run header\n?4 7 3 2\n1000110\n0100101\n0010011\n0001111\nAUT: 168 1+7y^3+7y^4+y^7\n");
  TallyEnumerators("7_4_3.2");
  const std::string block = "\n0   ALL CODES: 0\n\n";
  EXPECT_EQ(ReadFile("7_4_3.2"),
            "run header\n?4 7 3 2\n1000110\n0100101\n0010011\n0001111\nAUT: 168 1+7y^3+7y^4+y^7\n"
            "\nDIFFERENT ENUMERATORS :1   ALL CODES: 1\n\n    1 1 AUT: 168 1+7y^3+7y^4+y^7\n");
#if MORVANE_PROGRAM_DIMEXT
  const std::string summary = "ADD_INF.\xD2\xD2\xD2";
#else
  const std::string summary = "ADD_INF.TTT";
#endif
  EXPECT_EQ(SummaryFileName(), summary);
  EXPECT_EQ(ReadFile(summary), "\nDIFFERENT STRUCTURES :1   ALL CODES: 1\n\n    1 1 AUT: 168 1+7y^3+7y^4+y^7\n");
  // enumerator_tally is the global tally that the call fills.
  EXPECT_EQ(enumerator_tally.n, 1);
  // Each call starts empty and counts the file as it stands.
  WriteFile("none.2", "nothing\n");
  TallyEnumerators("none.2");
  // The result file with no records gets an empty block, and the summary is rewritten to match it.
  EXPECT_EQ(ReadFile("none.2"), "nothing\n\nDIFFERENT ENUMERATORS :0   ALL CODES: 0\n\n");
  EXPECT_EQ(ReadFile(summary), "\nDIFFERENT STRUCTURES :0   ALL CODES: 0\n\n");
}

TEST(TallyEnumerators, AMissingResultFileEndsWithTheReport) {
  TempDir dir;
  ScopedWorkingDirectory cwd(dir.path());
  EXPECT_THROW(TallyEnumerators("none"), RunTimeFailure);
}

// Stage 1 asks on the console. The refused "x" line is skipped without a second prompt, and -3 is
// taken. Stage 3 writes the header lines, and writing to a stream or to a FILE* must give the same
// bytes. The spelling of the word depends on the build and is used as it stands.
TEST(DualDistanceDialog, AsksAndWritesTheRunHeaderLines) {
#if MORVANE_PROGRAM_DIMEXT
  const std::string word = "distace";
#else
  const std::string word = "distance";
#endif
  Integer dual_distance = 0;
  {
    ConsoleCapture console("x\n-3\n");
    DualDistanceDialog(1, dual_distance);
    EXPECT_EQ(console.Output(), " Enter the minimum " + word + " of the dual codes:\n");
    EXPECT_EQ(dual_distance, -3);  // any integer is accepted
  }
  dual_distance = 4;
  std::ostringstream header;
  DualDistanceDialog(3, dual_distance, header);
  EXPECT_EQ(header.str(), "\n The minimum " + word + " of the dual codes is:\n4");
  TempDir dir;
  std::FILE* f = std::fopen((dir / "h").string().c_str(), "wb");
  ASSERT_NE(f, nullptr);
  DualDistanceDialog(3, dual_distance, f);
  std::fclose(f);
  EXPECT_EQ(ReadFile(dir / "h"), header.str());
  ConsoleCapture console("");
  // Empty input at the asking stage throws.
  EXPECT_THROW(DualDistanceDialog(1, dual_distance), RunTimeFailure);
}

// ShowHelp(3) shows the file named by HelpFileName(3), with the same not-found message and trailer
// as ShowTextFile.
TEST(ShowHelp, ShowsTheBuildsHelpFile) {
  TempDir dir;
  ScopedWorkingDirectory cwd(dir.path());
#if MORVANE_PROGRAM_DIMEXT
  const std::string name = "table3.\xD2\xD2\xD2";
#else
  const std::string name = "table3.TTT";
#endif
  EXPECT_EQ(HelpFileName(3), name);
  {
    ConsoleCapture console("\n");
    ShowHelp(3);
    EXPECT_EQ(console.Output(), "File " + name + " not found\n");
  }
  WriteFile(name, "help text\n");
  ConsoleCapture console("\n");
  ShowHelp(3);
  EXPECT_EQ(console.Output(), "help text\n\n\nPress \"Enter\" to continue\n");
}

#endif  // !MORVANE_PROGRAM_TOOLS

// A stream buffer that records what had been written each time it is flushed.
class FlushRecorder : public std::stringbuf {
 public:
  // Each sync stores a snapshot of the whole buffer, so later entries include the text of earlier
  // ones.
  std::vector<std::string> flushed;

 protected:
  // std::ostream::flush calls sync on its buffer, and returning 0 reports success.
  int sync() override {
    flushed.push_back(str());
    return 0;
  }
};

// A text that ends with a line end may or may not flush. A text left open without a line end must
// flush exactly once, and that flush must hold everything written so far.
TEST(WriteConsole, ShowsALineLeftOpenAtOnce) {
  FlushRecorder recorder;
  // cout is redirected by hand rather than through ConsoleCapture, because the recorder's sync is
  // what is being tested. The old buffer is restored before any ASSERT can leave the test early.
  std::streambuf* old = std::cout.rdbuf(&recorder);
  WriteConsole("1  \n");
  const std::size_t after_whole_line = recorder.flushed.size();
  WriteConsole("7 7 1 ");
  const std::vector<std::string> flushed = recorder.flushed;
  std::cout.rdbuf(old);
  ASSERT_EQ(flushed.size(), after_whole_line + 1);
  EXPECT_EQ(flushed.back(), "1  \n7 7 1 ");
}

// There are eight line ends in all: the leading empty line plus seven text lines, and the output
// ends with a line end. The wait consumes exactly one input line.
TEST(AboutScreen, ShowsSevenLinesAfterAnEmptyLineAndWaits) {
  ConsoleCapture console("\nrest\n");
  AboutScreen();
  const std::string out = console.Output();
  EXPECT_EQ(out.substr(0, 1), "\n");
  EXPECT_EQ(CountOccurrences(out, "\n"), 8);
  EXPECT_EQ(out.back(), '\n');
  EXPECT_EQ(console.Rest(), "rest\n");
  // at_end is nested inside console, so its empty input makes the wait throw. Its destructor runs
  // first and restores console's buffers.
  ConsoleCapture at_end("");
  EXPECT_THROW(AboutScreen(), RunTimeFailure);
}

}  // namespace
}  // namespace morvane
