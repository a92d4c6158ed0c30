// The utility tools of codetools as a process: the basis of a vector list, the systematic
// form, the dual code (against the MacWilliams transform and orthogonality, brute force),
// random codes with the generator's exact sequence, and the refused random-code parameters.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "programs/console_capture.hpp"
#include "programs/tool_records.hpp"
#include "support/test_support.hpp"

namespace morvane::test {
namespace {

constexpr int kTimeoutSeconds = 30;
const char* const kTextbook[] = {"hamming_7_4_3",        "golay_24_12_8",  "ternary_golay_12_6_6",
                                 "hexacode_6_3_4",       "gf5_conic_6_3_4", "gf7_rs_6_3_4",
                                 "ternary_golay_11_6_5", "simplex_15_4_8"};

// The rows that raise the rank, in list order.
std::vector<oracle::Word> BasisRows(int q, const std::vector<oracle::Word>& rows) {
  // Greedy selection: a row joins the basis only if it makes the rank exceed the basis size, so
  // zero rows and rows in the span of earlier ones are dropped. For 1100, 0110, 1010, 0000, 0011
  // over GF(2) the kept rows are 1100, 0110 and 0011, since 1010 is the sum of the first two.
  std::vector<oracle::Word> basis;
  for (const oracle::Word& row : rows) {
    auto trial = basis;
    trial.push_back(row);
    if (oracle::Rank(q, trial) > static_cast<int>(basis.size())) basis = trial;
  }
  return basis;
}

// Each entry is written as one character '0' + e, so entries must be single digits; one line per
// row.
std::string Rows(const std::vector<oracle::Word>& rows) {
  std::string text;
  for (const auto& row : rows) {
    for (int e : row) text += static_cast<char>('0' + e);
    text += "\n";
  }
  return text;
}

class UtilityTools : public ::testing::Test {
 protected:
  // Every test starts from a fresh directory with the bit-count table and a conf0.TTT whose first
  // line names codes.txt.
  UtilityTools() {
    CopyBitCountTable(dir_.path());
    WriteFile(dir_ / "conf0.TTT", "codes.txt\nignored.txt\n?\n");
  }
  // Main menu 2, the entry and the lines it reads, back and exit.
  ProcessResult Run(const std::string& codes, int entry, const std::string& lines = "") {
    WriteFile(dir_ / "codes.txt", codes);
    // Drops the previous run's output so that Output() never reads a file left by an earlier call
    // in the same test.
    std::filesystem::remove(dir_ / "codes.txt_m");
    return RunDeliverable("codetools", dir_.path(), "2\n" + std::to_string(entry) + "\n" + lines + "9\n11\n",
                          kTimeoutSeconds);
  }
  std::string Output() { return ReadFile(dir_ / "codes.txt_m"); }
  TempDir dir_;
};

TEST_F(UtilityTools, FindBasisKeepsTheRowsThatRaiseTheRank) {
  // More vectors than a generator matrix holds: the list reader takes them all.
  const std::uint64_t seed = 4711;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  // 300 rows of length 9 over GF(3), written as one record of its own after the small list.
  const oracle::Code list = oracle::RandomRows(rng, 3, 300, 9);
  const std::string small = "?5 4 2 list\n1100\n0110\n1010\n0000\n0011\n";
  const ProcessResult r = Run(small + oracle::RecordText(list, "many"), 1);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string rank_small = "$ Rank:3$\\\\";
  const auto basis = BasisRows(3, list.rows);
  // The random list spans the whole space, so its basis has the full 9 rows.
  ASSERT_EQ(basis.size(), 9u);
  const std::string rank_many = "$ Rank:9$\\\\";
  // Each list comes back with k replaced by its rank and an extra space before the comment,
  // followed by its rank line. Two different rank lines give two structures in the summary.
  EXPECT_EQ(Output(), "ok\n\n?3 4 2  list\n1100\n0110\n0011\n" + rank_small + "\n\n?9 9 3  many\n" + Rows(basis) +
                          rank_many + "\n\nDIFFERENT STRUCTURES :2   ALL CODES: 2\n\n    1 1 " + rank_small +
                          "\n    2 1 " + rank_many + "\n");
  // The console shows each list's rank after the menu prompt, and this tool prints no computation
  // time.
  EXPECT_NE(r.out.find("               Choose:\n3\n\n9\n\n"), std::string::npos);
  EXPECT_EQ(r.out.find("Computational time is"), std::string::npos);
}

TEST_F(UtilityTools, FindBasisSkipsAListWhoseBasisDoesNotFitAMatrix) {
  // 330 independent vectors: a basis of 330 rows, beyond the 324 rows of a matrix record.
  oracle::Code unit{2, 330, {}};
  // Builds the 330 x 330 identity, whose rows are all independent.
  for (int i = 0; i < 330; ++i) {
    unit.rows.emplace_back(330, 0);
    unit.rows.back()[i] = 1;
  }
  const ProcessResult r = Run(oracle::RecordText(unit, "unit") + "?2 3 2 small\n110\n011\n", 1);
  ASSERT_EQ(r.status, 0) << r.err;
  // The oversized list is reported and skipped, and the tool goes on to the small list, whose rank
  // 2 is printed.
  EXPECT_NE(r.out.find("Choose:\nERROR:THE BASIS HAS MORE THAN 324 ROWS; THE LIST IS SKIPPED\n\n2\n"),
            std::string::npos);
  const auto records = oracle::ParseRecords(Output());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].comment, " small");
}

TEST_F(UtilityTools, SystematicFormHasTheIdentityInFrontAndTheSameWeights) {
  std::string codes;
  for (const char* name : kTextbook) codes += TextbookCodeNamed(name).record;
  // "dependent" repeats its first row and has rank 2. "zero" holds only a zero row and has rank 0.
  codes += "?3 7 2 dependent\n1000110\n1000110\n0100101\n?2 4 3 zero\n0000\n";
  const ProcessResult r = Run(codes, 2);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string out = Output();
  const auto records = oracle::ParseRecords(out);
  ASSERT_EQ(records.size(), std::size(kTextbook) + 2);
  std::string console = "               Choose:";
  for (std::size_t i = 0; i < std::size(kTextbook); ++i) {
    const TextbookCode& t = TextbookCodeNamed(kTextbook[i]);
    SCOPED_TRACE(t.name);
    const oracle::Code code = oracle::FromTextbook(t);
    EXPECT_EQ(records[i].comment, " " + t.name);
    // Every textbook generator has full rank, so the systematic form keeps all k rows.
    EXPECT_EQ(static_cast<int>(records[i].code.rows.size()), t.k);
    EXPECT_TRUE(oracle::IdentityInFront(records[i].code));
    // Same number of codewords of each weight as the input generator spans.
    EXPECT_EQ(oracle::SpanDistribution(records[i].code), oracle::SpanDistribution(code));
    // The console prints each record's rank in turn; the two extra records follow with 2 and 0.
    console.append("\n").append(std::to_string(t.k)).append("\n");
  }
  // Already [I_k | P]: written unchanged.
  EXPECT_EQ(records[0].code.rows, oracle::FromTextbook(TextbookCodeNamed("hamming_7_4_3")).rows);
  EXPECT_EQ(records[std::size(kTextbook)].code.rows.size(), 2u);
  EXPECT_EQ(records[std::size(kTextbook) + 1].code.rows.size(), 0u);
  EXPECT_NE(r.out.find(console + "\n2\n\n0\n"), std::string::npos);
  // Records written without a result line; no summary.
  EXPECT_EQ(out.find("DIFFERENT STRUCTURES"), std::string::npos);
  // The last 14 characters are the zero record written with k = 0 and no rows, so the file ends
  // with it.
  EXPECT_EQ(out.substr(out.size() - 14), "\n?0 4 3  zero\n");
}

TEST_F(UtilityTools, DualCodeIsOrthogonalAndHasTheMacWilliamsTransform) {
  std::string codes;
  for (const char* name : kTextbook) codes += TextbookCodeNamed(name).record;
  // Random codes with dependent rows, over every field of the reader.
  const std::uint64_t seed = 99;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  std::vector<oracle::Code> randoms;
  // One 4 x 7 code per field; overwriting row 3 with row 0 + row 1 keeps the rank at most 3, so
  // the dual always has at least 4 rows.
  for (int q : {2, 3, 4, 5, 7}) {
    oracle::Code code = oracle::RandomRows(rng, q, 4, 7);
    for (int t = 0; t < 7; ++t) code.rows[3][t] = oracle::Add(q, code.rows[0][t], code.rows[1][t]);
    randoms.push_back(code);
    codes += oracle::RecordText(code, "random");
  }
  const ProcessResult r = Run(codes, 3);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("ERRor"), std::string::npos);
  const auto records = oracle::ParseRecords(Output());
  ASSERT_EQ(records.size(), std::size(kTextbook) + randoms.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const oracle::Code code =
        i < std::size(kTextbook) ? oracle::FromTextbook(TextbookCodeNamed(kTextbook[i])) : randoms[i - std::size(kTextbook)];
    const oracle::Code& dual = records[i].code;
    SCOPED_TRACE(oracle::RecordText(code, "code") + oracle::RecordText(dual, "dual"));
    // SpanDistribution counts codewords per weight, so its sum is the code's size, q to the power
    // of its rank.
    const auto a = oracle::SpanDistribution(code);
    std::int64_t size = 0;
    for (auto v : a) size += v;
    // |C| * |dual| = q^n, and the dual's weights are the transform of the code's.
    const auto b = oracle::SpanDistribution(dual);
    std::int64_t dual_size = 0;
    for (auto v : b) dual_size += v;
    // For example, Hamming [7,4] has 16 codewords and a dual of 8: 16 * 8 = 128 = 2^7.
    std::int64_t qn = 1;
    for (int t = 0; t < code.n; ++t) qn *= code.q;
    EXPECT_EQ(size * dual_size, qn);
    EXPECT_EQ(b, oracle::MacWilliams(a, code.n, code.q));
    // Every generator row must have dot product 0 with every dual row in the code's field
    // arithmetic.
    for (const auto& row : code.rows)
      for (const auto& h : dual.rows) {
        int dot = 0;
        for (int t = 0; t < code.n; ++t) dot = oracle::Add(code.q, dot, oracle::Mul(code.q, row[t], h[t]));
        EXPECT_EQ(dot, 0);
      }
  }
  EXPECT_EQ(Output().find("DIFFERENT STRUCTURES"), std::string::npos);
}

TEST_F(UtilityTools, DualCodeEdgeCases) {
  // "long" has n - k = 399 and is refused. In "rep", the dual rows 410 and 401 each give 4 + 1 = 5
  // = 0 against 111 over GF(5).
  const std::string codes = "?2 2 3 full\n10\n01\n?2 3 2 zero\n000\n000\n?1 400 2 long\n1\n?1 3 5 rep\n111\n";
  const ProcessResult r = Run(codes, 3);
  ASSERT_EQ(r.status, 0) << r.err;
  // k = n: no dual row; no nonzero row: the identity; n - k above the rows of a matrix: refused.
  EXPECT_EQ(Output(), "ok\n\n?0 2 3  full\n\n?3 3 2  zero\n100\n010\n001\n\n?2 3 5  rep\n410\n401\n");
  // The console lists the dual sizes 0, 3, the error for "long", then 2.
  EXPECT_NE(r.out.find("               Choose:\n0\n\n3\n\nERROR:THE DUAL CODE HAS MORE THAN 324 ROWS; THE CODE IS SKIPPED\n\n2\n"),
            std::string::npos);
}

TEST_F(UtilityTools, RandomCodesFollowTheGeneratorFromTheStartSecond) {
  const int n = 7, m = 5, q = 3, num = 6;
  // The program seeds its generator from the current second, so the run is bracketed by two clock
  // readings and every second between them is tried.
  const auto before = static_cast<std::uint32_t>(std::time(nullptr));
  // Only the four numbers are read; the text after them on the line is ignored.
  const ProcessResult r = Run("", 4, "7 5 3 6 and the rest\n");
  const auto after = static_cast<std::uint32_t>(std::time(nullptr));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("               Choose:Enter n m q num ( n<1200, m<162, q=2,3 or 4, num<10^7 ):\n"),
            std::string::npos);
  bool matched = false;
  for (std::uint32_t second = before; second <= after && !matched; ++second) {
    std::uint32_t seed = second;
    std::string text = "ok\n";
    for (int c = 0; c < num; ++c) {
      std::vector<oracle::Word> rows(m, oracle::Word(n));
      for (auto& row : rows)
        for (int& e : row) {
          // Linear congruential step modulo 2^32, one per entry, row by row.
          seed = seed * 134775813u + 1u;
          // The high 32 bits of seed * q give a value in 0..q-1. For example, seed 2^31 with q = 3
          // gives (3 * 2^31) >> 32 = 1.
          e = static_cast<int>((static_cast<std::uint64_t>(seed) * q) >> 32);
        }
      const auto basis = BasisRows(q, rows);
      const std::string result = "$ Rank:" + std::to_string(basis.size()) + "$\\\\";
      // Each random code is written as its basis, with an empty comment and its rank line.
      text += "\n?" + std::to_string(basis.size()) + " 7 3 \n" + Rows(basis) + result + "\n";
    }
    // Only the leading records are compared; the summary block follows them.
    matched = Output().substr(0, text.size()) == text;
  }
  EXPECT_TRUE(matched) << Output();
  EXPECT_NE(Output().find("\nDIFFERENT STRUCTURES :"), std::string::npos);
  EXPECT_NE(Output().find("   ALL CODES: 6\n"), std::string::npos);
}

TEST_F(UtilityTools, RandomCodesRefuseValuesOutsideThePromptsLimits) {
  // The first six lines each break one limit. "abc" makes the prompt appear again without an error
  // message. The remaining input is then read across lines, skipping the blank one, as n = 5, m =
  // 5, q = 2 and num = 0.
  const std::string lines =
      "1200 5 2 1\n0 5 2 1\n5 162 2 1\n5 0 2 1\n5 5 5 1\n5 5 2 10000000\nabc 5 5 2\n5\n\n5 2\n0 more\n";
  const ProcessResult r = Run("", 4, lines);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string prompt = "Enter n m q num ( n<1200, m<162, q=2,3 or 4, num<10^7 ):";
  // Eight prompts: six refusals, one after "abc", and the accepted one.
  EXPECT_EQ(CountOccurrences(r.out, prompt), 8);
  EXPECT_EQ(CountOccurrences(r.out, prompt + "\nERROR:n, m, q OR num OUTSIDE THE LIMITS\n"), 6);
  // num = 0: only the "ok" line and the summary block.
  EXPECT_EQ(Output(), "ok\n\nDIFFERENT STRUCTURES :0   ALL CODES: 0\n\n");
}

// A negative num lies within the prompt's limits and asks for no code, like 0.
TEST_F(UtilityTools, RandomCodesWithANegativeCountWriteNoCode) {
  const ProcessResult r = Run("", 4, "5 5 2 -3\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(CountOccurrences(r.out, "Enter n m q num ( n<1200, m<162, q=2,3 or 4, num<10^7 ):"), 1);
  EXPECT_EQ(CountOccurrences(r.out, "ERROR"), 0);
  EXPECT_EQ(Output(), "ok\n\nDIFFERENT STRUCTURES :0   ALL CODES: 0\n\n");
}

TEST_F(UtilityTools, EndOfInputAtTheRandomCodePromptEndsWithStatus1) {
  WriteFile(dir_ / "codes.txt", "");
  // Input ends after two of the four numbers, so the program stops with status 1 and reports the
  // end of input on stderr.
  const ProcessResult r = RunDeliverable("codetools", dir_.path(), "2\n4\n5 5\n", kTimeoutSeconds);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("End of standard input"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace morvane::test
