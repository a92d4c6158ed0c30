// The isomorphism menu of the tools program as a process: its layout and marks, the
// classification runs with their output, console lines and summary, each settings dialog
// with a visible effect on the run, the settings the dialogs refuse, and the number reads
// that end the process on an answer that is not a number.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "programs/console_capture.hpp"
#include "programs/tool_records.hpp"
#include "support/test_support.hpp"

namespace morvane::test {
namespace {

constexpr int kTimeoutSeconds = 30;

// The Hamming code, a copy with columns permuted and rows added, and the hexacode.
const std::string kHammingCopy = "?4 7 2 copy\n1001001\n1010010\n1100100\n1111000\n";

class CodetoolsIsomorphism : public ::testing::Test {
 protected:
  CodetoolsIsomorphism() {
    CopyBitCountTable(dir_.path());
    WriteFile(dir_ / "codes.txt", TextbookCodeNamed("hamming_7_4_3").record + kHammingCopy +
                                      TextbookCodeNamed("hexacode_6_3_4").record);
    WriteFile(dir_ / "conf0.TTT", "codes.txt\nignored.txt\n?\n");
  }
  // Main menu entry 3, the given answers, then back to the main menu and exit.
  ProcessResult Run(const std::string& answers) {
    return RunDeliverable("codetools", dir_.path(), "3\n" + answers + "15\n11\n", kTimeoutSeconds);
  }
  std::string Output() { return ReadFile(dir_ / "codes.txt_m"); }
  TempDir dir_;
};

TEST_F(CodetoolsIsomorphism, TheMenuShowsTheDefaultSettings) {
  const ProcessResult r = Run("");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  std::string head = "\n";
  head += std::string(65, '=');
  EXPECT_NE(r.out.find(head + "\n\n\n\n"
                       "                Morvane Tools -authomorphism,isomorphism\n\n"
                       "     codes.txt  --> codes.txt_m\n\n"
                       "     1. Codes \n"
                       "     2. Binary Matrices \n"
                       "     3. Change the complexity local invariant\n"
                       "     4. Change the complexity global invariant\n"
                       "     5. Automorphisms with f. ord.\n"
                       "   1 6. General invariant\n"
                       " No  7. Type additional information for isomorphisms\n"
                       " Yes 8. Type generating authomorphisms in the file\n"
                       " No  9. Real_automorphisms\n"
                       " 0  10. Fixed coordinates\n"
                       "    11. Change the infilename : \"codes.txt\"\n"
                       "    12. Change the outfilename : \"codes.txt_m\"\n"
                       "    13. Show infile \"codes.txt\"\n"
                       "    14. Show outfile\"codes.txt_m\"\n"
                       "    15. Main menu\n"
                       "\n"
                       "               Choose:"),
            std::string::npos)
      << r.out;
}

TEST_F(CodetoolsIsomorphism, ClassifyingCodesWritesOneRecordPerClass) {
  // Switch 7 on, then entry 1 and Enter after the time line.
  const ProcessResult r = Run("7\n1\n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("  UUUU 1  0\n  Bed L "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  UUUU 2  1\n  UUUU 3  1\n  Bed L "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nComputational time is "), std::string::npos);
  EXPECT_NE(r.out.find(" Yes 7. Type additional information for isomorphisms\n"), std::string::npos);
  const std::string out = Output();
  EXPECT_EQ(out.rfind("ok\n\n?4 7 2  hamming_7_4_3\n1000110\n0100101\n0010011\n0001111\n"
                      "$1z^{0}+7z^{3}+7z^{4}+1z^{7} GL-K:0 GL-LK:0$\\\\\n\nAUT: 168 dd -4\n(1,2,3,4,5,6,7,)\n  Bed L ",
                      0),
            0u)
      << out;
  EXPECT_NE(out.find("\n\n2 --> 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nAUT: 2160 dd -4\n"), std::string::npos) << out;
  EXPECT_EQ(CountOccurrences(out, "\n?"), 2);
  // The summary block of the run, in the output and in ADD_INF.TTT.
  EXPECT_NE(out.find("\nDIFFERENT STRUCTURES :2   ALL CODES: 2\n"), std::string::npos) << out;
  EXPECT_NE(ReadFile(dir_ / "ADD_INF.TTT").find("DIFFERENT STRUCTURES :2   ALL CODES: 2\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "onefres.TTT"));
}

TEST_F(CodetoolsIsomorphism, ClassifyingMatricesWritesThemWithTheirGroupOrder) {
  // Columns (1,0,1), (1,0,1), (0,1,1): two classes, of 2 columns and 1; the second matrix
  // has the equal columns last.
  WriteFile(dir_ / "codes.txt", "?3 3 2 m\n110\n001\n111\n?3 3 2 n\n011\n100\n111\n");
  const ProcessResult r = Run("2\n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("  UUUU 1  0\n"), std::string::npos);
  EXPECT_NE(r.out.find("  UUUU 2  1\n"), std::string::npos);
  EXPECT_NE(Output().find("ok\n?3 3  2  m\n110\n001\n111\nAUT: 1\n\n\n  Bed L 0 MAX L 1\n"), std::string::npos) << Output();
}

TEST_F(CodetoolsIsomorphism, AMatrixEntryAboveOneEndsTheProcessWithTheReport) {
  WriteFile(dir_ / "codes.txt", "?2 3 2 m\n101\n021\n");
  const ProcessResult r = RunDeliverable("codetools", dir_.path(), "3\n2\n\n\n\n\n", kTimeoutSeconds);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Error in input file"), std::string::npos);
  EXPECT_NE(r.err.find("Runtime error"), std::string::npos) << r.err;
}

TEST_F(CodetoolsIsomorphism, TheStepDialogsSetAComplexityPerStepAndMarkTheMenu) {
  // Local: step 12 is asked again, complexity 7 asked again, then step 2 gets 3; 'n' repeats
  // the dialog, which then sets step 1 to 2 and is accepted.
  const ProcessResult r = Run("3\n12\n2\n7\n3\nn\n1\n2\ny\n");
  EXPECT_EQ(r.status, 0);
  const std::string rule(33, '=');
  EXPECT_NE(r.out.find("\n" + rule + "\nNow the local invariant has complexity: \n\n"
                       " In step 1:1; In step 2:1; In step 3:1; In step 4:1; In step 5:1; In step 6:1; In step 7:1;"
                       " In step 8:1; In step 9:1; In step 10:1;\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(CountOccurrences(r.out, "Enter the step in which you will use the invariant  0< and <10 : "), 3);
  EXPECT_EQ(CountOccurrences(r.out, "Enter the new complexity  0< and <6 : "), 3);
  EXPECT_NE(r.out.find("\nNow the local invariant  has complexity: \n\n In step 1: 2; In step 2: 3; In step 3: 1;"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("   * 3. Change the complexity local invariant\n     4. Change"), std::string::npos);
}

TEST_F(CodetoolsIsomorphism, TheGeneralInvariantSetsEveryGlobalStep) {
  const ProcessResult r = Run("6\n9\n3\n4\n1\n3\ny\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Now the general invariant  has complexity: 1\n\n\n\n"), std::string::npos);
  EXPECT_NE(r.out.find("   3 6. General invariant\n"), std::string::npos);
  EXPECT_NE(r.out.find("Now the global invariant  has complexity: \n\n"
                       " In step 1:3; In step 2:3; In step 3:3; In step 4:3; In step 5:3;\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("   * 4. Change the complexity global invariant\n"), std::string::npos);
}

TEST_F(CodetoolsIsomorphism, InvariantSettingsKeepTheClassesAndGroupOrders) {
  const ProcessResult plain = Run("1\n\n");
  const std::string plain_out = Output();
  std::filesystem::remove(dir_ / "codes.txt_m");
  std::filesystem::remove(dir_ / "conf1.TTT");
  // Tuple invariants of complexity 3 everywhere and a local invariant at step 1.
  const ProcessResult tuned = Run("6\n3\n3\n1\n4\ny\n1\n\n");
  EXPECT_EQ(tuned.status, 0);
  const std::string tuned_out = Output();
  for (const std::string order : {"\nAUT: 168 dd -4\n", "\nAUT: 2160 dd -4\n"}) {
    EXPECT_NE(plain_out.find(order), std::string::npos);
    EXPECT_NE(tuned_out.find(order), std::string::npos) << tuned_out;
  }
  EXPECT_NE(tuned.out.find("  UUUU 3  1\n"), std::string::npos);
}

// The edges of K4 and of the cube: every vertex has degree 3, so counts alone never tell a
// K4 vertex from a cube vertex at the start; tuples of three points do (the triangles).
std::string K4AndCubeEdges() {
  std::vector<std::pair<int, int>> edges;
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b) edges.emplace_back(a, b);
  for (int a = 0; a < 8; ++a)
    for (int bit = 1; bit < 8; bit <<= 1)
      if ((a ^ bit) > a) edges.emplace_back(4 + a, 4 + (a ^ bit));
  std::string text = "?";
  text += std::to_string(edges.size());
  text += " 12 2 k4cube\n";
  for (const auto& [a, b] : edges) {
    std::string row(12, '0');
    row[a] = row[b] = '1';
    text += row + "\n";
  }
  return text;
}

struct InvariantCase {
  const char* name;
  const char* answers;
  const char* statistics;
};

TEST_F(CodetoolsIsomorphism, InvariantDialogsChangeTheSearch) {
  WriteFile(dir_ / "codes.txt", K4AndCubeEdges());
  for (const InvariantCase c : {InvariantCase{"counts only", "", "  Bed L 1 MAX L 7\n"},
                                InvariantCase{"general invariant 3", "6\n3\n", "  Bed L 0 MAX L 7\n"},
                                InvariantCase{"global invariant 3 at step 1", "4\n1\n3\ny\n", "  Bed L 0 MAX L 7\n"},
                                InvariantCase{"local invariant 3 at step 1", "3\n1\n3\ny\n", "  Bed L 0 MAX L 7\n"}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_ / "codes.txt_m");
    std::filesystem::remove(dir_ / "conf1.TTT");
    const ProcessResult r = Run(std::string(c.answers) + "2\n\n");
    EXPECT_EQ(r.status, 0);
    const std::string out = Output();
    EXPECT_NE(out.find("\nAUT: 1152\n"), std::string::npos) << out;
    EXPECT_NE(out.find(c.statistics), std::string::npos) << out;
  }
}

TEST_F(CodetoolsIsomorphism, FixedCoordinatesAreListedAndForceRealAutomorphisms) {
  // 3 and 5 singly, then the set {7, 8}; 4 leaves the dialog.
  const ProcessResult r = Run("10\n1\n2\n3\n5\n2\n2\n7\n8\n4\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Now the folowing coordinates are fixed: \n\nNo fixed coordinates\n\n"), std::string::npos);
  EXPECT_NE(r.out.find("Now the folowing coordinates are fixed: \n\n[3,][5,][7,8,]\n\n"
                       "        1. Enter  coordinates (for stabilaizer of coordinates)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Enter the number of coordinates:enter   coordinate 1  enter   coordinate 2  "), std::string::npos);
  EXPECT_NE(r.out.find(" Yes 9. Real_automorphisms\n 4  10. Fixed coordinates\n"), std::string::npos) << r.out;
}

TEST_F(CodetoolsIsomorphism, AFixedCoordinateGivesTheStabiliserInTheRun) {
  WriteFile(dir_ / "codes.txt", TextbookCodeNamed("hamming_7_4_3").record);
  const ProcessResult r = Run("10\n1\n1\n1\n4\n1\n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(Output().find("\nAUT: 24 dd -4\n"), std::string::npos) << Output();
  EXPECT_NE(Output().find(" Fixed coordinates \n[1,]\n"), std::string::npos);
}

TEST_F(CodetoolsIsomorphism, TheFixedCoordinatesDialogRefusesWhatCannotWork) {
  // A coordinate beyond every code is asked again; more coordinates than the list holds
  // are refused at once.
  const ProcessResult r = Run("10\n1\n1\n5000\n0\n6\n1\n2000\n4\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(CountOccurrences(r.out, "\nA coordinate lies in 1..1199\n"), 2);
  EXPECT_NE(r.out.find("\nAt most 1200 coordinates can be fixed\n"), std::string::npos);
  EXPECT_NE(r.out.find("[6,]\n"), std::string::npos);
  EXPECT_NE(r.out.find(" 1  10. Fixed coordinates\n"), std::string::npos) << r.out;
}

TEST_F(CodetoolsIsomorphism, AFixedCoordinateBeyondACodeLeavesItUnclassified) {
  const ProcessResult r = Run("10\n1\n1\n9\n4\n1\n\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Runtime error 201: Classification settings do not fit a record\n  at 3 records not classified\n");
  EXPECT_NE(r.out.find("\nRecord 1 is not classified: the fixed coordinate 9 lies outside its 7 columns\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nRecord 3 is not classified: the fixed coordinate 9 lies outside its 6 columns\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("  UUUU "), std::string::npos);
  EXPECT_EQ(Output().find("AUT: "), std::string::npos);
  EXPECT_NE(Output().find("\nDIFFERENT STRUCTURES :0   ALL CODES: 0\n"), std::string::npos);
}

TEST_F(CodetoolsIsomorphism, TheOrbitDialogRefusesWhatCannotWorkAndChangesTheSearch) {
  // 0 and 0, then -2 and 1, then 1300 and 1 are refused; "x" is read again silently; 2 and 0
  // are accepted.
  const ProcessResult r = Run("5\n0\n0\n-2\n1\n1300\n1\nx\n2\n0\ny\n1\n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(CountOccurrences(r.out, "\nThe length of the orbits must be 1 or more, the number of orbits 0 or more, "
                                    "and their product at most 1200\n"),
            3);
  EXPECT_NE(r.out.find("Now  situation is: \n\n the length of orbits is 2 number of orbits 0\nAre you agree y/n :\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("   * 5. Automorphisms with f. ord.\n"), std::string::npos);
  // The run takes the Hamming code's columns in blocks of two: no longer the full group.
  const std::string out = Output();
  EXPECT_EQ(out.find("\nAUT: 168 dd -4\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nAUT: 12 dd -4\n"), std::string::npos) << out;
  EXPECT_NE(r.out.find(" Yes 9. Real_automorphisms\n"), std::string::npos);
}

TEST_F(CodetoolsIsomorphism, OrbitsWiderThanACodeLeaveItUnclassified) {
  // The two binary codes have 7 columns; the hexacode's structure has 6 (q - 1) = 18.
  const ProcessResult r = Run("5\n4\n2\ny\n1\n\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Runtime error 201: Classification settings do not fit a record\n  at 2 records not classified\n");
  for (const char* i : {"1", "2"})
    EXPECT_NE(r.out.find(std::string("\nRecord ") + i +
                         " is not classified: orbits of length 4 and number 2 do not fit its 7 columns\n"),
              std::string::npos)
        << r.out;
  EXPECT_NE(r.out.find("  UUUU 3  0\n"), std::string::npos) << r.out;
  EXPECT_EQ(CountOccurrences(Output(), "\nAUT: "), 1);
}

struct NonNumeric {
  const char* name;
  const char* answers;
};

TEST_F(CodetoolsIsomorphism, ANonNumericAnswerEndsTheProcessWithTheReport) {
  for (const NonNumeric c : {NonNumeric{"local step", "3\nabc\n"}, NonNumeric{"local complexity", "3\n1\n2x\n"},
                             NonNumeric{"global step", "4\n?\n"}, NonNumeric{"general", "6\nthree\n"},
                             NonNumeric{"fixed choice", "10\none\n"}, NonNumeric{"fixed count", "10\n1\nn\n"},
                             NonNumeric{"fixed coordinate", "10\n1\n1\n1.5\n"}}) {
    SCOPED_TRACE(c.name);
    const ProcessResult r = RunDeliverable("codetools", dir_.path(), std::string("3\n") + c.answers, kTimeoutSeconds);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Runtime error 106: Invalid numeric format\n"), std::string::npos) << r.err;
  }
}

// Every record a classification writes is the record as read, in the characters the readers
// take ('0' + v, so ':' to '?' for the entries 10 to 15 of GF(11), GF(13) and GF(16)): read
// back by the test and by a second classification of the output, it gives the code written.
TEST_F(CodetoolsIsomorphism, ClassifiedRecordsReadBackAsWrittenOverTheLargerFields) {
  const std::vector<std::string> records = {
      "?2 5 9 nine\n10823\n01458\n",
      "?2 5 11 eleven\n1:123\n01:56\n",
      "?2 6 13 thirteen\n10;<23\n01:5<6\n",
      "?2 5 16 a\n10123\n?1456\n",
      "?2 6 16 b\n1=>?:0\n01;<9?\n",
  };
  std::string input;
  for (const std::string& record : records) input += record;
  WriteFile(dir_ / "codes.txt", input);
  // Classification of the input, then of its own output (Enter after the time line).
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    std::filesystem::remove(dir_ / "codes.txt_m");
    const ProcessResult r = Run("1\n\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string out = Output();
    const std::vector<oracle::Record> written = oracle::ParseRecords(out);
    ASSERT_EQ(written.size(), records.size()) << out;
    for (std::size_t i = 0; i < records.size(); ++i) {
      const oracle::Record expected = oracle::ParseRecords(records[i]).at(0);
      EXPECT_EQ(written[i].code.q, expected.code.q) << i;
      EXPECT_EQ(written[i].code.n, expected.code.n) << i;
      EXPECT_EQ(written[i].code.rows, expected.code.rows) << i << "\n" << out;
    }
    EXPECT_NE(out.find(" a\n10123\n?1456\n$"), std::string::npos) << out;
    WriteFile(dir_ / "codes.txt", out);
  }
}

// n! in decimal, computed apart from the program.
std::string FactorialText(unsigned n) {
  mpz_class f;
  mpz_fac_ui(f.get_mpz_t(), n);
  return f.get_str();
}

// The all-ones [n,1] code over GF(2) (or the 1 x n matrix of ones): with real automorphisms
// its group is the symmetric group, of order n!.
std::string AllOnes(int n, const char* name) {
  return "?1 " + std::to_string(n) + " 2 " + name + "\n" + std::string(static_cast<std::size_t>(n), '1') + "\n";
}

// Group orders beyond 128 bits are written exactly: 34! is the first factorial of 2^127 or
// more, 178! the last below 2^1079, where the long integers end. The run goes on to the
// records after them and the summary. Codes (entry 1) and 0/1 matrices (entry 2) alike.
TEST_F(CodetoolsIsomorphism, GroupOrdersBeyond128BitsAreWrittenExactly) {
  const std::vector<int> lengths = {34, 35, 100, 178};
  struct Case {
    const char* entry;
    std::string first, last;  // records before and after the all-ones records
    const char* after_order;  // what follows the order on its line
    const char* last_order;   // the order line of the last record
    int classes;
  };
  const std::vector<Case> cases = {
      {"1", TextbookCodeNamed("hamming_7_4_3").record, TextbookCodeNamed("hexacode_6_3_4").record, " dd -",
       "\nAUT: 2160 dd -4\n", 6},
      {"2", "", "?3 3 2 m\n110\n001\n111\n", "\n", "\nAUT: 2\n", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    std::string input = c.first;
    for (int n : lengths) input += AllOnes(n, "ones");
    input += c.last;
    WriteFile(dir_ / "codes.txt", input);
    std::filesystem::remove(dir_ / "codes.txt_m");
    // Real automorphisms on, the classification, Enter after the time line, real automorphisms off.
    const ProcessResult r = Run(std::string("9\n") + c.entry + "\n\n9\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string out = Output();
    for (int n : lengths)
      EXPECT_NE(out.find("\nAUT: " + FactorialText(static_cast<unsigned>(n)) + c.after_order), std::string::npos)
          << n << "\n" << out;
    EXPECT_NE(out.find(c.last_order), std::string::npos) << out;
    const std::string summary = "\nDIFFERENT STRUCTURES :" + std::to_string(c.classes) +
                                "   ALL CODES: " + std::to_string(c.classes) + "\n";
    EXPECT_NE(out.find(summary), std::string::npos) << out;
  }
}

// An order of 2^1079 or more (179!) is beyond the long integers: the record is named as not
// classified, the records after it are classified and the summary is written, and the run
// ends with the run-time error report.
TEST_F(CodetoolsIsomorphism, AnOrderBeyondTheLongIntegersLeavesItsRecordUnclassified) {
  WriteFile(dir_ / "codes.txt", TextbookCodeNamed("hamming_7_4_3").record + AllOnes(179, "ones") +
                                    TextbookCodeNamed("hexacode_6_3_4").record);
  const ProcessResult r = Run("9\n1\n\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Runtime error 215: Automorphism group order beyond 1079 bits\n  at 1 record not classified\n");
  const std::string named = "\nRecord 2 is not classified: its automorphism group order is 2^1079 or more\n";
  EXPECT_NE(r.out.find(named), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  UUUU 3  1\n"), std::string::npos) << r.out;
  const std::string out = Output();
  EXPECT_NE(out.find(named), std::string::npos) << out;
  EXPECT_EQ(out.find("ones"), std::string::npos) << out;
  EXPECT_NE(out.find("\nAUT: 2160 dd -4\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nDIFFERENT STRUCTURES :2   ALL CODES: 2\n"), std::string::npos) << out;
  EXPECT_NE(ReadFile(dir_ / "ADD_INF.TTT").find("DIFFERENT STRUCTURES :2   ALL CODES: 2\n"), std::string::npos);
}

// Records that cannot be classified, each before a code that can: the record is named as
// not classified on the console and in the output, the code after it is classified, the
// summary is written, and the run ends with the run-time error report.
TEST_F(CodetoolsIsomorphism, ARecordThatCannotBeClassifiedIsNamedAndTheRunGoesOn) {
  struct Case {
    const char* name;
    std::string record;
    std::string answers;  // settings before the classification
    std::string why;
    std::string report;
  };
  const std::vector<Case> cases = {
      {"no columns", "?1 0 2 empty\n\n", "", "a code without columns", "Runtime error 201: Record without columns"},
      {"three rows of no length", "?3 0 5 empty\n\n\n\n", "", "a code without columns",
       "Runtime error 201: Record without columns"},
      // The all-ones [200,1] code over GF(4), its columns unfolded (real automorphisms) with the
      // general invariant 4: 2 * 200 * 3 + 2 structure columns.
      {"too long", "?1 200 4 ones\n" + std::string(200, '1') + "\n", "6\n4\n9\n",
       "its incidence structure needs 1202 columns for n = 200 over GF(4), at most 1200",
       "Runtime error 201: Code too long for its incidence structure"},
      {"too long for a list", "?1 700 3 ones\n" + std::string(700, '1') + "\n", "9\n",
       "its list of vectors needs 1400 columns for n = 700 over GF(3), at most 1200",
       "Runtime error 201: Code too long for a vector list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir_ / "codes.txt", c.record + TextbookCodeNamed("hamming_7_4_3").record);
    std::filesystem::remove(dir_ / "codes.txt_m");
    std::filesystem::remove(dir_ / "conf1.TTT");
    const ProcessResult r = Run(c.answers + "1\n\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.report + "\n  at 1 record not classified\n");
    const std::string named = "\nRecord 1 is not classified: " + c.why + "\n";
    EXPECT_NE(r.out.find(named), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  UUUU 2  0\n"), std::string::npos) << r.out;
    const std::string out = Output();
    EXPECT_NE(out.find(named), std::string::npos) << out;
    EXPECT_NE(out.find("\nAUT: 168 dd -4\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nDIFFERENT STRUCTURES :1   ALL CODES: 1\n"), std::string::npos) << out;
    EXPECT_NE(ReadFile(dir_ / "ADD_INF.TTT").find("DIFFERENT STRUCTURES :1   ALL CODES: 1\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace morvane::test
