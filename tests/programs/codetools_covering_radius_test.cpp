// The covering-radius tools of codetools as a process: leader spectra of textbook codes,
// the written records and summary, codes with dependent or no nonzero rows, refused records,
// mode 3 with its bound, and a bound that is not a number.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "programs/console_capture.hpp"
#include "programs/tool_records.hpp"
#include "support/test_support.hpp"

namespace morvane::test {
namespace {

constexpr int kTimeoutSeconds = 30;
const std::string kTimeLine = "\nComputational time is T\n";

std::string LeaderLine(int radius, const std::vector<long long>& leaders) {
  std::string line = "The covering radius is:" + std::to_string(radius) + "Spectrum of the liders is:";
  for (std::size_t w = 0; w < leaders.size(); ++w) {
    const std::string count = std::to_string(leaders[w]);
    line.append(10 - count.size(), ' ').append(count).append("<-").append(std::to_string(w));
  }
  return line;
}

int CountLines(const std::string& text, const std::string& line) {
  int count = 0;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    if (text.compare(start, end - start, line) == 0) ++count;
    start = end + 1;
  }
  return count;
}

class CoveringRadiusTool : public ::testing::Test {
 protected:
  CoveringRadiusTool() {
    CopyBitCountTable(dir_.path());
    WriteFile(dir_ / "conf0.TTT", "codes.txt\nignored.txt\n?\n");
  }
  // Main menu 4, the entry, the lines the run reads (the bound of mode 3, Enter after a
  // reader's message), Enter after the time line, back and exit.
  ProcessResult Run(const std::string& codes, int entry, const std::string& lines = "") {
    WriteFile(dir_ / "codes.txt", codes);
    std::filesystem::remove(dir_ / "codes.txt_m");
    const std::string input = "4\n" + std::to_string(entry) + "\n" + lines + "\n7\n11\n";
    return RunDeliverable("codetools", dir_.path(), input, kTimeoutSeconds);
  }
  std::string Output() { return ReadFile(dir_ / "codes.txt_m"); }
  TempDir dir_;
};

TEST_F(CoveringRadiusTool, TextbookCodesGetTheirRadiusAndLeaderSpectrum) {
  struct Case {
    const char* name;
    int radius;
    std::vector<long long> leaders;
  };
  const std::vector<Case> cases = {{"hamming_7_4_3", 1, {1, 7}},
                                   {"golay_24_12_8", 4, {1, 24, 276, 2024, 1771}},
                                   {"ternary_golay_12_6_6", 3, {1, 24, 264, 440}},
                                   {"hexacode_6_3_4", 2, {1, 18, 45}}};
  std::string codes = "some text before the first record\n";
  for (const Case& c : cases) codes += TextbookCodeNamed(c.name).record;
  const ProcessResult r = Run(codes, 1);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  const std::string out = Output();
  const auto records = oracle::ParseRecords(out);
  ASSERT_EQ(records.size(), cases.size());
  std::string summary = "\nDIFFERENT STRUCTURES :4   ALL CODES: 4\n\n";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const TextbookCode& t = TextbookCodeNamed(cases[i].name);
    const oracle::Record& rec = records[i];
    EXPECT_EQ(rec.comment, " " + t.name);  // the record's own text after the written blank
    EXPECT_EQ(static_cast<int>(rec.code.rows.size()), t.k);
    EXPECT_TRUE(oracle::IdentityInFront(rec.code));
    // The written rows are the code with its columns permuted: the same weights.
    EXPECT_EQ(oracle::SpanDistribution(rec.code), oracle::SpanDistribution(oracle::FromTextbook(t)));
    EXPECT_EQ(rec.result, LeaderLine(cases[i].radius, cases[i].leaders));
    summary += "    " + std::to_string(i + 1) + " 1 " + rec.result + "\n";
  }
  EXPECT_EQ(out.substr(0, 4), "ok\n\n");
  EXPECT_EQ(out.substr(out.size() - summary.size()), summary);
  EXPECT_EQ(ReadFile(dir_ / "ADD_INF.TTT"), summary);

  // Console: per record its number, the counter line 0 at the first step, q per coset.
  const std::string console = MaskTimeLines(r.out);
  EXPECT_NE(console.find("1\ncode number:1\n0\n2\n2\n"), std::string::npos);
  EXPECT_NE(console.find("\n4\ncode number:4\n0\n4\n4\n"), std::string::npos);
  // Lines "3": the record number and one per coset after the start coset; likewise "4".
  EXPECT_EQ(CountLines(console, "3"), 729);
  EXPECT_EQ(CountLines(console, "4"), 64);
  EXPECT_NE(console.find("\n4\n" + kTimeLine), std::string::npos);
  EXPECT_NE(console.find(kTimeLine + "\n" + std::string(65, '=')), std::string::npos);  // the wait, then the menu
}

TEST_F(CoveringRadiusTool, WritesTheRepetitionCodeAndCodesWithoutCosetsExactly) {
  const std::string codes = "?1 3 2 rep\n111\n?2 2 3 full\n10\n01\n";
  const ProcessResult r = Run(codes, 1);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string rep = "The covering radius is:1Spectrum of the liders is:         1<-0         3<-1";
  const std::string full = "The covering radius is:0Spectrum of the liders is:         1<-0";
  EXPECT_EQ(Output(), "ok\n\n?1 3 2  rep\n111\n" + rep + "\n\n?2 2 3  full\n10\n01\n" + full +
                          "\n\nDIFFERENT STRUCTURES :2   ALL CODES: 2\n\n    1 1 " + rep + "\n    2 1 " + full + "\n");
  // k = n: one coset and no walk step, so no counter line.
  EXPECT_NE(r.out.find("2\ncode number:2\n\nComputational time is "), std::string::npos);
}

TEST_F(CoveringRadiusTool, DependentRowsAreReducedToABasisFirst) {
  // The Hamming code with a repeated row, a sum of two rows and a zero row: a basis of 4 rows.
  const std::string codes =
      "?7 7 2 dependent\n1000110\n0100101\n1100011\n0010011\n1000110\n0000000\n0001111\n"
      "?2 5 3 no nonzero row\n00000\n0\n?0 3 2 no row\n";
  const ProcessResult r = Run(codes, 1);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto records = oracle::ParseRecords(Output());
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].code.rows.size(), 4u);
  EXPECT_EQ(oracle::SpanDistribution(records[0].code),
            oracle::SpanDistribution(oracle::FromTextbook(TextbookCodeNamed("hamming_7_4_3"))));
  EXPECT_EQ(records[0].result, LeaderLine(1, {1, 7}));
  // The zero code: every one of the 3^5 vectors is its own coset.
  EXPECT_EQ(records[1].code.rows.size(), 0u);
  EXPECT_EQ(records[1].result, LeaderLine(5, {1, 10, 40, 80, 80, 32}));
  EXPECT_EQ(records[2].result, LeaderLine(3, {1, 3, 3, 1}));
}

TEST_F(CoveringRadiusTool, RefusedRecordsEndTheRunWithTheReadersMessage) {
  struct Case {
    const char* name;
    std::string record;
    std::string message;
  };
  for (const Case& c : {Case{"entry above q - 1", "?2 4 2 bad\n1010\n0120\n", "Form of matrices are wrong\n"},
                        Case{"entry below '0'", "?1 4 3 bad\n1-10\n", "Form of matrices are wrong\n"},
                        Case{"field size 6", "?1 4 6 bad\n1110\n", "Parameters in infile are wrong\n"},
                        Case{"length above 1200", "?1 1201 2 bad\n1\n", "Parameters in infile are wrong\n"},
                        Case{"negative length", "?1 -3 2 bad\n1\n", "Parameters in infile are wrong\n"}}) {
    SCOPED_TRACE(c.name);
    const ProcessResult r = Run("?1 3 2 rep\n111\n" + c.record + "?1 3 2 rep\n111\n", 1, "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.message + "Prsee enter and see infile\n"), std::string::npos);
    const std::string out = Output();
    EXPECT_EQ(oracle::ParseRecords(out).size(), 1u);  // the first record only, and no summary
    EXPECT_EQ(out.find("DIFFERENT STRUCTURES"), std::string::npos);
  }
}

// A header with k < 0 describes no code: it is refused as the classification refuses it,
// with the run-time error report, and no coset is walked (q^n of them for n = 163).
TEST_F(CoveringRadiusTool, ANegativeNumberOfRowsIsRefusedWithoutAWalk) {
  struct Case {
    const char* header;
    const char* where;
  };
  for (const Case& c : {Case{"?-2147483648 163 3\n", "code record: k = -2147483648, n = 163"},
                        Case{"?-1 7 2 minus one\n1101000\n", "code record: k = -1, n = 7"}}) {
    SCOPED_TRACE(c.header);
    for (int entry : {1, 2}) {
      const ProcessResult r = Run("?1 3 2 rep\n111\n" + std::string(c.header) + "?1 3 2 rep\n111\n", entry,
                                  entry == 2 ? "5\n" : "");
      ASSERT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(r.err, "Runtime error 217: Error in input file\n  at " + std::string(c.where) + "\n");
      EXPECT_LT(r.out.size(), 20000u);
      EXPECT_EQ(Output().find("DIFFERENT STRUCTURES"), std::string::npos);
    }
  }
}

TEST_F(CoveringRadiusTool, Mode3KeepsOnlyCodesWithinTheBound) {
  const std::string codes = TextbookCodeNamed("hamming_7_4_3").record + TextbookCodeNamed("ternary_golay_12_6_6").record +
                            "?2 2 2 full\n10\n01\n" + TextbookCodeNamed("hexacode_6_3_4").record;
  ProcessResult r = Run(codes, 2, "2\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("               Choose:Enter the covering radius :1\ncode number:1\n"), std::string::npos);
  auto records = oracle::ParseRecords(Output());
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].result, LeaderLine(1, {1, 7}));
  EXPECT_EQ(records[1].result, LeaderLine(0, {1}));
  EXPECT_EQ(records[2].result, LeaderLine(2, {1, 18, 45}));
  // The ternary Golay code is rejected at a coset of leader weight 3.
  EXPECT_EQ(CountOccurrences(r.out, "ZZZ"), 1);
  EXPECT_NE(r.out.find("  3\n3\ncode number:3\n"), std::string::npos);
  EXPECT_NE(Output().find("\nDIFFERENT STRUCTURES :3   ALL CODES: 3\n"), std::string::npos);

  // r = 0 keeps only the code without cosets.
  r = Run(codes, 2, "0\n");
  ASSERT_EQ(r.status, 0) << r.err;
  records = oracle::ParseRecords(Output());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].comment, " full");
  EXPECT_EQ(CountOccurrences(r.out, "ZZZ"), 3);
}

TEST_F(CoveringRadiusTool, ABoundThatIsNotANumberEndsTheProcessAfterTheRun) {
  const std::string codes = "?1 3 2 rep\n111\n?2 2 2 full\n10\n01\n";
  const ProcessResult r = Run(codes, 2, "two\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("106"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Invalid numeric format"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("Computational time is"), std::string::npos);
  // The run went through with the bound 0: the code without cosets is kept, the summary
  // written.
  const auto records = oracle::ParseRecords(Output());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].comment, " full");
  EXPECT_NE(Output().find("\nDIFFERENT STRUCTURES :1   ALL CODES: 1\n"), std::string::npos);
}

TEST_F(CoveringRadiusTool, EndOfInputAtTheBoundEndsWithStatus1) {
  WriteFile(dir_ / "codes.txt", "?1 3 2 rep\n111\n");
  const ProcessResult r = RunDeliverable("codetools", dir_.path(), "4\n2\n", kTimeoutSeconds);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("End of standard input"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.substr(r.out.size() - 27), "Enter the covering radius :");
}

}  // namespace
}  // namespace morvane::test
