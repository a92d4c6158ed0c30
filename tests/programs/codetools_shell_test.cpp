// The tools program as a process: configuration files, main menu, name prompts and the end
// of standard input at every kind of prompt.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "programs/console_capture.hpp"
#include "support/test_support.hpp"

namespace morvane::test {
namespace {

constexpr int kTimeoutSeconds = 20;
const std::string kName30 = "abcdefghij0123456789abcdefghij";  // 30 characters
const std::string kPrompt = "               Choose:";
const std::string kMainTitle = "                Morvane {Tools}    \n";

// A working directory with the bit-count table, an input file and conf0.TTT naming it.
class CodetoolsShell : public ::testing::Test {
 protected:
  CodetoolsShell() {
    CopyBitCountTable(dir_.path());
    WriteFile(dir_ / "codes.txt", TextbookCodeNamed("hamming_7_4_3").record);
    WriteFile(dir_ / "conf0.TTT", "codes.txt\nignored.txt\n?\n");
  }
  ProcessResult Run(const std::string& input) { return RunDeliverable("codetools", dir_.path(), input, kTimeoutSeconds); }
  TempDir dir_;
};

TEST_F(CodetoolsShell, ShowsTheMainMenuAndExits) {
  const ProcessResult r = Run("11\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "\n\n\n" + kMainTitle +
                "\n"
                "     This program find some  properties of linear codes with generator\n"
                "     matrices in file  \"codes.txt\"\n"
                "     and write the result in file  \"codes.txt_m\"\n"
                "\n"
                "      You can see the format of the matrices in \"Examples.hlp\"\n"
                "       kmax:50000 nmax:1200 maxdim:162\n"
                "\n\n"
                "     1. Weight \n"
                "     2. Utilities \n"
                "     3. Isomorphism and authomorphism group\n"
                "     4. Covering radius\n"
                "     5. Change the infilename : \"codes.txt\"\n"
                "     6. Change the outfilename : \"codes.txt_m\"\n"
                "     7. Show infile \"codes.txt\"\n"
                "     8. Show outfile\"codes.txt_m\"\n"
                "     9. About morv_Tools\n"
                "     10. Help\n"
                "     11. Exit\n"
                "\n" +
                kPrompt);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "conf1.TTT"));  // Exit saves nothing
}

TEST_F(CodetoolsShell, AChoiceOutsideTheMenuRedrawsItWithoutSaving) {
  // 10 (Help), 0, 12 and -5 redraw the menu; "abc" is read again silently.
  const ProcessResult r = Run("10\n0\n12\n-5\nabc\n\n11\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(CountOccurrences(r.out, kPrompt), 5);
  EXPECT_EQ(CountOccurrences(r.out, kMainTitle), 5);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "conf1.TTT"));
}

TEST_F(CodetoolsShell, AnAcceptedChoiceSavesTheNamesInConf1) {
  const ProcessResult r = Run("9\n\n11\n");  // About, Enter, Exit
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadFile(dir_ / "conf1.TTT"), "codes.txt\ncodes.txt_m\n?\n");
  // conf1.TTT now carries the names; conf0.TTT is no longer needed.
  std::filesystem::remove(dir_ / "conf0.TTT");
  WriteFile(dir_ / "conf1.TTT", "other.txt\nres.txt\n?\n");
  const ProcessResult again = Run("11\n");
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.out.find("matrices in file  \"other.txt\"\n     and write the result in file  \"res.txt\"\n"),
            std::string::npos);
}

TEST_F(CodetoolsShell, WithoutAConfigurationFileTheProgramEndsWithStatus1) {
  std::filesystem::remove(dir_ / "conf0.TTT");
  const ProcessResult r = Run("\n11\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "\nERROR:CONF0.TTT FILE NOT FOUND\n");
  EXPECT_EQ(r.err, "");
}

// A conf1.TTT left empty or cut short (by a full disk, or a run stopped while writing it) or
// one that cannot be read counts as absent: one line says so, the names come from
// conf0.TTT, the run classifies as without conf1.TTT, and conf1.TTT is written whole again.
TEST_F(CodetoolsShell, AnEmptyOrCutShortConf1IsTakenAsAbsent) {
  const std::string classify = "3\n1\n\n15\n11\n";
  TempDir reference;
  CopyBitCountTable(reference.path());
  WriteFile(reference / "codes.txt", TextbookCodeNamed("hamming_7_4_3").record);
  WriteFile(reference / "conf0.TTT", "codes.txt\nignored.txt\n?\n");
  const ProcessResult expected = RunDeliverable("codetools", reference.path(), classify, kTimeoutSeconds);
  ASSERT_EQ(expected.status, 0) << expected.err;
  const std::string expected_output = ReadFile(reference / "codes.txt_m");
  ASSERT_NE(expected_output.find("\nAUT: 168 dd -4\n"), std::string::npos) << expected_output;

  struct Case {
    const char* name;
    std::string conf1;  // a file, or a directory when empty and directory is set
    bool directory;
    std::string line;
  };
  const std::string saved = "other.txt\nother.txt_m\n?\n";
  const std::string cut = "\nconf1.TTT is cut short: the names are taken from conf0.TTT\n";
  const std::vector<Case> cases = {
      {"empty", "", false, "\nconf1.TTT is empty: the names are taken from conf0.TTT\n"},
      {"cut in the first name", saved.substr(0, 5), false, cut},
      {"cut after the first name", saved.substr(0, 10), false, cut},
      {"cut in the second name", saved.substr(0, 14), false, cut},
      {"no marker line", saved.substr(0, 22), false, cut},
      {"a directory", "", true, "\nconf1.TTT cannot be read: the names are taken from conf0.TTT\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_ / "codes.txt_m");
    std::filesystem::remove_all(dir_ / "conf1.TTT");
    if (c.directory)
      std::filesystem::create_directory(dir_ / "conf1.TTT");
    else
      WriteFile(dir_ / "conf1.TTT", c.conf1);
    const ProcessResult r = Run(c.directory ? "11\n" : classify);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(CountOccurrences(r.out, c.line), 1) << r.out;
    EXPECT_NE(r.out.find("matrices in file  \"codes.txt\"\n     and write the result in file  \"codes.txt_m\"\n"),
              std::string::npos)
        << r.out;
    if (c.directory) continue;  // nothing replaces a directory
    EXPECT_EQ(ReadFile(dir_ / "codes.txt_m"), expected_output);
    EXPECT_EQ(ReadFile(dir_ / "conf1.TTT"), "codes.txt\ncodes.txt_m\n?\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "conf1.TTT.new"));
  }
}

TEST_F(CodetoolsShell, TheInputNamePromptAsksUntilTheFileExists) {
  WriteFile(dir_ / "second.txt", "");
  const ProcessResult r = Run("5\nmissing.txt\nsecond.txt\n11\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(CountOccurrences(r.out, "\n\nEnter input file name  :"), 2);
  EXPECT_EQ(CountOccurrences(r.out, "\nERROR:FILE NOT FOUND\n"), 1);
  EXPECT_EQ(ReadFile(dir_ / "conf1.TTT"), "second.txt\nsecond.txt_m\n?\n");
  EXPECT_NE(r.out.find("     5. Change the infilename : \"second.txt\"\n"), std::string::npos);
}

TEST_F(CodetoolsShell, AnOutputNameEqualToTheInputIsRefused) {
  // A 30-character input name leaves no room for "_m": the derived output name would be the
  // input file; it is refused and asked for, and typing the input name is refused again.
  WriteFile(dir_ / kName30, TextbookCodeNamed("hamming_7_4_3").record);
  const ProcessResult r = Run("5\n" + kName30 + "tail\n" + kName30 + "\nresult.txt\n6\n" + kName30 +
                              "\nother.txt\n11\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(CountOccurrences(r.out, "\nERROR:THE OUTPUT FILE IS THE INPUT FILE\n"), 3);
  EXPECT_EQ(ReadFile(dir_ / "conf1.TTT"), kName30 + "\nother.txt\n?\n");
  EXPECT_EQ(ReadFile(dir_ / kName30), TextbookCodeNamed("hamming_7_4_3").record);
}

TEST_F(CodetoolsShell, AnExistingOutputNameNeedsAYes) {
  WriteFile(dir_ / "old.txt", "old\n");
  const ProcessResult r = Run("6\nold.txt\nn\nold.txt\nY\n11\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(CountOccurrences(r.out, "\nFILE with this name already exists\nDo you want to continue (y/n)"), 2);
  EXPECT_EQ(ReadFile(dir_ / "conf1.TTT"), "codes.txt\nold.txt\n?\n");
  EXPECT_EQ(ReadFile(dir_ / "old.txt"), "old\n");
}

TEST_F(CodetoolsShell, ShowEntriesShowTheFiles) {
  const ProcessResult r = Run("7\n\n8\n\n11\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(TextbookCodeNamed("hamming_7_4_3").record + "\n\nPress \"Enter\" to continue\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("File codes.txt_m not found\n"), std::string::npos);
}

TEST_F(CodetoolsShell, SubMenusShowTheirFrameAndReturn) {
  const ProcessResult r = Run("1\n11\n11\n12\n2\n9\n4\n8\n7\n11\n");
  EXPECT_EQ(r.status, 0);
  const std::string head = "\n" + std::string(65, '=') + "\n\n\n\n";
  EXPECT_NE(r.out.find(head + "                Morvane Tools -weights\n\n     codes.txt  --> codes.txt_m\n\n"
                              "     1. Find spectrum of the linear codes \n"),
            std::string::npos);
  EXPECT_NE(r.out.find("     11. Additional information - No\n"), std::string::npos);
  EXPECT_NE(r.out.find("     11. Additional information - Yes\n"), std::string::npos);
  EXPECT_NE(r.out.find(head + "                Morvane Tools -Utilities\n"), std::string::npos);
  EXPECT_NE(r.out.find(head + "                Morvane Tools - covering radius\n"), std::string::npos);
  EXPECT_NE(r.out.find("     10. Show outfile\"codes.txt_m\"\n     11. Additional"), std::string::npos);
  // Covering-radius choice 8 only saves and reloads: the menu is shown twice.
  EXPECT_EQ(CountOccurrences(r.out, "Morvane Tools - covering radius\n"), 2);
  EXPECT_EQ(CountOccurrences(r.out, kMainTitle), 4);
}

TEST_F(CodetoolsShell, TheReadyWorkingDirectoryStartsAtOnce) {
  TempDir ready;
  for (const char* name : {"tabbin.pas", "conf0.TTT", "codes.txt"})
    std::filesystem::copy_file(std::filesystem::path(MORVANE_RUN_DIR) / name, ready / name);
  const ProcessResult r = RunDeliverable("codetools", ready.path(), "7\n\n11\n", kTimeoutSeconds);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("matrices in file  \"codes.txt\""), std::string::npos);
  EXPECT_NE(r.out.find("?4 7 2 Hamming [7,4,3] code\n1000110\n"), std::string::npos);
  EXPECT_NE(r.out.find("?3 6 4 hexacode [6,3,4]\n100122\n"), std::string::npos);
}

// The programs' own files are refused as the output, by their names and through links, when
// typed at the prompt and when conf1.TTT names them: written over, the bit-count table would
// give later runs wrong counts, a configuration file or a working file would be rewritten by
// the next menu action or run. The codes then go to the name given instead; every program file
// keeps its bytes, except what the run itself writes (conf1.TTT, its ".new" and ADD_INF.TTT).
TEST_F(CodetoolsShell, TheProgramsOwnFilesAreRefusedAsTheOutput) {
  namespace fs = std::filesystem;
  const struct {
    std::string name;  // the output name given
    std::string file;  // the program file it is, or leads to
  } cases[] = {{"tabbin.pas", "tabbin.pas"},
               {"conf0.TTT", "conf0.TTT"},
               {"conf1.TTT", "conf1.TTT"},
               {"conf1.TTT.new", "conf1.TTT.new"},
               {"ADD_INF.TTT", "ADD_INF.TTT"},
               {"ADD_INF.\xD2\xD2\xD2", "ADD_INF.\xD2\xD2\xD2"},
               {"onefres.TTT", "onefres.TTT"},
               {"oneff.TTT", "oneff.TTT"},
               {"onefres.\xD2\xD2\xD2", "onefres.\xD2\xD2\xD2"},
               {"temp.TTT", "temp.TTT"},
               {"temp.\xD2\xD2\xD2", "temp.\xD2\xD2\xD2"},
               {"2b", "2b"},
               {"12b", "12b"},
               {"3bulf", "3bulf"},
               {"1sol2_3.PAP", "1sol2_3.PAP"},
               {"14sol0_1.PAH", "14sol0_1.PAH"},
               {"b", "b"},
               {"b.res", "b.res"},
               {"b.pap", "b.pap"},
               {"bb.pap", "bb.pap"},
               {"table2.TTT", "table2.TTT"},
               {"table5.\xD2\xD2\xD2", "table5.\xD2\xD2\xD2"},
               {"Examples.hlp", "Examples.hlp"},
               {"13_2.mat", "13_2.mat"},
               {"13_2.w", "13_2.w"},
               {"morvane.lock", "morvane.lock"},
               {"./tabbin.pas", "tabbin.pas"},
               {"table_link", "tabbin.pas"},          // a symbolic link to the table
               {"link_to_link", "oneff.TTT"},         // a link to a link to a store
               {"level_copy", "2b"},                  // a second name of a level file
               {"sub/temp.TTT", "temp.TTT"},          // another directory's working file
               {"dangling", "3b"}};                   // a link to a level file not yet made
  const std::string conf1_after = "codes.txt\nout.txt\n?\n";
  for (const auto& c : cases) {
    for (const bool configured : {false, true}) {
      SCOPED_TRACE(c.name + (configured ? ", named in conf1.TTT" : ", typed"));
      TempDir dir;
      CopyBitCountTable(dir.path());
      WriteFile(dir / "codes.txt", TextbookCodeNamed("hamming_7_4_3").record);
      WriteFile(dir / "conf0.TTT", "codes.txt\nignored.txt\n?\n");
      WriteFile(dir / "conf1.TTT", "codes.txt\n" + (configured ? c.name : std::string("codes.txt_m")) + "\n?\n");
      fs::create_directory(dir / "sub");
      for (const char* name : {"ADD_INF.TTT", "oneff.TTT", "temp.TTT", "2b", "b.res", "Examples.hlp", "morvane.lock"})
        WriteFile(dir / name, std::string("the programs' file ") + name + "\n");
      if (c.file != "tabbin.pas" && c.file != "conf0.TTT" && c.file != "conf1.TTT" && c.file != "3b" &&
          !fs::exists(dir / c.file))
        WriteFile(dir / c.file, "the programs' file " + c.file + "\n");
      WriteFile(dir / "sub" / "temp.TTT", "the programs' file temp.TTT of sub\n");
      fs::create_symlink("tabbin.pas", dir / "table_link");
      fs::create_symlink("oneff.TTT", dir / "link_in_between");
      fs::create_symlink("link_in_between", dir / "link_to_link");
      fs::create_hard_link(dir / "2b", dir / "level_copy");
      fs::create_symlink("3b", dir / "dangling");
      const auto before = DirectoryFiles(dir.path());
      const std::string input = configured ? "2\n4\nout.txt\n5 4 2 3\n9\n11\n"
                                           : "6\n" + c.name + "\nout.txt\n2\n4\n5 4 2 3\n9\n11\n";
      const ProcessResult r = RunDeliverable("codetools", dir.path(), input, kTimeoutSeconds);
      EXPECT_EQ(r.status, 0) << r.err;
      const std::string message = c.file == "morvane.lock"
                                      ? "\nERROR:THE OUTPUT FILE IS THE LOCK FILE morvane.lock\n"
                                      : "\nERROR:THE OUTPUT FILE IS THE PROGRAMS' FILE " + c.file + "\n";
      EXPECT_EQ(CountOccurrences(r.out, message), 1);
      // The codes went to the name given instead: three records and the summary.
      const std::string out = ReadFile(dir / "out.txt");
      EXPECT_EQ(CountOccurrences(out, "\n?"), 3);
      EXPECT_NE(out.find("   ALL CODES: 3\n"), std::string::npos);
      EXPECT_EQ(ReadFile(dir / "conf1.TTT"), conf1_after);
      EXPECT_FALSE(fs::exists(dir / "conf1.TTT.new"));
      EXPECT_FALSE(fs::exists(dir / "3b"));
      EXPECT_EQ(ReadFile(dir / "sub" / "temp.TTT"), "the programs' file temp.TTT of sub\n");
      for (const auto& [name, bytes] : before) {
        if (name == "conf1.TTT" || name == "conf1.TTT.new" || name == "out.txt") continue;
        SCOPED_TRACE(name);
        if (name == "ADD_INF.TTT") {
          EXPECT_EQ(out.substr(out.size() - ReadFile(dir / name).size()), ReadFile(dir / name));
          continue;
        }
        ASSERT_TRUE(fs::exists(dir / name));
        EXPECT_EQ(ReadFile(dir / name), bytes);
      }
    }
  }
}

// At the end of standard input every prompt ends the program with a message on standard
// error and status 1.
struct EndOfInputCase {
  const char* name;
  std::string input;
  std::string last_output;  // what the program wrote last, the prompt it waited at
  bool without_config = false;
};

class CodetoolsEndOfInput : public CodetoolsShell, public ::testing::WithParamInterface<EndOfInputCase> {};

TEST_P(CodetoolsEndOfInput, EndsWithStatus1AndAMessage) {
  const EndOfInputCase& c = GetParam();
  WriteFile(dir_ / "old.txt", "");
  if (c.without_config) std::filesystem::remove(dir_ / "conf0.TTT");
  const ProcessResult r = Run(c.input);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("End of standard input"), std::string::npos) << r.err;
  ASSERT_GE(r.out.size(), c.last_output.size());
  EXPECT_EQ(r.out.substr(r.out.size() - c.last_output.size()), c.last_output);
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, CodetoolsEndOfInput,
    ::testing::Values(EndOfInputCase{"MainMenu", "", kPrompt},
                      EndOfInputCase{"MainMenuAfterText", "abc\n \n", kPrompt},
                      EndOfInputCase{"InputName", "5\n", "Enter input file name  :"},
                      EndOfInputCase{"InputNameAgain", "5\nmissing\n", "\nERROR:FILE NOT FOUND\n\n\nEnter input file name  :"},
                      EndOfInputCase{"OutputName", "6\n", "Enter output file name  :"},
                      EndOfInputCase{"OutputNameYesNo", "6\nold.txt\n", "Do you want to continue (y/n)"},
                      EndOfInputCase{"OutputNameYesNoEmptyLine", "6\nold.txt\n\n", "Do you want to continue (y/n)"},
                      EndOfInputCase{"ShowFileWait", "7\n", "Press \"Enter\" to continue\n"},
                      EndOfInputCase{"MissingFileWait", "8\n", "File codes.txt_m not found\n"},
                      EndOfInputCase{"AboutWait", "9\n", "\n"},
                      EndOfInputCase{"SubMenu", "1\n", kPrompt},
                      EndOfInputCase{"NoConfigurationWait", "", "\nERROR:CONF0.TTT FILE NOT FOUND\n", true}),
    [](const ::testing::TestParamInfo<EndOfInputCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvane::test
