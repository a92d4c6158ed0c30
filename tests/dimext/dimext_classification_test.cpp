// The dimension-extension programs as processes: every run's result file is checked against
// a brute-force classification of the same family of codes (the input code with a zero
// column per added coordinate, and every possible new row with ones in the added columns
// and a one in the last column), written here: the number of classes, one code per class,
// weight enumerators, dual distances and automorphism group orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dimext/brute_force.hpp"
#include "lengthext/lengthext_oracle.hpp"
#include "support/monomial_oracle.hpp"
#include "support/test_support.hpp"

namespace morvane::test {
namespace {

using brute::Field;
using brute::Matrix;
using brute::Row;

constexpr int kTimeoutSeconds = 60;

struct ExtensionCase {
  std::string name;
  int q;
  std::vector<std::string> input_rows;  // one input code (several: one record each, separated by "|")
  int in_n, in_k, in_d;
  int out_n, out_d;
  std::string settings;        // menu answers before the start
  std::vector<int> weights;    // permitted weights of the run
  int dual_distance = 2;
  bool self_orthogonal = false;
  std::vector<std::vector<std::string>> more_inputs = {};  // further input codes
  // Cap on the columns of the searched part equal over all k + 1 rows (0: none); the input
  // is then given as [A | I], A its first n - k columns.
  int cap = 0;
  // Caps by dimension d = 2..k' (index d; 0: none): the columns of the searched part equal
  // over input rows 1..d - 1 and the new row. The input is then given as [A | I] with A in
  // descending column order and row 1 of A holding only 0 and 1, as the program prepares it.
  std::vector<int> caps_by_dimension = {};
  std::string start_entry = "1";  // the menu entry that starts the run
};

std::string Join(const std::vector<std::string>& rows) {
  std::string s;
  for (const std::string& r : rows) s += r + "\n";
  return s;
}

std::string Deliverable(int q) { return "dimext" + std::to_string(q); }
std::string ExitEntry(int q) { return q == 2 ? "13\n" : "10\n"; }
std::string CodeName(int n, int k, int d, int q) {
  return std::to_string(n) + "_" + std::to_string(k) + "_" + std::to_string(d) + "." + std::to_string(q);
}

struct ResultCode {
  int k = 0, n = 0, q = 0;
  std::string comment;
  int ordinal = 0;
  Matrix rows;
  std::string aut_line;
};

// The code records of a result file.
std::vector<ResultCode> ParseResult(const std::string& text) {
  std::vector<ResultCode> codes;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != '?') continue;
    ResultCode c;
    std::istringstream h(line.substr(1));
    h >> c.k >> c.n >> c.q;
    std::string rest;
    std::getline(h, rest);
    c.comment = rest;
    const auto last = rest.find_last_of(' ');
    c.ordinal = std::stoi(rest.substr(last + 1));
    for (int r = 0; r < c.k; ++r) {
      std::getline(in, line);
      Row row;
      for (char ch : line) row.push_back(ch - '0');
      c.rows.push_back(row);
    }
    std::getline(in, c.aut_line);
    codes.push_back(c);
  }
  return codes;
}

std::string EnumeratorLine(long long order, const std::vector<long long>& A, int dd) {
  std::string s = "AUT: " + std::to_string(order) + " $";
  for (std::size_t w = 0; w < A.size(); ++w) {
    if (A[w] == 0) continue;
    if (w != 0) s += "+";
    s += std::to_string(A[w]) + "z^{" + std::to_string(w) + "}";
  }
  return s + "  dd-" + std::to_string(dd) + "$\\\\";
}

// The family of the run and its classes: canonical form -> a generator matrix.
std::map<std::vector<long long>, Matrix> BruteForceClasses(const ExtensionCase& c) {
  const Field F(c.q);
  const int added = c.out_n - c.in_n - 1;
  std::vector<std::vector<std::string>> inputs = {c.input_rows};
  for (const auto& more : c.more_inputs) inputs.push_back(more);
  const std::set<int> allowed(c.weights.begin(), c.weights.end());
  std::map<std::vector<long long>, Matrix> classes;
  std::set<std::vector<long long>> seen;  // codes met already, as sorted codeword sets
  for (const auto& input : inputs) {
    Matrix G;
    for (const std::string& r : input) {
      Row row;
      for (char ch : r) row.push_back(ch - '0');
      for (int j = 0; j <= added; ++j) row.push_back(0);
      G.push_back(row);
    }
    long long total = 1;
    for (int i = 0; i < c.in_n; ++i) total *= c.q;
    for (long long m = 0; m < total; ++m) {
      Row y;
      long long x = m;
      for (int j = 0; j < c.in_n; ++j) {
        y.push_back(static_cast<int>(x % c.q));
        x /= c.q;
      }
      for (int j = 0; j < added; ++j) y.push_back(1);
      y.push_back(1);
      Matrix H = G;
      H.push_back(y);
      if (c.cap > 0) {
        // The new row is taken with zeros in the identity columns of the input.
        bool reduced = true;
        for (int j = c.in_n - c.in_k; j < c.in_n; ++j) reduced = reduced && y[j] == 0;
        if (!reduced) continue;
        std::map<std::vector<int>, int> multiplicity;
        for (int j = 0; j < c.in_n - c.in_k; ++j) {
          std::vector<int> column;
          for (const Row& r : H) column.push_back(r[j]);
          ++multiplicity[column];
        }
        bool capped = true;
        for (const auto& entry : multiplicity) capped = capped && entry.second <= c.cap;
        if (!capped) continue;
      }
      if (!c.caps_by_dimension.empty()) {
        bool reduced = true;
        for (int j = c.in_n - c.in_k; j < c.in_n; ++j) reduced = reduced && y[j] == 0;
        if (!reduced) continue;
        bool capped = true;
        for (int d = 2; d < static_cast<int>(c.caps_by_dimension.size()); ++d) {
          if (c.caps_by_dimension[d] <= 0) continue;
          std::map<std::vector<int>, int> multiplicity;
          for (int j = 0; j < c.in_n - c.in_k; ++j) {
            std::vector<int> column;
            for (int r = 0; r < d - 1; ++r) column.push_back(H[r][j]);
            column.push_back(y[j]);
            ++multiplicity[column];
          }
          for (const auto& entry : multiplicity) capped = capped && entry.second <= c.caps_by_dimension[d];
        }
        if (!capped) continue;
      }
      // Weights of every word of the code, the input code's own words included: a nonzero
      // combination of weight 0 (dependent rows) is never permitted.
      bool ok = true;
      const std::vector<Row> words = brute::Codewords(F, H, c.out_n);
      std::vector<long long> key;
      for (std::size_t i = 0; i < words.size(); ++i) {
        key.push_back(brute::Encode(words[i], c.q));
        if (i != 0 && allowed.count(brute::Weight(words[i])) == 0) ok = false;
      }
      if (!ok) continue;
      if (c.self_orthogonal) {
        for (const Row& a : H)
          for (const Row& b : H) {
            int s = 0;
            for (int j = 0; j < c.out_n; ++j) s += a[j] * b[j];
            if (s % 2 != 0) ok = false;
          }
        if (!ok) continue;
      }
      if (c.dual_distance > 1 && brute::DualDistance(F, H, c.out_n) < c.dual_distance) continue;
      std::sort(key.begin(), key.end());
      if (!seen.insert(key).second) continue;
      classes.emplace(brute::CanonicalForm(F, H, c.out_n), H);
    }
  }
  return classes;
}

std::string RunAnswers(const ExtensionCase& c) {
  const std::string params = "4\n" + std::to_string(c.in_n) + " " + std::to_string(c.in_k) + " " +
                             std::to_string(c.in_d) + "\n" + std::to_string(c.out_n) + " " +
                             std::to_string(c.in_k + 1) + " " + std::to_string(c.out_d) + "\n";
  return params + c.settings + c.start_entry + "\nn\n";
}

void WriteInput(const ExtensionCase& c, const TempDir& dir) {
  std::string text = "?" + std::to_string(c.in_k) + " " + std::to_string(c.in_n) + " " + std::to_string(c.q) +
                     " input 1\n" + Join(c.input_rows);
  int ordinal = 2;
  for (const auto& more : c.more_inputs)
    text += "?" + std::to_string(c.in_k) + " " + std::to_string(c.in_n) + " " + std::to_string(c.q) + " input " +
            std::to_string(ordinal++) + "\n" + Join(more);
  WriteFile(dir / CodeName(c.in_n, c.in_k, c.in_d, c.q), text);
}

// Sets up a fresh directory with the case's input file and runs the deliverable through it.
ProcessResult RunCase(const ExtensionCase& c, const TempDir& dir) {
  CopyBitCountTable(dir.path());
  WriteInput(c, dir);
  return RunDeliverable(Deliverable(c.q), dir.path(), RunAnswers(c) + ExitEntry(c.q), kTimeoutSeconds);
}

bool HasProportionalColumns(const Field& F, const Matrix& G) {
  const int n = static_cast<int>(G[0].size());
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b)
      for (int lambda = 1; lambda < F.q; ++lambda) {
        bool same = true;
        for (const Row& r : G) same = same && r[b] == F.mul[lambda][r[a]];
        if (same) return true;
      }
  return false;
}

// Checks the code records of a result file against the classes.
void ExpectClasses(const ExtensionCase& c, const std::vector<ResultCode>& codes,
                   const std::map<std::vector<long long>, Matrix>& classes) {
  const Field F(c.q);
  ASSERT_EQ(codes.size(), classes.size());
  std::set<std::vector<long long>> met;
  int ordinal = 0;
  for (const ResultCode& code : codes) {
    SCOPED_TRACE("code " + std::to_string(code.ordinal) + ": " + code.aut_line);
    EXPECT_EQ(code.k, c.in_k + 1);
    EXPECT_EQ(code.n, c.out_n);
    EXPECT_EQ(code.q, c.q);
    EXPECT_EQ(code.ordinal, ++ordinal);
    const std::vector<long long> form = brute::CanonicalForm(F, code.rows, c.out_n);
    EXPECT_EQ(classes.count(form), 1u) << "not a code of the family";
    EXPECT_TRUE(met.insert(form).second) << "a class written twice";
    const std::vector<long long> A = brute::WeightDistribution(F, code.rows, c.out_n);
    // The code's true dual distance, whatever the requirement (n + 1 when k = n).
    const int dual = brute::DualDistance(F, code.rows, c.out_n);
    // The group order is that of the structure with proportional columns folded into one:
    // compared with the monomial group (scalar multiples included) when no columns fold.
    const std::string expect = EnumeratorLine(0, A, dual);
    const std::string tail = expect.substr(expect.find(" $"));
    ASSERT_GE(code.aut_line.size(), tail.size());
    EXPECT_EQ(code.aut_line.substr(code.aut_line.size() - tail.size()), tail);
    if (!HasProportionalColumns(F, code.rows)) {
      EXPECT_EQ(code.aut_line, EnumeratorLine(brute::MonomialGroupOrder(F, code.rows, c.out_n), A, dual));
    }
  }
}

class DimensionClassification : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(DimensionClassification, ResultHoldsOneCodeOfEveryClass) {
  const ExtensionCase& c = GetParam();
  TempDir dir;
  const ProcessResult r = RunCase(c, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\nFINISH\n"), std::string::npos);
  const auto classes = BruteForceClasses(c);
  const std::string result = ReadFile(dir / CodeName(c.out_n, c.in_k + 1, c.out_d, c.q));
  const std::vector<ResultCode> codes = ParseResult(result);
  ExpectClasses(c, codes, classes);
  // The tally block closes the file.
  EXPECT_NE(result.find("DIFFERENT ENUMERATORS :"), std::string::npos);
  EXPECT_NE(result.find("   ALL CODES: " + std::to_string(classes.size()) + "\n"), std::string::npos);
}

// Two inequivalent [8,3,3] codes over GF(5) whose structures without the scalar cycles are
// isomorphic, each the extension of one input [6,2] code by a row with ones in the two added
// columns: both are classes of the result.
TEST(DimensionExactClasses, InequivalentCodesWithEqualListFormsAreTwoClasses) {
  const Matrix a = {{1, 0, 0, 0, 0, 0, 1, 1}, {0, 1, 0, 0, 1, 1, 0, 2}, {0, 0, 1, 1, 0, 1, 1, 3}};
  const Matrix b = {{1, 0, 0, 0, 0, 0, 1, 1}, {0, 1, 0, 0, 1, 1, 0, 1}, {0, 0, 1, 1, 0, 1, 3, 1}};
  TempDir dir;
  CopyBitCountTable(dir.path());
  WriteFile(dir / "6_2_2.5", "?2 6 5 input 1\n100011\n011102\n?2 6 5 input 2\n100011\n011101\n");
  const ProcessResult r = RunDeliverable("dimext5", dir.path(), "4\n6 2 2\n8 3 3\n1\nn\n10\n", kTimeoutSeconds);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<Matrix> codes;
  for (const auto& c : ParseResult(ReadFile(dir / "8_3_3.5"))) codes.push_back(c.rows);
  EXPECT_EQ(monomial::CountEquivalent(5, codes, a), 1);
  EXPECT_EQ(monomial::CountEquivalent(5, codes, b), 1);
}

// Every bound below 1 is the bound 1: the same codes with their full enumerators (the term of
// weight 0 first) and dual distances, the same tally; only the header's bound differs.
TEST(DimensionRuns, BoundsBelowOneWriteTheFullEnumerator) {
  ExpectSameFilesForEveryBound({1, 0, -3}, " The minimum distace of the dual codes is:", [](int dd) {
    TempDir dir;
    CopyBitCountTable(dir.path());
    WriteFile(dir / "6_2_2.5", "?2 6 5 input 1\n100011\n011102\n?2 6 5 input 2\n100011\n011101\n");
    const ProcessResult r = RunDeliverable("dimext5", dir.path(),
                                           "4\n6 2 2\n8 3 3\n5\n" + std::to_string(dd) + "\n1\ny\ny\n10\n",
                                           kTimeoutSeconds);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string result = ReadFile(dir / "8_3_3.5");
    const auto codes = ParseResult(result);
    EXPECT_FALSE(codes.empty());
    for (const auto& code : codes) EXPECT_NE(code.aut_line.find(" $1z^{0}+"), std::string::npos) << code.aut_line;
    return std::vector<std::string>{result, ReadFile(dir / "ADD_INF.\xD2\xD2\xD2")};
  });
}

// Over GF(4): C + C and C + C^s (s: x -> x^2) for a [8,3] code C not linearly equivalent to
// C^s, each the extension of one input [13,5] code (the sum without three columns of the
// last summand's third row).
TEST(DimensionExactClasses, ADirectSumAndItsHalfConjugateAreTwoClasses) {
  const Matrix c = {{1, 0, 0, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 1, 1, 2}, {0, 0, 1, 1, 1, 0, 1, 3}};
  TempDir dir;
  CopyBitCountTable(dir.path());
  WriteFile(dir / "13_5_1.4",
            "?5 13 4 input 1\n1000000100000\n0100011200000\n0011101300000\n0000000010001\n0000000001112\n"
            "?5 13 4 input 2\n1000000100000\n0100011200000\n0011101300000\n0000000010001\n0000000001113\n");
  const ProcessResult r = RunDeliverable("dimext4", dir.path(), "4\n13 5 1\n16 6 2\n1\nn\n10\n", 2 * kTimeoutSeconds);
  ASSERT_EQ(r.status, 0) << r.err;
  const monomial::DirectSums oracle(c);
  ASSERT_FALSE(oracle.SelfConjugate());
  int sums = 0, half_conjugates = 0;
  for (const auto& code : ParseResult(ReadFile(dir / "16_6_2.4"))) {
    const int conjugates = oracle.ConjugateSummands(code.rows);
    if (conjugates == 0 || conjugates == 2) ++sums;
    if (conjugates == 1) ++half_conjugates;
  }
  EXPECT_EQ(sums, 1);
  EXPECT_EQ(half_conjugates, 1);
}

// Sum-zero codes [n, n - 1, 2]: rows e_r + e_n.
std::string SumZeroRecord(int n, int q) {
  std::string text = "?" + std::to_string(n - 1) + " " + std::to_string(n) + " " + std::to_string(q) + " sum zero\n";
  for (int r = 0; r < n - 1; ++r) {
    std::string row(n, '0');
    row[r] = '1';
    row[n - 1] = q == 2 ? '1' : static_cast<char>('0' + (q == 4 ? 1 : q - 1));
    text += row + "\n";
  }
  return text;
}

// Deep levels: the binary run takes its last steps with the walk test (2^15 > 18000 fixed
// words); its one class is the even-weight code with the symmetric group. Over GF(4) with
// k' = 10 (4^10 = 2^20 words) no enumerator is computed: the line shows neither terms nor a
// dual distance. The even-weight code's dual distance is n = k + 1.
TEST(DimensionDeepLevels, WalkTestAndCodesTooLargeForTheEnumerator) {
  TempDir dir;
  CopyBitCountTable(dir.path());
  WriteFile(dir / "16_15_2.2", SumZeroRecord(16, 2));
  ProcessResult r = RunDeliverable("dimext2", dir.path(), "4\n16 15 2\n17 16 2\n1\nn\n13\n", kTimeoutSeconds);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<ResultCode> codes = ParseResult(ReadFile(dir / "17_16_2.2"));
  ASSERT_EQ(codes.size(), 1u);
  std::string expect = "AUT: 355687428096000 $1z^{0}";
  long long binomial = 1;  // C(17, w)
  for (int w = 1; w <= 17; ++w) {
    binomial = binomial * (17 - w + 1) / w;
    if (w % 2 == 0) expect += "+" + std::to_string(binomial) + "z^{" + std::to_string(w) + "}";
  }
  EXPECT_EQ(codes[0].aut_line, expect + "  dd-17$\\\\");

  WriteFile(dir / "10_9_2.4", SumZeroRecord(10, 4));
  r = RunDeliverable("dimext4", dir.path(), "4\n10 9 2\n11 10 2\n1\nn\n10\n", kTimeoutSeconds);
  ASSERT_EQ(r.status, 0) << r.err;
  codes = ParseResult(ReadFile(dir / "11_10_2.4"));
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0].aut_line, "AUT: 239500800 $  $\\\\");
}

// Null space of a binary matrix (rows of n entries): a basis of the dual code.
Matrix BinaryDual(Matrix G, int n) {
  std::vector<int> pivot_of_row;
  int r = 0;
  for (int c = 0; c < n && r < static_cast<int>(G.size()); ++c) {
    int p = r;
    while (p < static_cast<int>(G.size()) && G[p][c] == 0) ++p;
    if (p == static_cast<int>(G.size())) continue;
    std::swap(G[p], G[r]);
    for (int i = 0; i < static_cast<int>(G.size()); ++i)
      if (i != r && G[i][c] == 1)
        for (int j = 0; j < n; ++j) G[i][j] ^= G[r][j];
    pivot_of_row.push_back(c);
    ++r;
  }
  Matrix dual;
  for (int f = 0; f < n; ++f) {
    if (std::find(pivot_of_row.begin(), pivot_of_row.end(), f) != pivot_of_row.end()) continue;
    Row h(n, 0);
    h[f] = 1;
    for (int i = 0; i < r; ++i) h[pivot_of_row[i]] = G[i][f];
    dual.push_back(h);
  }
  return dual;
}

// Codes whose canonical search needs more than 20 levels (the former limit of the program):
// GF(2) with k' = 20 (one level per basis column and the root), and the whole space GF(q)^k'
// over GF(4) and GF(5) (q - 2 levels per coordinate). Each run ends with FINISH and its tally.
// The binary [22,20] codes are classified through their [22,2] duals, the whole space is
// the one code of its length and dimension.
TEST(DimensionDeepLevels, EveryAcceptedDimensionIsClassified) {
  {
    // [I_19 | 1 | 0] to [22,20,1]: the new row takes any values in the two columns of A.
    TempDir dir;
    CopyBitCountTable(dir.path());
    std::string input = "?19 21 2 identity, ones, zero\n";
    for (int r = 0; r < 19; ++r) {
      std::string row(21, '0');
      row[r] = '1';
      row[19] = '1';
      input += row + "\n";
    }
    WriteFile(dir / "21_19_1.2", input);
    const ProcessResult r =
        RunDeliverable("dimext2", dir.path(), "4\n21 19 1\n22 20 1\n5\n1\n1\ny\ny\n13\n", kTimeoutSeconds);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("ERROR max_leb"), std::string::npos);
    EXPECT_NE(r.out.find("\nFINISH\n"), std::string::npos);
    const std::string result = ReadFile(dir / "22_20_1.2");
    const std::vector<ResultCode> codes = ParseResult(result);
    const CodeClassifier duals(2, 2);
    std::set<std::vector<int>> expected, found;
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 2; ++b) {
        // Prepared start: A = (ones column, zero column), then I_20.
        Matrix G(20, Row(22, 0));
        for (int i = 0; i < 20; ++i) {
          G[i][0] = i < 19 ? 1 : a;
          G[i][1] = i < 19 ? 0 : b;
          G[i][2 + i] = 1;
        }
        expected.insert(duals.Key(BinaryDual(G, 22)));
      }
    for (const ResultCode& c : codes) {
      ASSERT_EQ(c.rows.size(), 20u);
      EXPECT_EQ(oracle::Rank(2, c.rows), 20);
      found.insert(duals.Key(BinaryDual(c.rows, 22)));
    }
    EXPECT_EQ(found.size(), codes.size()) << "two equivalent codes in the result";
    EXPECT_EQ(found, expected);
    EXPECT_NE(result.find("ALL CODES: " + std::to_string(expected.size()) + "\n"), std::string::npos);
  }
  for (const auto& [q, k] : {std::pair{4, 10}, std::pair{5, 6}}) {
    SCOPED_TRACE(q);
    TempDir dir;
    CopyBitCountTable(dir.path());
    const std::string n = std::to_string(k);
    const std::string n2 = std::to_string(k + 1);
    std::string input = "?" + n + " " + n + " " + std::to_string(q) + " unit\n";
    for (int r = 0; r < k; ++r) {
      std::string row(k, '0');
      row[r] = '1';
      input += row + "\n";
    }
    WriteFile(dir / CodeName(k, k, 1, q), input);
    const ProcessResult r = RunDeliverable(Deliverable(q), dir.path(),
                                           "4\n" + n + " " + n + " 1\n" + n2 + " " + n2 + " 1\n5\n1\n1\ny\ny\n" +
                                               ExitEntry(q),
                                           kTimeoutSeconds);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("ERROR max_leb"), std::string::npos);
    EXPECT_NE(r.out.find("\nFINISH\n"), std::string::npos);
    const std::vector<ResultCode> codes = ParseResult(ReadFile(dir / CodeName(k + 1, k + 1, 1, q)));
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(oracle::Rank(q, codes[0].rows), k + 1);
  }
}

// Runs the deliverable on a generated case in a fresh directory and compares its result file
// with the brute-force classes; adds the number of classes to total_classes.
void RunAgainstBruteForce(const ExtensionCase& c, std::size_t& total_classes) {
  TempDir dir;
  const ProcessResult r = RunCase(c, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto classes = BruteForceClasses(c);
  total_classes += classes.size();
  ExpectClasses(c, ParseResult(ReadFile(dir / CodeName(c.out_n, c.in_k + 1, c.out_d, c.q))), classes);
}

// Random input codes of every field, seeded: random weights left out, the dual distance 2 or 3.
TEST(DimensionRandomCodes, ResultsMatchTheBruteForceClassification) {
  const unsigned seed = 20261212;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  struct Shape {
    int q, n, k, extra;
  };
  std::size_t total_classes = 0;
  const Shape shapes[] = {{2, 5, 2, 2}, {2, 6, 3, 1}, {2, 5, 3, 2}, {3, 4, 2, 1}, {3, 3, 1, 2}, {4, 3, 2, 1}, {5, 3, 1, 1}};
  for (int trial = 0; trial < 21; ++trial) {
    const Shape& shape = shapes[trial % 7];
    ExtensionCase c;
    c.q = shape.q;
    c.in_n = shape.n;
    c.in_k = shape.k;
    c.in_d = 1;
    c.out_n = shape.n + shape.extra;
    c.out_d = 2;
    c.name = "random";
    // Systematic input [I | random], so that the rows are independent.
    for (int r = 0; r < shape.k; ++r) {
      std::string row;
      for (int j = 0; j < shape.k; ++j) row += r == j ? '1' : '0';
      for (int j = shape.k; j < shape.n; ++j) row += static_cast<char>('0' + random() % shape.q);
      c.input_rows.push_back(row);
    }
    // Weights: all of 2..n' in the first round, later each kept with probability 7/8; the
    // dialog answers in order.
    c.settings = "2\n";
    for (int w = 2; w <= c.out_n; ++w) {
      const bool keep = trial < 7 || random() % 8 != 0;
      c.settings += keep ? "y\n" : "n\n";
      if (keep) c.weights.push_back(w);
    }
    c.dual_distance = 2 + static_cast<int>(random() % 2);
    c.settings += "5\n" + std::to_string(c.dual_distance) + "\n";
    std::string trace = "q " + std::to_string(c.q) + " rows";
    for (const auto& r : c.input_rows) trace += " " + r;
    trace += " dd " + std::to_string(c.dual_distance) + " answers " + c.settings;
    SCOPED_TRACE(trace);
    ASSERT_NO_FATAL_FAILURE(RunAgainstBruteForce(c, total_classes));
  }
  EXPECT_GE(total_classes, 21u);  // the cases are not all empty
}

// Random input codes with random caps on every dimension from 2 on, seeded. Each input is
// written as [A | I] with A prepared as the program prepares it (row 1 of A holding only 0
// and 1, the columns in descending order), so that the brute force sees the same blocks.
TEST(DimensionRandomCaps, ResultsMatchTheBruteForceClassification) {
  const unsigned seed = 20261213;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  struct Shape {
    int q, n, k, out_n;
  };
  const Shape shapes[] = {{2, 6, 3, 8}, {2, 7, 3, 8}, {2, 6, 2, 7}, {2, 7, 4, 8}, {3, 5, 2, 6}, {3, 5, 3, 6}, {4, 4, 2, 5}};
  std::size_t total_classes = 0;
  for (int trial = 0; trial < 21; ++trial) {
    const Shape& shape = shapes[trial % 7];
    ExtensionCase c;
    c.name = "random_caps";
    c.q = shape.q;
    c.in_n = shape.n;
    c.in_k = shape.k;
    c.in_d = 1;
    c.out_n = shape.out_n;
    c.out_d = 2;
    const int a = shape.n - shape.k;
    std::vector<std::vector<int>> columns(a, std::vector<int>(shape.k));
    for (auto& column : columns)
      for (int r = 0; r < shape.k; ++r) column[r] = static_cast<int>(random() % (r == 0 ? 2 : shape.q));
    std::sort(columns.begin(), columns.end(), std::greater<>());
    for (int r = 0; r < shape.k; ++r) {
      std::string row;
      for (const auto& column : columns) row += static_cast<char>('0' + column[r]);
      for (int j = 0; j < shape.k; ++j) row += r == j ? '1' : '0';
      c.input_rows.push_back(row);
    }
    for (int w = 2; w <= c.out_n; ++w) c.weights.push_back(w);
    c.caps_by_dimension.assign(shape.k + 2, 0);
    c.settings = "3\n";
    for (int d = 2; d <= shape.k + 1; ++d) {
      c.caps_by_dimension[d] = 1 + static_cast<int>(random() % 3);
      c.settings += std::to_string(c.caps_by_dimension[d]) + "\n";
    }
    std::string trace = "q " + std::to_string(c.q) + " rows";
    for (const auto& r : c.input_rows) trace += " " + r;
    trace += " answers " + c.settings;
    SCOPED_TRACE(trace);
    ASSERT_NO_FATAL_FAILURE(RunAgainstBruteForce(c, total_classes));
  }
  EXPECT_GE(total_classes, 10u);  // the caps leave classes to compare
}

std::vector<int> Range(int from, int to, int step = 1) {
  std::vector<int> v;
  for (int w = from; w <= to; w += step) v.push_back(w);
  return v;
}

// Input codes whose own words break a restriction of the run: each is skipped with a line on
// the console and in the result file, and the run goes on with the next input, whose codes
// match the brute force (which tests every word of a code, the input's own words included).
TEST(DimensionInputRestrictions, InputsBreakingTheRestrictionsAreSkippedWithALine) {
  struct SkipCase {
    ExtensionCase c;
    std::string line;  // the line of the first input
  };
  const SkipCase cases[] = {
      // The simplex code (every word of weight 4) typed into [9,4,5]: no code can be written.
      {{"simplex_to_9_4_5", 2, {"0001111", "0110011", "1010101"}, 7, 3, 4, 9, 5, "", Range(5, 9)},
       "Input code 1 skipped: weight 4 not permitted"},
      // A word of weight 1 below the output's least distance 2; the second input is searched.
      {{"word_below_the_least_distance", 2, {"1000000", "0110000", "0001111"}, 7, 3, 1, 8, 2, "", Range(2, 8), 2,
        false, {{"1000111", "0101011", "0011101"}}},
       "Input code 1 skipped: weight 1 not permitted"},
      // A list with a gap (no weight 5): every word of the input is visited.
      {{"word_in_a_gap_of_the_list", 2, {"11111", "11000"}, 5, 2, 1, 7, 1, "2\ny\ny\ny\ny\nn\ny\ny\n", {1, 2, 3, 4, 6, 7},
        2, false, {{"11000", "00110"}}},
       "Input code 1 skipped: weight 5 not permitted"},
      // Rows of inner product 1 under the self-orthogonal option.
      {{"not_self_orthogonal", 2, {"110000", "011000"}, 6, 2, 2, 8, 2, "8\n", Range(2, 8), 2, true,
        {{"111100", "001111"}}},
       "Input code 1 skipped: not self-orthogonal"},
      // A row that is the sum of the others (over GF(3): twice the first).
      {{"binary_dependent_rows", 2, {"1100110", "0011110", "1111000"}, 7, 3, 2, 8, 2, "", Range(2, 8), 2, false,
        {{"1000111", "0101011", "0011101"}}},
       "Input code 1 skipped: rows linearly dependent"},
      {{"ternary_dependent_rows", 3, {"1012", "2021"}, 4, 2, 2, 5, 2, "", Range(2, 5), 2, false, {{"1011", "0112"}}},
       "Input code 1 skipped: rows linearly dependent"},
  };
  for (const SkipCase& t : cases) {
    const ExtensionCase& c = t.c;
    SCOPED_TRACE(c.name);
    TempDir dir;
    const ProcessResult r = RunCase(c, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\n" + t.line + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nFINISH\n"), std::string::npos);
    const std::string result = ReadFile(dir / CodeName(c.out_n, c.in_k + 1, c.out_d, c.q));
    EXPECT_NE(result.find("\n" + t.line + "\n"), std::string::npos) << result;
    // Only the inputs that are searched get a start matrix.
    std::size_t starts = 0;
    for (std::size_t at = result.find("Start matrix"); at != std::string::npos; at = result.find("Start matrix", at + 1))
      ++starts;
    EXPECT_EQ(starts, c.more_inputs.size());
    const auto classes = BruteForceClasses(c);
    if (!c.more_inputs.empty()) {
      EXPECT_FALSE(classes.empty());
    }
    ExpectClasses(c, ParseResult(result), classes);
  }
}

// Above the enumerator's bound (5^9 >= 2^20) no distribution is computed; every code written
// must still meet the required dual distance. The codes of a run with a requirement are
// exactly the codes of the run without one whose dual distance (by columns) meets it, in the
// same order: the dual distance is the same for every member of a class, so each class
// keeps its first candidate. The line holds neither terms nor a dual distance.
TEST(DimensionAboveTheEnumeratorBound, WrittenCodesMeetTheRequiredDualDistance) {
  struct BoundCase {
    std::string name;
    std::string first_columns;  // the two columns of A per input row, before the identity
    std::vector<int> dual_distances;
  };
  const BoundCase cases[] = {
      {"zero_column", "1010101010101010", {2, 3}},              // 2: no zero column
      {"proportional_columns", "1224314312243143", {2, 3, 4}},  // 3: no two proportional columns
      {"dense_columns", "1112131411121314", {4, 7, 9, 10}},     // 4 and above: the dual code's words
  };
  for (const BoundCase& b : cases) {
    SCOPED_TRACE(b.name);
    TempDir dir;
    CopyBitCountTable(dir.path());
    std::string input = "?8 10 5 " + b.name + "\n";
    for (int r = 0; r < 8; ++r) {
      input += b.first_columns.substr(2 * r, 2);
      for (int j = 0; j < 8; ++j) input += r == j ? '1' : '0';
      input += "\n";
    }
    WriteFile(dir / "10_8_2.5", input);
    auto Run = [&](int dd) {
      const std::string answers = "4\n10 8 2\n11 9 2\n5\n" + std::to_string(dd) + "\n1\ny\ny\n10\n";
      const ProcessResult r = RunDeliverable("dimext5", dir.path(), answers, kTimeoutSeconds);
      EXPECT_EQ(r.status, 0) << r.err;
      return ParseResult(ReadFile(dir / "11_9_2.5"));
    };
    const std::vector<ResultCode> all = Run(1);
    ASSERT_FALSE(all.empty());
    std::vector<int> dual;
    for (const ResultCode& code : all) {
      EXPECT_EQ(code.aut_line.substr(code.aut_line.find(" $")), " $  $\\\\");
      dual.push_back(oracle::DualDistanceByColumns(5, code.rows));
    }
    for (int dd : b.dual_distances) {
      SCOPED_TRACE("dual distance " + std::to_string(dd));
      const std::vector<ResultCode> kept = Run(dd);
      std::vector<Matrix> expected, written;
      for (std::size_t i = 0; i < all.size(); ++i)
        if (dual[i] >= dd) expected.push_back(all[i].rows);
      for (const ResultCode& code : kept) written.push_back(code.rows);
      EXPECT_EQ(written, expected);
    }
    // Every requirement of the table removes some codes and keeps others, or keeps none.
    EXPECT_LT(*std::min_element(dual.begin(), dual.end()), b.dual_distances.back());
  }
}

// The dual distance written is the code's own, up to k + 1: the hexacode's is 4 (k = 3); a
// [4,4] code has no nonzero dual word and gets n + 1 = 5, which no larger requirement meets.
TEST(DimensionDualDistance, TheWrittenDualDistanceIsTheCodesOwn) {
  TempDir dir;
  CopyBitCountTable(dir.path());
  // [5,2,4] over GF(4), the hexacode shortened: its extensions to [6,3,4] hold the hexacode.
  WriteFile(dir / "5_2_4.4", "?2 5 4 shortened hexacode\n10123\n01132\n");
  ProcessResult r = RunDeliverable("dimext4", dir.path(), "4\n5 2 4\n6 3 4\n1\ny\ny\n10\n", kTimeoutSeconds);
  ASSERT_EQ(r.status, 0) << r.err;
  const Field F4(4);
  std::vector<ResultCode> codes = ParseResult(ReadFile(dir / "6_3_4.4"));
  bool hexacode = false;
  for (const ResultCode& code : codes) {
    const int dual = brute::DualDistance(F4, code.rows, 6);
    EXPECT_NE(code.aut_line.find("  dd-" + std::to_string(dual) + "$"), std::string::npos) << code.aut_line;
    hexacode = hexacode || code.aut_line == "AUT: 2160 $1z^{0}+45z^{4}+18z^{6}  dd-4$\\\\";
  }
  EXPECT_TRUE(hexacode);

  WriteFile(dir / "3_3_1.2", "?3 3 2 unit\n100\n010\n001\n");
  for (const int dd : {1, 2, 5, 6, 500}) {
    SCOPED_TRACE("required " + std::to_string(dd));
    r = RunDeliverable("dimext2", dir.path(), "4\n3 3 1\n4 4 1\n5\n" + std::to_string(dd) + "\n1\ny\ny\n13\n",
                       kTimeoutSeconds);
    ASSERT_EQ(r.status, 0) << r.err;
    codes = ParseResult(ReadFile(dir / "4_4_1.2"));
    ASSERT_EQ(codes.size(), dd <= 5 ? 1u : 0u);
    if (dd <= 5) {
      EXPECT_EQ(codes[0].aut_line, "AUT: 24 $1z^{0}+4z^{1}+6z^{2}+4z^{3}+1z^{4}  dd-5$\\\\");
    }
  }
}

const ExtensionCase kCases[] = {
    {"simplex_7_3_to_8_4", 2, {"1000111", "0101011", "0011101"}, 7, 3, 2, 8, 2, "", Range(2, 8)},
    {"hamming_7_4_to_8_5_dual_3", 2, {"1000110", "0100101", "0010011", "0001111"}, 7, 4, 3, 8, 2, "5\n3\n",
     Range(2, 8), 3},
    {"simplex_no_dual_distance", 2, {"1000111", "0101011", "0011101"}, 7, 3, 2, 8, 2, "5\n1\n", Range(2, 8), 1},
    {"ternary_no_dual_distance", 3, {"101", "012"}, 3, 2, 2, 5, 2, "5\n0\n", Range(2, 5), 0},
    {"two_added_columns", 2, {"1100", "0011"}, 4, 2, 2, 7, 2, "", Range(2, 7)},
    {"weights_dialog", 2, {"11100", "00111"}, 5, 2, 3, 7, 3, "2\ny\ny\ny\nn\nn\n", {3, 4, 5}},
    // Entry 9 sets the even weights of d'..n' and starts at once.
    {"entry_9_starts_with_even_weights", 2, {"1000111", "0101011", "0011101"}, 7, 3, 2, 8, 2, "", Range(2, 8, 2), 2,
     false, {}, 0, {}, "9"},
    {"even_weights_self_orthogonal", 2, {"111100", "001111"}, 6, 2, 4, 8, 2, "10\n8\n", Range(2, 8, 2), 2, true},
    {"two_equivalent_inputs", 2, {"1000111", "0101011", "0011101"}, 7, 3, 4, 8, 2, "", Range(2, 8), 2, false,
     {{"0111100", "1011010", "1101001"}}},
    {"tetracode_to_5_3", 3, {"1011", "0112"}, 4, 2, 3, 5, 2, "", Range(2, 5)},
    {"ternary_added_column", 3, {"101", "012"}, 3, 2, 2, 5, 2, "", Range(2, 5)},
    {"gf4_repetition", 4, {"111"}, 3, 1, 3, 4, 2, "", Range(2, 4)},
    {"gf4_3_2_to_5_3", 4, {"102", "013"}, 3, 2, 2, 5, 2, "", Range(2, 5)},
    {"gf5_repetition", 5, {"111"}, 3, 1, 3, 4, 2, "", Range(2, 4)},
    {"gf5_added_column", 5, {"11"}, 2, 1, 2, 4, 2, "", Range(2, 4)},
    {"binary_cap_on_equal_columns", 2, {"111100", "111010", "111001"}, 6, 3, 2, 7, 2, "3\n7\n7\n2\n", Range(2, 7),
     2, false, {}, 2},
    {"ternary_cap_on_equal_columns", 3, {"11110", "11101"}, 5, 2, 1, 6, 2, "3\n6\n1\n", Range(2, 6), 2, false, {},
     1},
    // Caps below the last dimension bound the searched rows from the first levels on.
    {"binary_caps_below_last_dimension", 2, {"1110100", "1100010", "1000001"}, 7, 3, 1, 8, 2, "3\n2\n1\n8\n",
     Range(2, 8), 2, false, {}, 0, {0, 0, 2, 1, 8}},
    {"binary_caps_two_inputs", 2, {"110100", "101010", "011001"}, 6, 3, 1, 8, 2, "3\n1\n2\n8\n", Range(2, 8), 2,
     false, {{"111100", "110010", "100001"}}, 0, {0, 0, 1, 2, 8}},
    {"ternary_caps_below_last_dimension", 3, {"11110", "22101"}, 5, 2, 1, 6, 2, "3\n2\n1\n", Range(2, 6), 2,
     false, {}, 0, {0, 0, 2, 1}},
    {"gf4_caps_below_last_dimension", 4, {"1110", "3201"}, 4, 2, 1, 5, 2, "3\n1\n2\n", Range(2, 5), 2, false, {},
     0, {0, 0, 1, 2}},
    {"gf5_caps_below_last_dimension", 5, {"1110", "4101"}, 4, 2, 1, 5, 2, "3\n1\n2\n", Range(2, 5), 2, false, {},
     0, {0, 0, 1, 2}},
};

INSTANTIATE_TEST_SUITE_P(Runs, DimensionClassification, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace morvane::test
