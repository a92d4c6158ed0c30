// The weight tools of the tools program as a process: weight distributions, minimum
// distances, the three selections and the counts up to a weight, on a file of textbook codes
// ([7,4,3] Hamming, [24,12,8] Golay, ternary [12,6,6] Golay, hexacode over GF(4)), against
// the textbook values and against a brute force over all codewords written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "programs/console_capture.hpp"
#include "support/test_support.hpp"

namespace morvane::test {
namespace {

constexpr int kTimeoutSeconds = 60;
const char* const kCodeNames[] = {"hamming_7_4_3", "golay_24_12_8", "ternary_golay_12_6_6", "hexacode_6_3_4"};
const std::string kOut = "codes.txt_m";
const std::string kTime = "Computational time is T\n";

// ---- Brute force over GF(q), q = 2, 3, 4 (GF(4): 2 = x, 3 = x + 1, x^2 = x + 1) ----

int Add(int q, int a, int b) { return q == 4 ? (a ^ b) : (a + b) % q; }
int Mul(int q, int a, int b) {
  if (q != 4) return a * b % q;
  static const int kMul4[4][4] = {{0, 0, 0, 0}, {0, 1, 2, 3}, {0, 2, 3, 1}, {0, 3, 1, 2}};
  return kMul4[a][b];
}

std::vector<std::vector<int>> Matrix(const TextbookCode& c) {
  std::vector<std::vector<int>> G;
  for (const std::string& row : c.rows) {
    std::vector<int> r(c.n, 0);
    for (int t = 0; t < c.n && t < static_cast<int>(row.size()); ++t) r[t] = row[t] == ' ' ? 0 : row[t] - '0';
    G.push_back(r);
  }
  return G;
}

// Weight distribution from all q^k combinations of the rows.
std::vector<std::int64_t> BruteDistribution(const TextbookCode& c) {
  const auto G = Matrix(c);
  std::vector<std::int64_t> A(c.n + 1, 0);
  std::vector<int> coef(c.k, 0);
  for (;;) {
    int wt = 0;
    for (int t = 0; t < c.n; ++t) {
      int x = 0;
      for (int r = 0; r < c.k; ++r) x = Add(c.q, x, Mul(c.q, coef[r], G[r][t]));
      wt += x != 0;
    }
    ++A[wt];
    int r = 0;
    while (r < c.k && ++coef[r] == c.q) coef[r++] = 0;
    if (r == c.k) break;
  }
  return A;
}

int BruteMinimumDistance(const TextbookCode& c) {
  const auto A = BruteDistribution(c);
  for (int w = 1; w <= c.n; ++w)
    if (A[w] != 0) return w;
  return 0;
}

// Least weight of a nonzero word x with G x = 0 (n + 1 when there is none), from all q^n words.
int BruteDualDistance(const TextbookCode& c) {
  const auto G = Matrix(c);
  int best = c.n + 1;
  if (c.q == 2) {
    std::vector<std::uint32_t> masks;
    for (const auto& r : G) {
      std::uint32_t m = 0;
      for (int t = 0; t < c.n; ++t) m |= static_cast<std::uint32_t>(r[t]) << t;
      masks.push_back(m);
    }
    for (std::uint32_t x = 1; x < (1u << c.n); ++x) {
      const int wt = __builtin_popcount(x);
      if (wt >= best) continue;
      bool orthogonal = true;
      for (std::uint32_t m : masks)
        if (__builtin_parity(x & m)) { orthogonal = false; break; }
      if (orthogonal) best = wt;
    }
    return best;
  }
  std::vector<int> x(c.n, 0);
  for (;;) {
    int t = 0;
    while (t < c.n && ++x[t] == c.q) x[t++] = 0;
    if (t == c.n) break;
    const int wt = c.n - static_cast<int>(std::count(x.begin(), x.end(), 0));
    if (wt >= best) continue;
    bool orthogonal = true;
    for (const auto& r : G) {
      int s = 0;
      for (int u = 0; u < c.n; ++u) s = Add(c.q, s, Mul(c.q, r[u], x[u]));
      if (s != 0) { orthogonal = false; break; }
    }
    if (orthogonal) best = wt;
  }
  return best;
}

// ---- Expected output ----

std::string RecordText(const TextbookCode& c) {
  std::string s = "\n?" + std::to_string(c.k) + " " + std::to_string(c.n) + " " + std::to_string(c.q) + "  " + c.name + "\n";
  for (const std::string& row : c.rows) s += row + "\n";
  return s;
}

// The enumerator line of A_0..A_n, with the statistics counters at 0.
std::string EnumeratorLine(const std::vector<std::int64_t>& A) {
  std::string s = "$";
  for (std::size_t w = 0; w < A.size(); ++w)
    if (A[w] > 0) s += std::string(w > 0 ? "+" : "") + std::to_string(A[w]) + "z^{" + std::to_string(w) + "}";
  return s + " GL-K:0 GL-LK:0$\\\\";
}

std::string NonzeroWeights(const std::vector<std::int64_t>& A) {
  std::string s;
  for (std::size_t w = 1; w < A.size(); ++w)
    if (A[w] != 0) s += std::to_string(A[w]) + " ";
  return s;
}

// The summary block for the given result lines, in order of first occurrence.
std::string Summary(const std::vector<std::string>& lines) {
  std::vector<std::string> names;
  std::vector<int> counts;
  for (const std::string& l : lines) {
    auto it = std::find(names.begin(), names.end(), l);
    if (it == names.end()) {
      names.push_back(l);
      counts.push_back(1);
    } else {
      ++counts[it - names.begin()];
    }
  }
  std::string s = "\nDIFFERENT STRUCTURES :" + std::to_string(names.size()) + "   ALL CODES: " + std::to_string(lines.size()) + "\n\n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%5d", static_cast<int>(i + 1));
    s += std::string(number) + " " + std::to_string(counts[i]) + " " + names[i] + "\n";
  }
  return s;
}

struct Code {
  TextbookCode c;
  std::vector<std::int64_t> A;  // brute force
  int d = 0;
  int dual_d = 0;
};

const std::vector<Code>& Codes() {
  static const std::vector<Code> codes = [] {
    std::vector<Code> v;
    for (const char* name : kCodeNames) {
      Code x;
      x.c = TextbookCodeNamed(name);
      x.A = BruteDistribution(x.c);
      x.d = BruteMinimumDistance(x.c);
      x.dual_d = BruteDualDistance(x.c);
      v.push_back(x);
    }
    return v;
  }();
  return codes;
}

std::string InputFile() {
  std::string s;
  for (const Code& x : Codes()) s += x.c.record + "\n";
  return s;
}

// A working directory with the bit-count table, the four codes in codes.txt and conf0.TTT.
class CodetoolsWeights : public ::testing::Test {
 protected:
  CodetoolsWeights() {
    CopyBitCountTable(dir_.path());
    WriteFile(dir_ / "codes.txt", InputFile());
    WriteFile(dir_ / "conf0.TTT", "codes.txt\nignored.txt\n?\n");
  }
  // Runs weights entry `entry` with the typed answers, then leaves both menus.
  ProcessResult RunTool(int entry, const std::string& answers = "") {
    return RunDeliverable("codetools", dir_.path(), "1\n" + std::to_string(entry) + "\n" + answers + "12\n11\n",
                          kTimeoutSeconds);
  }
  std::string Output() { return MaskTimeLines(ReadFile(dir_ / kOut)); }
  TempDir dir_;
};

TEST(WeightsBruteForce, AgreesWithTheTextbookValues) {
  for (const Code& x : Codes()) {
    SCOPED_TRACE(x.c.name);
    std::vector<std::int64_t> textbook(x.c.n + 1, 0);
    for (auto [w, a] : x.c.weights) textbook[w] = a;
    EXPECT_EQ(x.A, textbook);
    EXPECT_EQ(x.d, x.c.d);
  }
  // Hamming's dual is the simplex code, the binary and ternary Golay codes are self-dual,
  // the hexacode's Euclidean dual is again an MDS [6,3,4] code.
  EXPECT_EQ(Codes()[0].dual_d, 4);
  EXPECT_EQ(Codes()[1].dual_d, 8);
  EXPECT_EQ(Codes()[2].dual_d, 6);
  EXPECT_EQ(Codes()[3].dual_d, 4);
}

TEST_F(CodetoolsWeights, SpectrumWritesEveryCodeWithItsWeightDistribution) {
  const ProcessResult r = RunTool(1);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string expected = "ok\n";
  std::string console;
  std::vector<std::string> lines;
  int i = 0;
  for (const Code& x : Codes()) {
    expected += RecordText(x.c) + EnumeratorLine(x.A) + "\n" + kTime;
    lines.push_back(EnumeratorLine(x.A));
    console += std::to_string(++i) + "  \n" + NonzeroWeights(x.A);
  }
  expected += Summary(lines);
  EXPECT_EQ(Output(), expected);
  EXPECT_EQ(ReadFile(dir_ / "ADD_INF.TTT"), Summary(lines));
  EXPECT_NE(MaskTimeLines(r.out).find(console + "\n" + kTime), std::string::npos) << r.out;
}

TEST_F(CodetoolsWeights, MinimumDistanceOfEveryCode) {
  const ProcessResult r = RunTool(2);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string expected = "ok\n";
  std::string console;
  std::vector<std::string> lines;
  int i = 0;
  for (const Code& x : Codes()) {
    const std::string line = "$ minimal weight:" + std::to_string(x.d);
    expected += RecordText(x.c) + line + "\n" + kTime;
    lines.push_back(line);
    console += "ALL codes: " + std::to_string(++i) + " 0 " + std::to_string(x.d) + "\n";
  }
  EXPECT_EQ(Output(), expected + Summary(lines));
  EXPECT_NE(r.out.find(console), std::string::npos) << r.out;
}

TEST_F(CodetoolsWeights, SelectionByMinimumDistanceKeepsTheCodesWithDAtLeastW) {
  for (int w : {0, 3, 4, 5, 6, 7, 8, 9, 24, 25}) {
    SCOPED_TRACE("w = " + std::to_string(w));
    std::filesystem::remove(dir_ / kOut);
    const ProcessResult r = RunTool(3, std::to_string(w) + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected = "ok\n";
    std::string console;
    std::vector<std::string> lines;
    int kept = 0;
    for (const Code& x : Codes()) {
      if (x.d < w) continue;
      const std::string line = "$ minimal weight:" + std::to_string(w);
      expected += RecordText(x.c) + line + "\n" + kTime;
      lines.push_back(line);
      const std::int64_t found = w >= 1 && w <= x.c.n ? x.A[w] : 0;
      console += "\n" + std::to_string(++kept) + " " + std::to_string(found) + " " + std::to_string(w) + "\n";
    }
    EXPECT_EQ(Output(), expected + Summary(lines));
    EXPECT_NE(r.out.find("\nEnter w " + console), std::string::npos) << r.out;
    EXPECT_EQ(CountOccurrences(r.out, "All_num "), 0);  // fewer than 100 records
  }
}

TEST_F(CodetoolsWeights, SelectionByTheNumberOfWordsOfOneWeight) {
  struct Case {
    int w;
    std::int64_t A;
  };
  // Multiples count: the ternary Golay code has 264 words of weight 6, the hexacode 18.
  for (Case cs : std::vector<Case>{{3, 7}, {3, 6}, {8, 759}, {6, 264}, {6, 18}, {4, 45}, {5, 0}, {12, 24}, {7, 1}, {100, 0}, {100, 1}}) {
    SCOPED_TRACE("w = " + std::to_string(cs.w) + ", A = " + std::to_string(cs.A));
    std::filesystem::remove(dir_ / kOut);
    const ProcessResult r = RunTool(4, std::to_string(cs.w) + "\n" + std::to_string(cs.A) + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected = "ok\n";
    std::string console = "\nEnter w Enter the number of codewords with weight w";
    std::vector<std::string> lines;
    int i = 0, kept = 0;
    for (const Code& x : Codes()) {
      console += "All_num " + std::to_string(++i) + " with w OK:" + std::to_string(kept) + "\n";
      const std::int64_t count = cs.w <= x.c.n ? x.A[cs.w] : 0;
      if (count != cs.A) continue;
      ++kept;
      const std::string line = "$ minimal weight:" + std::to_string(cs.w);
      expected += RecordText(x.c) + line + "\n" + kTime;
      lines.push_back(line);
    }
    EXPECT_EQ(Output(), expected + Summary(lines));
    EXPECT_NE(r.out.find(console), std::string::npos) << r.out;
  }
}

TEST_F(CodetoolsWeights, SelectionByDualDistanceAgainstBruteForce) {
  for (int dd : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13}) {
    SCOPED_TRACE("dd = " + std::to_string(dd));
    std::filesystem::remove(dir_ / kOut);
    const ProcessResult r = RunTool(5, std::to_string(dd) + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected = "ok\n";
    std::string console = "\nEnter dd ";
    std::vector<std::string> lines;
    for (const Code& x : Codes()) {
      // The tool keeps the codes whose dual distance (at most k + 1) is at least dd.
      if (x.dual_d < dd) continue;
      expected += RecordText(x.c) + EnumeratorLine(x.A) + "\n" + kTime;
      lines.push_back(EnumeratorLine(x.A));
      console += "\n" + NonzeroWeights(x.A);
    }
    EXPECT_EQ(Output(), expected + Summary(lines));
    EXPECT_NE(MaskTimeLines(r.out).find(console + "\n" + kTime), std::string::npos) << r.out;
  }
}

TEST_F(CodetoolsWeights, CountsUpToAWeight) {
  for (int w : {0, 3, 4, 6, 8, 11, 12, 24, 1200}) {
    SCOPED_TRACE("w = " + std::to_string(w));
    std::filesystem::remove(dir_ / kOut);
    const ProcessResult r = RunTool(6, std::to_string(w) + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected = "ok\n";
    std::string console = "\nEnter w ";
    std::vector<std::string> lines;
    int count = 0;
    for (const Code& x : Codes()) {
      std::vector<std::int64_t> partial = x.A;
      for (int t = w + 1; t <= x.c.n; ++t) partial[t] = 0;
      expected += RecordText(x.c) + EnumeratorLine(partial) + "\n" + kTime;
      lines.push_back(EnumeratorLine(partial));
      console += "All_num " + std::to_string(++count) + "\n";
    }
    EXPECT_EQ(Output(), expected + Summary(lines));
    EXPECT_NE(r.out.find(console), std::string::npos) << r.out;
  }
}

// A code over GF(5) and one over GF(7) take the byte-row routines (the weight tests for the
// counts up to a weight).
TEST_F(CodetoolsWeights, CodesOverGf5AndGf7) {
  const TextbookCode& c5 = TextbookCodeNamed("gf5_conic_6_3_4");
  const TextbookCode& c7 = TextbookCodeNamed("gf7_rs_6_3_4");
  WriteFile(dir_ / "codes.txt", c5.record + c7.record);
  ProcessResult r = RunTool(1);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const TextbookCode* c : {&c5, &c7}) {
    std::vector<std::int64_t> A(c->n + 1, 0);
    for (auto [w, a] : c->weights) A[w] = a;
    EXPECT_NE(Output().find(EnumeratorLine(A)), std::string::npos) << c->name;
  }
  std::filesystem::remove(dir_ / kOut);
  r = RunTool(2);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("ALL codes: 1 0 4\nALL codes: 2 0 4\n"), std::string::npos) << r.out;
  std::filesystem::remove(dir_ / kOut);
  r = RunTool(6, "4\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(CountOccurrences(Output(), "$1z^{0}+"), 4);  // two records, two summary lines
  for (const TextbookCode* c : {&c5, &c7}) {
    const std::int64_t a4 = std::find_if(c->weights.begin(), c->weights.end(), [](auto p) { return p.first == 4; })->second;
    EXPECT_NE(Output().find("$1z^{0}+" + std::to_string(a4) + "z^{4} GL-K:"), std::string::npos) << c->name;
  }
}

TEST_F(CodetoolsWeights, AdditionalInformationGivesATimeLinePerRecordInThreeTools) {
  struct Case {
    int entry;
    std::string answers;
    int per_record_lines;
  };
  for (const Case& cs : std::vector<Case>{{1, "", 4}, {2, "", 4}, {6, "3\n", 4}, {3, "3\n", 0}, {4, "3\n7\n", 0}, {5, "1\n", 0}}) {
    SCOPED_TRACE("entry " + std::to_string(cs.entry));
    std::filesystem::remove(dir_ / kOut);
    const ProcessResult r = RunDeliverable("codetools", dir_.path(),
                                           "1\n11\n" + std::to_string(cs.entry) + "\n" + cs.answers + "12\n11\n", kTimeoutSeconds);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("     11. Additional information - Yes\n"), std::string::npos);
    EXPECT_EQ(CountOccurrences(r.out, "Computational time is "), cs.per_record_lines + 1);
    // The records' own time lines carry the time only in the three timed tools.
    const std::string file = ReadFile(dir_ / kOut);
    const int bare = CountOccurrences(file, "Computational time is \n");
    EXPECT_EQ(bare, cs.per_record_lines == 0 ? CountOccurrences(file, "Computational time is ") : 0);
  }
}

// The selections leave no time of an earlier tool in their records: after a spectrum with
// the switch on, every time line of the selections' records is bare.
TEST_F(CodetoolsWeights, SelectionsWriteABareTimeLineAfterATimedTool) {
  for (const std::string selection : {"3\n3\n", "4\n3\n0\n", "5\n1\n"}) {
    SCOPED_TRACE(selection);
    std::filesystem::remove(dir_ / kOut);
    const ProcessResult r =
        RunDeliverable("codetools", dir_.path(), "1\n11\n1\n" + selection.substr(0, 2) + "y\n" + selection.substr(2) + "12\n11\n",
                       kTimeoutSeconds);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string file = ReadFile(dir_ / kOut);
    EXPECT_EQ(file.substr(0, 3), "ok\n");  // emptied on the answer y
    EXPECT_GE(CountOccurrences(file, "Computational time is \n"), 3);
    EXPECT_EQ(CountOccurrences(file, "Computational time is \n"), CountOccurrences(file, "Computational time is "));
  }
}

TEST_F(CodetoolsWeights, AnInputWithoutRecordsGivesTheOkLineAndAnEmptySummary) {
  WriteFile(dir_ / "codes.txt", "no records here\n");
  for (int entry = 1; entry <= 6; ++entry) {
    SCOPED_TRACE("entry " + std::to_string(entry));
    std::filesystem::remove(dir_ / kOut);
    const std::string answers = entry == 4 ? "3\n7\n" : (entry >= 3 ? "3\n" : "");
    const ProcessResult r = RunTool(entry, answers);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir_ / kOut), "ok\n\nDIFFERENT STRUCTURES :0   ALL CODES: 0\n\n");
  }
}

TEST_F(CodetoolsWeights, ARejectedRecordEndsTheToolWithoutSummary) {
  const Code& h = Codes()[0];
  WriteFile(dir_ / "codes.txt", h.c.record + "?2 5 6 bad field\n11111\n" + Codes()[1].c.record);
  const ProcessResult r = RunTool(1, "\n");  // Enter after the message
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Parameters in infile are wrong\nPrsee enter and see infile\n"), std::string::npos);
  EXPECT_EQ(Output(), "ok\n" + RecordText(h.c) + EnumeratorLine(h.A) + "\n" + kTime);
}

TEST_F(CodetoolsWeights, TypedNumbersOutsideTheirRangeAreAskedAgain) {
  // w: "abc" is read again silently, -1 and 1201 are refused; then A = 7.
  const ProcessResult r = RunTool(4, "abc\n-1\n1201\n3\n7\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(CountOccurrences(r.out, "ERROR:THE VALUE MUST LIE IN 0..1200\n"), 2);
  EXPECT_EQ(CountOccurrences(r.out, "\nEnter w "), 3);
  EXPECT_EQ(CountOccurrences(r.out, "Enter the number of codewords with weight w"), 1);
  EXPECT_EQ(Output(), "ok\n" + RecordText(Codes()[0].c) + "$ minimal weight:3\n" + kTime + Summary({"$ minimal weight:3"}));
}

// The number of codewords and the dual distance are only compared: every integer is taken
// at once, without a message.
TEST_F(CodetoolsWeights, CountsAndDualDistancesAreTakenAsTyped) {
  struct Case {
    int entry;
    std::string answers;
    std::vector<int> kept;  // indices into Codes()
  };
  const std::vector<Case> cases = {
      {4, "3\n-5\n", {}},            // no code has a negative number of words
      {5, "-3\n", {0, 1, 2, 3}},      // every code
      {5, "8\n", {1}},                // the [24,12,8] Golay code only
      {5, "2000\n", {}},              // no dual distance reaches it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("entry " + std::to_string(c.entry) + " answers " + c.answers);
    std::filesystem::remove(dir_ / kOut);
    const ProcessResult r = RunTool(c.entry, c.answers);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(CountOccurrences(r.out, "ERROR"), 0);
    EXPECT_EQ(CountOccurrences(r.out, c.entry == 4 ? "Enter the number of codewords with weight w" : "\nEnter dd "), 1);
    std::string expected = "ok\n";
    std::vector<std::string> lines;
    for (int i : c.kept) {
      const Code& x = Codes()[i];
      expected += RecordText(x.c) + EnumeratorLine(x.A) + "\n" + kTime;
      lines.push_back(EnumeratorLine(x.A));
    }
    EXPECT_EQ(Output(), expected + Summary(lines));
  }
}

TEST_F(CodetoolsWeights, TheEndOfInputAtAPromptEndsTheProgram) {
  for (int entry : {3, 4, 5, 6}) {
    SCOPED_TRACE("entry " + std::to_string(entry));
    const ProcessResult r = RunDeliverable("codetools", dir_.path(), "1\n" + std::to_string(entry) + "\n", kTimeoutSeconds);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err, "");
  }
}

// The "All_num" line of the minimum-distance selection comes at records 100, 200, ... and
// shows the codes kept before that record.
TEST_F(CodetoolsWeights, MinimumDistanceSelectionReportsEveryHundredRecords) {
  const Code& h = Codes()[0];
  std::string file;
  for (int i = 0; i < 99; ++i) file += h.c.record;
  WriteFile(dir_ / "codes.txt", file);
  ProcessResult r = RunTool(3, "3\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(CountOccurrences(r.out, "All_num "), 0);
  EXPECT_NE(r.out.find("\n99 7 3\n"), std::string::npos);
  WriteFile(dir_ / "codes.txt", file + h.c.record + Codes()[1].c.record);
  std::filesystem::remove(dir_ / kOut);
  r = RunTool(3, "3\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(CountOccurrences(r.out, "All_num "), 1);
  EXPECT_NE(r.out.find("All_num 100 with d>=w:99\n\n100 7 3\n\n101 0 3\n"), std::string::npos) << r.out;
}

// A record whose rows are dependent is reduced to its basis by every tool, the count
// selection included.
TEST_F(CodetoolsWeights, DependentRowsAreReducedToABasis) {
  const Code& h = Codes()[0];
  // Row 5 = row 1 + row 2, row 6 = row 1.
  WriteFile(dir_ / "codes.txt", "?6 7 2 hamming_7_4_3\n1000110\n0100101\n0010011\n0001111\n1100011\n1000110\n");
  ProcessResult r = RunTool(4, "3\n7\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Output(), "ok\n" + RecordText(h.c) + "$ minimal weight:3\n" + kTime + Summary({"$ minimal weight:3"}));
  std::filesystem::remove(dir_ / kOut);
  r = RunTool(1);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Output(), "ok\n" + RecordText(h.c) + EnumeratorLine(h.A) + "\n" + kTime + Summary({EnumeratorLine(h.A)}));
}

// A distribution whose counts do not fit in 32 bits is refused; the other records go on.
TEST_F(CodetoolsWeights, ASpectrumBeyond32BitsIsRefused) {
  std::string big = "?32 32 2 identity_32\n";
  for (int i = 0; i < 32; ++i) big += std::string(i, '0') + "1" + std::string(31 - i, '0') + "\n";
  const Code& h = Codes()[0];
  WriteFile(dir_ / "codes.txt", big + h.c.record);
  for (int entry : {1, 5}) {
    SCOPED_TRACE("entry " + std::to_string(entry));
    std::filesystem::remove(dir_ / kOut);
    const ProcessResult r = RunTool(entry, entry == 5 ? "0\n" : "");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("the counts do not fit in 32 bits"), std::string::npos) << r.out;
    EXPECT_EQ(Output(), "ok\n" + RecordText(h.c) + EnumeratorLine(h.A) + "\n" + kTime + Summary({EnumeratorLine(h.A)}));
  }
}

// Codes longer than 600 go through the dual-distance test: a zero column gives a dual word
// of weight 1, two equal columns one of weight 2.
TEST_F(CodetoolsWeights, DualDistanceOfLongCodes) {
  const std::string row1 = std::string(400, '1') + std::string(250, '0');
  const std::string row2 = std::string(200, '0') + std::string(450, '1');
  const std::string row2_zero_end = std::string(200, '0') + std::string(449, '1') + "0";
  WriteFile(dir_ / "codes.txt", "?2 650 2 no_zero_column\n" + row1 + "\n" + row2 + "\n" + "?2 650 2 zero_column\n" + row1 +
                                    "\n" + row2_zero_end + "\n");
  for (int dd : {1, 2, 3}) {
    SCOPED_TRACE("dd = " + std::to_string(dd));
    std::filesystem::remove(dir_ / kOut);
    const ProcessResult r = RunTool(5, std::to_string(dd) + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string out = Output();
    EXPECT_EQ(CountOccurrences(out, "no_zero_column\n"), dd <= 2 ? 1 : 0);
    EXPECT_EQ(CountOccurrences(out, " zero_column\n"), dd <= 1 ? 1 : 0);
    if (dd == 1) {
      EXPECT_NE(out.find("\n$1z^{0}+1z^{400}+2z^{450} GL-K:0 GL-LK:0$\\\\\n"), std::string::npos);
    }
  }
}

// ---- Random codes over GF(2), GF(3), GF(4), GF(5), GF(7) against brute force ----

int AddQ(int q, int a, int b) { return q == 4 ? (a ^ b) : (a + b) % q; }
int MulQ(int q, int a, int b) { return q == 4 ? Mul(4, a, b) : a * b % q; }

struct RandomCode {
  int q = 2, k = 0, n = 0;
  std::vector<std::vector<int>> rows;
  std::vector<std::int64_t> A;  // distribution of the code (distinct codewords)
  int rank = 0;
  int d = 0;                    // 0 for the zero code
  int dual_d = 0;               // least weight of a nonzero dual word, n + 1 when none
};

// Distinct codewords from all q^k combinations; rank = log_q of their number.
void BruteForce(RandomCode& c) {
  std::vector<char> seen;
  std::int64_t space = 1;
  for (int t = 0; t < c.n; ++t) space *= c.q;
  seen.assign(space, 0);
  c.A.assign(c.n + 1, 0);
  std::vector<int> coef(c.k, 0);
  std::int64_t words = 0;
  for (;;) {
    std::int64_t code = 0;
    int wt = 0;
    for (int t = c.n - 1; t >= 0; --t) {
      int x = 0;
      for (int r = 0; r < c.k; ++r) x = AddQ(c.q, x, MulQ(c.q, coef[r], c.rows[r][t]));
      code = code * c.q + x;
      wt += x != 0;
    }
    if (!seen[code]) {
      seen[code] = 1;
      ++c.A[wt];
      ++words;
    }
    int r = 0;
    while (r < c.k && ++coef[r] == c.q) coef[r++] = 0;
    if (r == c.k) break;
  }
  c.rank = 0;
  for (std::int64_t p = 1; p < words; p *= c.q) ++c.rank;
  c.d = 0;
  for (int w = 1; w <= c.n && c.d == 0; ++w)
    if (c.A[w] != 0) c.d = w;
  c.dual_d = c.n + 1;
  std::vector<int> x(c.n, 0);
  for (;;) {
    int t = 0;
    while (t < c.n && ++x[t] == c.q) x[t++] = 0;
    if (t == c.n) break;
    const int wt = c.n - static_cast<int>(std::count(x.begin(), x.end(), 0));
    if (wt >= c.dual_d) continue;
    bool orthogonal = true;
    for (const auto& row : c.rows) {
      int sum = 0;
      for (int u = 0; u < c.n; ++u) sum = AddQ(c.q, sum, MulQ(c.q, row[u], x[u]));
      if (sum != 0) { orthogonal = false; break; }
    }
    if (orthogonal) c.dual_d = wt;
  }
}

std::string RandomRecord(const RandomCode& c, int number) {
  std::string s = "?" + std::to_string(c.k) + " " + std::to_string(c.n) + " " + std::to_string(c.q) + " random_" + std::to_string(number) + "\n";
  for (const auto& row : c.rows) {
    for (int x : row) s += static_cast<char>('0' + x);
    s += "\n";
  }
  return s;
}

// The result lines of the records of an output file ("$..." lines; the summary's lines are
// indented), each cut before " GL-K:" when it has one.
std::vector<std::string> ResultLines(const std::string& file) {
  std::vector<std::string> lines;
  std::size_t p = 0;
  while (p < file.size()) {
    std::size_t e = file.find('\n', p);
    if (e == std::string::npos) e = file.size();
    std::string line = file.substr(p, e - p);
    if (!line.empty() && line[0] == '$') lines.push_back(line.substr(0, line.find(" GL-K:")));
    p = e + 1;
  }
  return lines;
}

std::string Terms(const std::vector<std::int64_t>& A) { return EnumeratorLine(A).substr(0, EnumeratorLine(A).find(" GL-K:")); }

TEST_F(CodetoolsWeights, RandomCodesAgainstBruteForce) {
  const unsigned seed = 20261212;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  const int kMaxLength[8] = {0, 0, 18, 11, 9, 7, 0, 6};  // q^n stays small for the dual search
  std::vector<RandomCode> codes;
  std::string file;
  for (int i = 0; i < 40; ++i) {
    RandomCode c;
    const int qs[5] = {2, 3, 4, 5, 7};
    c.q = qs[i % 5];
    c.n = 1 + static_cast<int>(rng() % kMaxLength[c.q]);
    c.k = 1 + static_cast<int>(rng() % std::min(c.n + 1, 6));  // k may exceed the rank
    const int zero_chance = static_cast<int>(rng() % 3);       // sparse rows give zero columns
    c.rows.assign(c.k, std::vector<int>(c.n, 0));
    for (auto& row : c.rows)
      for (int& x : row) x = static_cast<int>(rng() % (c.q + zero_chance)) % c.q;
    BruteForce(c);
    file += RandomRecord(c, i + 1);
    codes.push_back(c);
  }
  // The sample holds dependent rows, zero columns and duals heavier than the rank.
  auto any = [&](auto pred) { return std::any_of(codes.begin(), codes.end(), pred); };
  EXPECT_TRUE(any([](const RandomCode& c) { return c.rank < c.k; }));
  EXPECT_TRUE(any([](const RandomCode& c) { return c.dual_d == 1; }));
  EXPECT_TRUE(any([](const RandomCode& c) { return c.rank >= 2 && c.dual_d > c.rank; }));
  EXPECT_TRUE(any([](const RandomCode& c) { return c.d >= 3; }));
  WriteFile(dir_ / "codes.txt", file);

  auto run = [&](int entry, const std::string& answers) {
    std::filesystem::remove(dir_ / kOut);
    const ProcessResult r = RunTool(entry, answers);
    EXPECT_EQ(r.status, 0) << r.err;
    return ResultLines(ReadFile(dir_ / kOut));
  };
  std::vector<std::string> expected;
  for (const auto& c : codes) expected.push_back(Terms(c.A));
  EXPECT_EQ(run(1, ""), expected);

  expected.clear();
  for (const auto& c : codes) expected.push_back("$ minimal weight:" + std::to_string(c.d));
  EXPECT_EQ(run(2, ""), expected);

  for (int w : {2, 3, 4}) {
    SCOPED_TRACE("w = " + std::to_string(w));
    expected.clear();
    for (const auto& c : codes)
      if (c.d == 0 || c.d >= w) expected.push_back("$ minimal weight:" + std::to_string(w));
    EXPECT_EQ(run(3, std::to_string(w) + "\n").size(), expected.size());

    expected.clear();
    for (const auto& c : codes) {
      std::vector<std::int64_t> partial = c.A;
      for (int t = w + 1; t <= c.n; ++t) partial[t] = 0;
      expected.push_back(Terms(partial));
    }
    EXPECT_EQ(run(6, std::to_string(w) + "\n"), expected);
  }

  // Words of weight 2: the count selection keeps the codes with exactly as many.
  for (std::int64_t a : {0, 2, 4, 6}) {
    SCOPED_TRACE("A = " + std::to_string(a));
    std::size_t kept = 0;
    for (const auto& c : codes) kept += c.n >= 2 && c.A[2] == a;
    if (a == 0) kept += std::count_if(codes.begin(), codes.end(), [](const RandomCode& c) { return c.n < 2; });
    EXPECT_EQ(run(4, "2\n" + std::to_string(a) + "\n").size(), kept);
  }

  for (int dd : {1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE("dd = " + std::to_string(dd));
    expected.clear();
    for (const auto& c : codes)
      if (c.dual_d >= dd) expected.push_back(Terms(c.A));
    EXPECT_EQ(run(5, std::to_string(dd) + "\n"), expected);
  }
}

}  // namespace
}  // namespace morvane::test
