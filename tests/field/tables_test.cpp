// Integer power, rank of a vector list, projective weight distribution and the start-up
// load of the bit-count table, against brute force where one exists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <random>
#include <set>
#include <vector>

#include "field/popcount.hpp"
#include "field/tables.hpp"
#include "field/u111p.hpp"
#include "support/test_support.hpp"

namespace morvane {
namespace {

using Matrix = std::vector<std::vector<int>>;

// Loads the arithmetic tables for GF(q) and sets both field-size globals to q, so the gf_add and
// gf_mul lookups below match the field of the test.
void UseField(Integer q) {
  SetFieldTables(q);
  field_q = q;
  field_q2 = q;
}

// All q^k codewords of the code spanned by the rows, as vectors.
std::vector<std::vector<int>> AllCodewords(const Matrix& rows, int n, int q) {
  // Enumerates combinations with coeff as a base-q counter whose digit 0 changes fastest, so the
  // zero word always comes first and every coefficient vector appears exactly once.
  std::vector<std::vector<int>> words;
  const int k = static_cast<int>(rows.size());
  std::vector<int> coeff(k, 0);
  for (;;) {
    std::vector<int> w(n, 0);
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < n; ++j) w[j] = gf_add[w[j]][gf_mul[coeff[i]][rows[i][j]]];
    words.push_back(w);
    int i = 0;
    while (i < k && ++coeff[i] == q) coeff[i++] = 0;
    // The carry runs off the end only after the last vector. For q = 2 and k = 2 the order is
    // (0,0), (1,0), (0,1), (1,1), then break. With k = 0 the single zero word is returned.
    if (i == k) break;
  }
  return words;
}

Matrix RandomMatrix(std::mt19937& rng, int k, int n, int q) {
  Matrix m(k, std::vector<int>(n));
  for (auto& row : m)
    for (auto& e : row) e = static_cast<int>(rng() % q);
  return m;
}

// genmat rows and columns are 1-based, so each entry of the 0-based matrix moves by one in both
// indices.
void LoadCode(genmat& g, const Matrix& rows, int n) {
  g.k = static_cast<Integer>(rows.size());
  g.n = n;
  for (int i = 0; i < g.k; ++i)
    for (int j = 0; j < n; ++j) g.rows[i + 1][j + 1] = static_cast<Byte>(rows[i][j]);
}

TEST(IntPower, ValuesAndSaturation) {
  struct Case { Integer x, e, expected; };
  // Results above 2147483647 saturate to that value. For example 46341^2 = 2147488281 saturates,
  // while 46340^2 = 2147395600 fits. By these cases a zero exponent gives 1 even for base 0, and a
  // negative exponent also gives 1.
  const Case cases[] = {
      {2, 14, 16384}, {5, 10, 9765625}, {3, 20, 2147483647}, {2, 63, 2147483647},
      {2, 100, 2147483647}, {7, 0, 1}, {0, 0, 1}, {0, 3, 0}, {4, -2, 1},
      {2, 30, 1 << 30}, {2, 31, 2147483647}, {46341, 2, 2147483647}, {46340, 2, 2147395600},
      {1, 2000000000, 1}};
  for (const auto& c : cases) EXPECT_EQ(IntPower(c.x, c.e), c.expected) << c.x << "^" << c.e;
}

TEST(RankOfRows, Examples) {
  UseField(2);
  const Matrix rows = {{1, 1, 0}, {1, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) incidence_matrix.rows[i + 1][j + 1] = static_cast<Byte>(rows[i][j]);
  // The first two rows are equal, so the rank is 2. An empty list of rows has rank 0.
  EXPECT_EQ(RankOfRows(3, 3, incidence_matrix), 2);
  EXPECT_EQ(RankOfRows(0, 3, incidence_matrix), 0);
  // The list itself is not changed.
  EXPECT_EQ(incidence_matrix.rows[2][1], 1);
  EXPECT_EQ(incidence_matrix.rows[2][2], 1);
}

TEST(RankOfRows, EqualsLogOfSpanSizeOnRandomLists) {
  std::mt19937 rng(20261212);
  for (Integer q : {2, 3, 4, 5, 7}) {
    UseField(q);
    for (int trial = 0; trial < 40; ++trial) {
      const int m = 1 + static_cast<int>(rng() % 6), n = 1 + static_cast<int>(rng() % 6);
      Matrix rows = RandomMatrix(rng, m, n, q);
      // A duplicated row makes the list dependent, so the rank falls below the row count.
      if (trial % 3 == 0) rows.push_back(rows[0]);  // a repeated row
      SCOPED_TRACE(testing::Message() << "q=" << q << " trial=" << trial);
      for (size_t i = 0; i < rows.size(); ++i)
        for (int j = 0; j < n; ++j) incidence_matrix.rows[i + 1][j + 1] = static_cast<Byte>(rows[i][j]);
      std::set<std::vector<int>> span;
      for (auto& w : AllCodewords(rows, n, q)) span.insert(w);
      int rank = 0;
      // The span holds q^rank words, so dividing its size by q until it reaches 1 counts the rank.
      // For q = 3 and 9 words: 9, 3, 1, giving rank 2.
      for (size_t size = span.size(); size > 1; size /= q) ++rank;
      EXPECT_EQ(RankOfRows(static_cast<Integer>(rows.size()), n, incidence_matrix), rank);
    }
  }
}

TEST(ProjectiveWeightDistribution, TimesQMinusOneIsTheWeightDistribution) {
  std::mt19937 rng(7);
  std::vector<Integer> A(lib_nmax + 1);
  for (Integer q : {2, 3, 4, 5, 7}) {
    UseField(q);
    for (int trial = 0; trial < 30; ++trial) {
      // Keeps the brute force small: at most 2^8 words for binary and 7^4 = 2401 for the largest
      // q.
      const int k = 1 + static_cast<int>(rng() % (q == 2 ? 8 : 4));
      const int n = 1 + static_cast<int>(rng() % 12);
      Matrix rows = RandomMatrix(rng, k, n, q);
      if (trial % 5 == 0)
        for (auto& row : rows) row[0] = 0;  // a zero coordinate
      SCOPED_TRACE(testing::Message() << "q=" << q << " k=" << k << " n=" << n << " trial=" << trial);
      LoadCode(full_code, rows, n);
      Integer d = -1;
      ProjectiveWeightDistribution(full_code, A, d);
      std::vector<Integer> expected(n + 1, 0);
      for (auto& w : AllCodewords(rows, n, q)) {
        int weight = 0;
        for (int e : w) weight += e != 0;
        if (weight > 0) ++expected[weight];
      }
      // Every nonzero combination (including those that give the zero word when the rows
      // are dependent) is visited once per scalar class.
      const Integer classes = (IntPower(q, k) - 1) / (q - 1);
      Integer visited = 0;
      for (int w = 1; w <= n; ++w) {
        // The q - 1 nonzero multiples of a word share its weight, so each class accounts for q - 1
        // words of the full distribution.
        EXPECT_EQ(A[w] * (q - 1), expected[w]) << "w=" << w;
        visited += A[w];
      }
      EXPECT_EQ(A[0], 0);
      EXPECT_LE(visited, classes);
      Integer least = 0;
      // Finds the least nonzero weight among the codewords. It stays 0 if every codeword is zero,
      // and d must then be 0 too.
      for (int w = 1; w <= n && least == 0; ++w)
        if (expected[w] != 0) least = w;
      EXPECT_EQ(d, least);
    }
  }
}

TEST(ProjectiveWeightDistribution, BinaryWalkWithBothBitCountsAtGroupEdges) {
  // Widths around the groups of eight entries, with the population-count instruction and
  // with the portable count; against the distribution of all codewords.
  const unsigned seed = 8080;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  std::vector<Integer> A(lib_nmax + 1);
  UseField(2);
  for (const int n : {7, 8, 9, 16, 17, 64, 65}) {
    const int k = 1 + static_cast<int>(rng() % 9);
    const Matrix rows = RandomMatrix(rng, k, n, 2);
    std::vector<Integer> expected(n + 1, 0);
    for (auto& w : AllCodewords(rows, n, 2)) {
      int weight = 0;
      // Binary entries are 0 or 1, so their sum is the weight.
      for (int e : w) weight += e;
      if (weight > 0) ++expected[weight];
    }
    for (const bool hardware : {true, false}) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " k=" << k << " instruction " << hardware);
      hardware_popcount_allowed = hardware;
      LoadCode(full_code, rows, n);
      Integer d = -1;
      ProjectiveWeightDistribution(full_code, A, d);
      // Restored to the default before the checks, so later tests run with the instruction
      // allowed.
      hardware_popcount_allowed = true;
      for (int w = 1; w <= n; ++w) EXPECT_EQ(A[w], expected[w]) << "w=" << w;
    }
  }
}

TEST(ProjectiveWeightDistribution, KnownCodes) {
  std::vector<Integer> A(lib_nmax + 1);
  Integer d = 0;
  UseField(2);
  // Each of the seven nonzero codewords here has weight 4, for example r1+r2 = 1001110. Because q
  // - 1 = 1, A equals the full distribution.
  LoadCode(full_code, {{1, 1, 1, 0, 1, 0, 0}, {0, 1, 1, 1, 0, 1, 0}, {0, 0, 1, 1, 1, 0, 1}}, 7);
  ProjectiveWeightDistribution(full_code, A, d);
  for (int w = 0; w <= 7; ++w) EXPECT_EQ(A[w], w == 4 ? 7 : 0) << w;
  EXPECT_EQ(d, 4);

  UseField(3);
  // The four classes are 101, 011, 112 and 120, with weights 2, 2, 3 and 2. That gives A[2] = 3,
  // A[3] = 1 and d = 2.
  LoadCode(full_code, {{1, 0, 1}, {0, 1, 1}}, 3);
  ProjectiveWeightDistribution(full_code, A, d);
  EXPECT_EQ(A[2], 3);
  EXPECT_EQ(A[3], 1);
  EXPECT_EQ(d, 2);

  // k = 1 visits exactly row 1.
  UseField(5);
  // The row has three nonzero entries, so its single class has weight 3.
  LoadCode(full_code, {{0, 3, 0, 4, 1}}, 5);
  ProjectiveWeightDistribution(full_code, A, d);
  for (int w = 0; w <= 5; ++w) EXPECT_EQ(A[w], w == 3 ? 1 : 0) << w;
  EXPECT_EQ(d, 3);
}

TEST(ProjectiveWeightDistribution, TextbookCodes) {
  std::vector<Integer> A(lib_nmax + 1);
  for (const auto& code : test::TextbookCodes()) {
    // The walk visits (q^k - 1) / (q - 1) classes, so codes with q^k above 2^20 are skipped, as
    // are codes longer than the arrays hold.
    if (code.n > lib_nmax || IntPower(code.q, code.k) > (1 << 20)) continue;
    SCOPED_TRACE(code.name);
    UseField(code.q);
    Matrix rows;
    for (const auto& r : code.rows) {
      rows.emplace_back();
      // Rows are stored as strings of digits, one character per entry.
      for (char c : r) rows.back().push_back(c - '0');
    }
    LoadCode(full_code, rows, code.n);
    Integer d = 0;
    ProjectiveWeightDistribution(full_code, A, d);
    std::vector<std::int64_t> full(code.n + 1, 0);
    // The products are formed in 64 bits. full[0] = 1 stands for the zero word, which A does not
    // count.
    for (int w = 1; w <= code.n; ++w) full[w] = static_cast<std::int64_t>(A[w]) * (code.q - 1);
    full[0] = 1;
    std::vector<std::int64_t> expected(code.n + 1, 0);
    for (auto [w, a] : code.weights) expected[w] = a;
    EXPECT_EQ(full, expected);
    EXPECT_EQ(d, code.d);
  }
}

// Runs body with the current directory set to dir.
template <class F>
void InDirectory(const std::filesystem::path& dir, F body) {
  // Saves the current directory so that later tests run in the directory they started in.
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  body();
  std::filesystem::current_path(here);
}

TEST(BitCountTable, LoadsFirst65535BytesAndIgnoresTheRest) {
  test::TempDir dir;
  test::CopyBitCountTable(dir.path());
  InDirectory(dir.path(), [] {
    InitTables();
    // Besides the bit counts, InitTables sets code_marker to '?'.
    EXPECT_EQ(code_marker, '?');
    // Entry v-1 holds the bit count of v, so a 65535-byte file gives one byte for each value
    // 1..65535. ASSERT stops at the first wrong entry.
    for (unsigned v = 1; v <= 65535; ++v) ASSERT_EQ(popcount_table[v - 1], std::popcount(v)) << v;
  });
  // Appends 100 extra bytes. A table equal to the true counts afterwards shows that bytes past
  // 65535 are not read into it.
  std::string longer = test::ReadFile(dir / "tabbin.pas") + std::string(100, '\x7f');
  test::WriteFile(dir / "tabbin.pas", longer);
  InDirectory(dir.path(), [] {
    InitTables();
    for (unsigned v = 1; v <= 65535; ++v) ASSERT_EQ(popcount_table[v - 1], std::popcount(v)) << v;
  });
}

TEST(BitCountTable, MissingOrShortFileIsARunTimeError) {
  test::TempDir dir;
  InDirectory(dir.path(), [] {
    try {
      InitTables();
      ADD_FAILURE() << "no error for a missing table";
    } catch (const RunTimeFailure& f) {
      EXPECT_EQ(f.name(), "File not found");
    }
  });
  // The file is one byte short of the 65535 the table needs.
  test::WriteFile(dir / "tabbin.pas", std::string(65534, '\1'));
  InDirectory(dir.path(), [] {
    try {
      InitTables();
      ADD_FAILURE() << "no error for a short table";
    } catch (const RunTimeFailure& f) {
      EXPECT_EQ(f.name(), "Read beyond end of file");
    }
  });
}

}  // namespace
}  // namespace morvane
