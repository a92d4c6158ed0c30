// The dimension-extension programs' menu, option dialogs, run header and start-matrix
// records as processes; the previous run's codes carried into the next run; input files
// that are damaged or shorter than counted; and the end of standard input at every prompt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace morvane::test {
namespace {

constexpr int kTimeoutSeconds = 30;
const std::string kSimplex = "?3 7 2 simplex 1\n1000111\n0101011\n0011101\n";

std::string Menu(int q, int count, const std::string& marks2 = "   ", const std::string& marks3 = "   ",
                 const std::string& dd = "2", const std::string& so = " n ") {
  const std::string title = q == 2 ? "Linear [n,k,d] Codes over GF(2);  n<180  k<21\n"
                            : q == 5 ? "Linear [n,k,d] Codes over GF(5);  n<60  k<11\n"
                                     : "Linear [n,k,d] Codes over GF(" + std::to_string(q) + ");  n<120  k<16\n";
  std::string m = "\n      Morvane  ver 0.1  {Dimension}  \n\n" + title + "-------\nExtension:\n(" +
                  std::to_string(count) + ")[7,3,2] to [8,4,2]\n   1. Start\n" + marks2 +
                  "2. Restrictions on weights\n" + marks3 + "3. Column multiplicity  restrictions\n" +
                  "   4. Change inp --> outp\n " + dd + " 5. Dual distance\n   6. Show input \n   7. Show output \n";
  if (q == 2)
    m += so + "8. Self-orthogonal \n   9. Start with all even weights: 2  to 8\n"
              "   10. Restrictions on even weights\n   11. Help\n   12. About Morvane\n   13. Exit\n";
  else
    m += "   8. Help\n   9. About Morvane\n   10. Exit\n";
  return m + "\n Choose:";
}

class DimensionMenu : public ::testing::Test {
 protected:
  DimensionMenu() { CopyBitCountTable(dir_.path()); }
  ProcessResult Run(int q, const std::string& input) {
    return RunDeliverable("dimext" + std::to_string(q), dir_.path(), input, kTimeoutSeconds);
  }
  TempDir dir_;
};

TEST_F(DimensionMenu, EveryBuildShowsItsMenuAndExits) {
  for (int q : {2, 3, 4, 5}) {
    SCOPED_TRACE(q);
    const ProcessResult r = Run(q, q == 2 ? "0\n14\n-1\n13\n" : "0\n11\n10\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string start = "There is no file with name:7_3_2." + std::to_string(q) + "\n\n";
    const std::string menu = Menu(q, 0);
    std::string expect = start;
    for (int i = 0; i < (q == 2 ? 4 : 3); ++i) expect += menu;
    EXPECT_EQ(r.out, expect);
  }
}

TEST_F(DimensionMenu, MarksShowTheSettingsUsed) {
  WriteFile(dir_ / "7_3_2.2", kSimplex + kSimplex);
  // Weights all yes, caps 8 8 8, dual distance 3, self-orthogonal on.
  const ProcessResult r = Run(2, "2\ny\ny\ny\ny\ny\ny\ny\n3\n8\n8\n8\n5\n3\n8\n13\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(r.out.size() - Menu(2, 2, " * ", " * ", "3", " y ").size()),
            Menu(2, 2, " * ", " * ", "3", " y "));
  EXPECT_NE(r.out.find("Press \"y\" if the following weights are possible for the output codes:\n2 -y\n3 -y\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("  Maximal number for proportional coordinates in the output codes is:\n"
                       "Till dimension 2--Till dimension 3--Till dimension 4--"),
            std::string::npos);
}

TEST_F(DimensionMenu, ParameterDialogRefusesWrongParameters) {
  WriteFile(dir_ / "7_3_2.2", kSimplex);
  const ProcessResult r = Run(2, "4\n9 3 2\n7 0 0\nx\n7 3\n2\n8 3 2\n8 5 2\n180 4 2\n8 4 2\n13\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\nInput codes n, k, d: There is no file with name:9_3_2.2\nInput codes n, k, d: "
                       "n<180or wrong k\n\nInput codes n, k, d: \nInput codes n, k, d: \nOutput codes n, k, d: "
                       "n<k  or n<d\n\nOutput codes n, k, d: n<k  or n<d\nn<180or wrong k\n\n"
                       "Output codes n, k, d: n<180or wrong k\n\nOutput codes n, k, d: "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("(1)[7,3,2] to [8,4,2]"), std::string::npos);
}

TEST_F(DimensionMenu, RunHeaderAndStartMatrixRecord) {
  std::string five;
  for (int i = 0; i < 5; ++i) five += kSimplex;
  WriteFile(dir_ / "7_3_2.2", five);
  const ProcessResult r = Run(2, "1\nn\n13\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string result = ReadFile(dir_ / "8_4_2.2");
  const std::string header =
      "\nExtension:\n[7,3,2] to [8,4,2]\nNumber of the matrices for extension:5\n\nWeights:\n2 3 4 5 6 7 8 \n"
      "Maximal number for proportional coordinatesTill dimension 1--8;\nTill dimension 2--8;\n"
      "Till dimension 3--8;\nTill dimension 4--8;\n\n The minimum distace of the dual codes is:\n2\n" +
      std::string(44, '=') + "\n";
  EXPECT_EQ(result.substr(0, header.size()), header);
  const std::string start = "\nStart matrix\n1 4 8 1\n11101000\n11010100\n10110010\n00000001\n?4 8 2    1_4 1\n";
  EXPECT_EQ(result.substr(header.size(), start.size()), start);
  EXPECT_NE(result.find("\nStart matrix\n1 4 8 5\n"), std::string::npos);
  // Every input code shows three progress lines; the same classes are found once.
  EXPECT_NE(r.out.find("\n5- 1   0-s  1 \n5- 1   0-s  0  1 \n5- 1   0-s  0  0  1 \n5- 2   3-s  1 "),
            std::string::npos);
  EXPECT_NE(result.find("DIFFERENT ENUMERATORS :3   ALL CODES: 3\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nFINISH\n"), std::string::npos);
  // Working files: partial solutions and candidates are gone; level and store files stay.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "b.res"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "1sol1_4.PAP"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "4b"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "oneff.\xD2\xD2\xD2"));
}

TEST_F(DimensionMenu, PreviousCodesAreCarriedIntoTheNextRunOnce) {
  WriteFile(dir_ / "7_3_2.2", kSimplex);
  WriteFile(dir_ / "7_3_3.2", "");  // no input codes: only the carried codes are filtered
  const std::string twice = "1\nn\n1\nn\n4\n7 3 3\n8 4 2\n1\nn\n1\ny\ny\n13\n";
  const ProcessResult r = Run(2, twice);
  ASSERT_EQ(r.status, 0) << r.err;
  // After the last run (old results deleted, no input codes) the file holds no code.
  const std::string result = ReadFile(dir_ / "8_4_2.2");
  EXPECT_EQ(result.find('?'), std::string::npos);
  EXPECT_NE(result.find("DIFFERENT ENUMERATORS :0   ALL CODES: 0\n"), std::string::npos);
  // The two runs before kept the three classes.
  std::size_t pos = 0;
  int blocks = 0;
  while ((pos = r.out.find("FINISH", pos)) != std::string::npos) {
    ++blocks;
    ++pos;
  }
  EXPECT_EQ(blocks, 4);
}

TEST_F(DimensionMenu, CarriedCodesSurviveRunsWithAndWithoutInput) {
  WriteFile(dir_ / "7_3_2.2", kSimplex);
  WriteFile(dir_ / "7_3_3.2", "");
  for (const std::string& run : {std::string("1\nn\n"), std::string("1\nn\n"), std::string("4\n7 3 3\n8 4 2\n1\nn\n")}) {
    const ProcessResult r = Run(2, run + "13\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string result = ReadFile(dir_ / "8_4_2.2");
    EXPECT_NE(result.find("DIFFERENT ENUMERATORS :3   ALL CODES: 3\n"), std::string::npos) << result;
    int records = 0;
    for (char c : result) records += c == '?';
    EXPECT_EQ(records, 3);
  }
}

TEST_F(DimensionMenu, DamagedOrShortInputFiles) {
  // An entry that is no field element ends the run with the error report.
  WriteFile(dir_ / "7_3_2.3", "?3 7 3 bad\n1000111\n0101011\n001110x\n");
  ProcessResult r = Run(3, "1\nn\n10\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err, "");
  // A '?' outside a record header is counted, and opens a record that the file cuts short.
  WriteFile(dir_ / "7_3_2.2", kSimplex + "end ?\n");
  r = Run(2, "1\nn\n13\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("(2)[7,3,2] to [8,4,2]"), std::string::npos);
  EXPECT_EQ(r.err, "Runtime error 217: Error in input file\n  at 7_3_2.2, record 2 cut short: row 1 missing\n");
}

// The last record cut short at a line end (a row missing) is refused as a short row line is:
// the run-time error report naming the damaged record, status 1.
TEST_F(DimensionMenu, LastRecordCutShortIsRefusedAsAShortRow) {
  const std::string second = "?3 7 2 second 2\n1000111\n0101011\n";
  const struct {
    std::string tail;  // the end of the second record
    std::string where;
  } cases[] = {
      {"", "7_3_2.2, record 2 cut short: row 3 missing"},
      {"0011\n", "7_3_2.2, record 2, row 3, column 5: the row ends before its 7 entries"},
      {"0011x01\n", "7_3_2.2, record 2, row 3, column 5: character 'x' is not a digit 0..1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    WriteFile(dir_ / "7_3_2.2", kSimplex + second + c.tail);
    const ProcessResult r = Run(2, "1\ny\ny\n13\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Runtime error 217: Error in input file\n  at " + c.where + "\n");
    EXPECT_EQ(r.out.find("FINISH"), std::string::npos);
  }
}

// A damaged record of the previous result file is refused before anything is carried: the
// result file stays as it was and no code that never existed is written.
TEST_F(DimensionMenu, CarriedRecordWithAnEntryOutsideTheFieldIsRefused) {
  WriteFile(dir_ / "7_3_2.2", kSimplex);
  ASSERT_EQ(Run(2, "1\nn\n13\n").status, 0);
  std::string damaged = ReadFile(dir_ / "8_4_2.2");
  // The second row of the second code record loses its last digit to ':'.
  const std::size_t second = damaged.find("\n?", damaged.find("\n?") + 1);
  ASSERT_NE(second, std::string::npos);
  const std::size_t row_end = damaged.find('\n', damaged.find('\n', damaged.find('\n', second + 1) + 1) + 1);
  damaged[row_end - 1] = ':';
  WriteFile(dir_ / "8_4_2.2", damaged);
  const ProcessResult r = Run(2, "1\nn\n13\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Runtime error 217: Error in input file\n  at 8_4_2.2, record 2, row 2, column 8: character ':' "
                   "is not a digit 0..1\n");
  EXPECT_EQ(ReadFile(dir_ / "8_4_2.2"), damaged);
}

// An output length of at most n leaves no room for the new row: the dialog asks again. An
// input [k,k,1] leaves no column to search: the run ends normally.
TEST_F(DimensionMenu, RunsWithoutColumnsToSearch) {
  WriteFile(dir_ / "7_3_2.2", kSimplex);
  WriteFile(dir_ / "3_3_1.2", "?3 3 2 unit\n100\n010\n001\n");
  const ProcessResult r = Run(2, "4\n7 3 2\n7 4 2\n8 4 2\n4\n3 3 1\n6 4 1\n5\n1\n1\nn\n13\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Output codes n, k, d: The output codes have to be longer: n>7\n\nOutput codes n, k, d: "),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "7_4_2.2"));
  // [3,3,1] to [6,4,1]: two added columns, zero in the new row; the new row is the unit
  // vector of the last column, of weight 1.
  const std::string unit_result = ReadFile(dir_ / "6_4_1.2");
  EXPECT_NE(unit_result.find("Start matrix\n1 4 6 1\n001000\n000100\n000010\n000001\n"), std::string::npos);
  EXPECT_NE(unit_result.find("?4 6 2    1_4 1\n001000\n000100\n000010\n000001\nAUT: "), std::string::npos)
      << unit_result;
}

// Every parameter the dialog accepts can run: an input k that leaves no output dimension
// below kmax, an input length that leaves no longer output below nmax, n' <= n and distances
// below 1 are refused with a message, and the dialog is asked again.
TEST_F(DimensionMenu, ParameterDialogRefusesImpossibleParameters) {
  struct Limits {
    int q, nmax, kmax;
  };
  for (const Limits& b : {Limits{2, 180, 21}, Limits{5, 60, 11}}) {
    SCOPED_TRACE(b.q);
    const std::string q = std::to_string(b.q);
    WriteFile(dir_ / ("7_3_2." + q), kSimplex);
    const std::string top_k = std::to_string(b.kmax - 1);
    const std::string long_n = std::to_string(b.nmax - 1);
    const ProcessResult r = Run(b.q, "4\n" + top_k + " " + top_k + " 1\n" + long_n + " 3 2\n7 3 0\n7 3 -1\n7 3 2\n" +
                                         "7 4 2\n6 4 2\n8 4 0\n8 4 2\n" + (b.q == 2 ? "13\n" : "10\n"));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string range = "n<" + std::to_string(b.nmax) + "or wrong k\n";
    EXPECT_NE(r.out.find("\nInput codes n, k, d: " + range + "\nInput codes n, k, d: The input codes have to be shorter: n<" +
                         long_n + "\n\nInput codes n, k, d: n, k and d have to be positive\n\nInput codes n, k, d: "
                         "n, k and d have to be positive\n\nInput codes n, k, d: \nOutput codes n, k, d: "
                         "The output codes have to be longer: n>7\n\nOutput codes n, k, d: "
                         "The output codes have to be longer: n>7\n\nOutput codes n, k, d: "
                         "n, k and d have to be positive\n\nOutput codes n, k, d: \n      Morvane"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("(1)[7,3,2] to [8,4,2]"), std::string::npos);
    // The largest accepted input dimension reaches the largest output dimension.
    const int k_in = b.kmax - 2;
    std::string unit = "?";
    unit += std::to_string(k_in);
    unit += ' ';
    unit += std::to_string(k_in);
    unit += ' ';
    unit += q;
    unit += " unit\n";
    for (int i = 0; i < k_in; ++i) {
      std::string row(k_in, '0');
      row[i] = '1';
      unit += row + "\n";
    }
    const std::string in = std::to_string(k_in), out = std::to_string(k_in + 1);
    WriteFile(dir_ / (in + "_" + in + "_1." + q), unit);
    const ProcessResult top =
        Run(b.q, "4\n" + in + " " + in + " 1\n" + out + " " + out + " 1\n" + (b.q == 2 ? "13\n" : "10\n"));
    EXPECT_EQ(top.status, 0) << top.err;
    EXPECT_NE(top.out.find("(1)[" + in + "," + in + ",1] to [" + out + "," + out + ",1]"), std::string::npos) << top.out;
  }
}

TEST_F(DimensionMenu, EndOfInputAtEveryPromptEndsWithStatusOne) {
  WriteFile(dir_ / "7_3_2.2", kSimplex);
  const std::vector<std::string> inputs = {"",        "4\n",    "4\n7 3 2\n", "2\n",    "2\ny\n", "3\n",
                                           "3\n4\n", "5\n",    "1\n",        "1\ny\n", "6\n",    "12\n"};
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    const ProcessResult r = Run(2, input);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err, "");
  }
}

}  // namespace
}  // namespace morvane::test
