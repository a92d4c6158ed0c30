// Matrix preparation and column runs of the extension programs, against direct checks.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "build_config.hpp"
#include "common/stapq_l.hpp"
#include "field/u111p.hpp"

namespace morvane {
namespace {

// Tests the matrix routines of the extension programs on one shared 1-based matrix. SetRows writes
// test rows from position (1,1) and Row reads a row back. Each test fills the cells it needs
// before calling PowerOfQ, GroupEqualColumns, SortColumns or NormalizedSystematicForm. SetRows
// overwrites only the cells it is given, so entries from earlier tests stay outside them. RankOf
// and the Spectrum lambda check results separately through gf_add, gf_mul, gf_neg and gf_inv, so
// SetFieldTables must run before them.
ext_matrix matrix;  // large: static storage

// Entry rows[r][c] lands at matrix[r + 1][c + 1], so {{1, 0}} sets matrix[1][1] = 1 and
// matrix[1][2] = 0.
void SetRows(const std::vector<std::vector<Integer>>& rows) {
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) matrix[r + 1][c + 1] = rows[r][c];
  }
}

std::vector<Integer> Row(Integer r, Integer n) {
  std::vector<Integer> out;
  for (Integer c = 1; c <= n; ++c) out.push_back(matrix[r][c]);
  return out;
}

TEST(PowerOfQ, PowersOfTheBuildField) {
  EXPECT_EQ(PowerOfQ(build.q, 0), 1);
  // A negative exponent gives 1, the same as exponent 0.
  EXPECT_EQ(PowerOfQ(build.q, -3), 1);
  Integer expect = 1;
  for (Integer e = 1; e <= 10; ++e) {
    expect *= build.q;
    EXPECT_EQ(PowerOfQ(build.q, e), expect);
  }
  if (build.q == 5) {
    EXPECT_GT(PowerOfQ(5, 6), build.max_codewords);
    EXPECT_LE(PowerOfQ(5, 5), build.max_codewords);
  }
}

TEST(PowerOfQ, OverflowIsRefused) { EXPECT_THROW(PowerOfQ(build.q, 40), RunTimeFailure); }

TEST(GroupEqualColumns, RunsOfTheFirstRow) {
  SetRows({{1, 1, 1, 0, 0, 0}});
  column_blocks blocks{};
  // Judged by the expectations, the last argument is an exclusive column bound: 7 covers columns
  // 1..6, 5 cuts the second run to 4..4, and 1 leaves no run. Runs are numbered from 1.
  GroupEqualColumns(matrix, blocks, 6, 1, 7);
  ASSERT_EQ(blocks.count, 2);
  EXPECT_EQ(blocks.runs[1].first, 1);
  EXPECT_EQ(blocks.runs[1].last, 3);
  EXPECT_EQ(blocks.runs[2].first, 4);
  EXPECT_EQ(blocks.runs[2].last, 6);
  GroupEqualColumns(matrix, blocks, 6, 1, 5);
  ASSERT_EQ(blocks.count, 2);
  EXPECT_EQ(blocks.runs[2].first, 4);
  EXPECT_EQ(blocks.runs[2].last, 4);
  GroupEqualColumns(matrix, blocks, 6, 1, 1);
  EXPECT_EQ(blocks.count, 0);
}

TEST(GroupEqualColumns, RunsOverSeveralRowsSplitRunsOfFewerRows) {
  SetRows({{1, 1, 1, 1, 0, 0}, {1, 1, 0, 0, 0, 1}});
  column_blocks blocks{};
  // Columns read down both rows are (1,1), (1,1), (1,0), (1,0), (0,0), (0,1), so equal neighbours
  // give the runs 1-2, 3-4, 5 and 6.
  GroupEqualColumns(matrix, blocks, 6, 2, 7);
  ASSERT_EQ(blocks.count, 4);
  const Integer expect[4][2] = {{1, 2}, {3, 4}, {5, 5}, {6, 6}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(blocks.runs[i + 1].first, expect[i][0]);
    EXPECT_EQ(blocks.runs[i + 1].last, expect[i][1]);
  }
}

TEST(GroupEqualColumns, ColumnsBeyondTheMatrixAreRefused) {
  column_blocks blocks{};
  // A bound of nmax + 2 reaches past the matrix's last column, so the call must throw.
  EXPECT_THROW(GroupEqualColumns(matrix, blocks, 0, 1, build.nmax + 2), RunTimeFailure);
}

TEST(SortColumns, SortsTheGivenRangeDescending) {
  SetRows({{1, 0, 1, 0, 1, 1, 0}, {0, 1, 0, 1, 1, 0, 1}});
  // The expected rows keep columns 1 and 2 in place. Columns 3..7 are reordered so that row-1
  // entries of 1 come first, in their old order: (1,0), (1,1), (1,0), then (0,1), (0,1).
  SortColumns(2, 7, 4, matrix, 7);
  EXPECT_EQ(Row(1, 7), (std::vector<Integer>{1, 0, 1, 1, 1, 0, 0}));
  EXPECT_EQ(Row(2, 7), (std::vector<Integer>{0, 1, 0, 1, 0, 1, 1}));
}

// Rank of the k x n matrix held in matrix, by elimination on a copy.
int RankOf(Integer k, Integer n) {
  // Elimination works on a 0-based copy, so the shared matrix is left as it was.
  std::vector<std::vector<Integer>> a(k, std::vector<Integer>(n));
  for (Integer r = 0; r < k; ++r)
    for (Integer c = 0; c < n; ++c) a[r][c] = matrix[r + 1][c + 1];
  int rank = 0;
  for (Integer c = 0; c < n && rank < k; ++c) {
    int p = -1;
    // Any nonzero entry serves as pivot; this loop keeps the last one found.
    for (int r = rank; r < k; ++r)
      if (a[r][c] != 0) p = r;
    if (p < 0) continue;
    std::swap(a[p], a[rank]);
    Byte inv = gf_inv[a[rank][c]];
    // Multiplying by the inverse makes the pivot 1 before the other rows are cleared.
    for (auto& x : a[rank]) x = gf_mul[x][inv];
    for (int r = 0; r < k; ++r) {
      if (r == rank || a[r][c] == 0) continue;
      Byte f = static_cast<Byte>(a[r][c]);
      // Subtracting f times the pivot row is done as adding its negation, since the field tables
      // have no subtraction.
      for (Integer j = 0; j < n; ++j) a[r][j] = gf_add[a[r][j]][gf_neg[gf_mul[f][a[rank][j]]]];
    }
    ++rank;
  }
  return rank;
}

TEST(NormalizedSystematicForm, RandomFullRankMatricesGiveIdentityAndBinaryFirstRow) {
  SetFieldTables(build.q);
  // A fixed seed makes every failing trial reproducible from the trace.
  const unsigned seed = 20261212;
  SCOPED_TRACE(seed);
  std::mt19937 random(seed);
  for (int trial = 0; trial < 200; ++trial) {
    Integer k = 1 + static_cast<Integer>(random() % 5);
    // k is in 1..5 and n in k..k+5.
    Integer n = k + static_cast<Integer>(random() % 6);
    for (Integer r = 1; r <= k; ++r)
      for (Integer c = 1; c <= n; ++c) matrix[r][c] = static_cast<Integer>(random() % build.q);
    // Rank-deficient draws are skipped, since the identity asserted below needs rank k.
    if (RankOf(k, n) < k) continue;
    // Weight multiset of the code is kept by the form (monomial equivalence).
    auto Spectrum = [&] {
      std::vector<int> counts(n + 1);
      Integer total = PowerOfQ(build.q, k);
      for (Integer m = 0; m < total; ++m) {
        Integer x = m;
        std::vector<Integer> coef(k + 1);
        // The base-q digits of m become the coefficients. For q = 3, k = 2 and m = 5, coef[1] = 2
        // and coef[2] = 1.
        for (Integer r = 1; r <= k; ++r) { coef[r] = x % build.q; x /= build.q; }
        int w = 0;
        for (Integer c = 1; c <= n; ++c) {
          Byte s = 0;
          for (Integer r = 1; r <= k; ++r) s = gf_add[s][gf_mul[coef[r]][matrix[r][c]]];
          w += s != 0;
        }
        ++counts[w];
      }
      return counts;
    };
    auto before = Spectrum();
    NormalizedSystematicForm(k, n, matrix);
    for (Integer r = 1; r <= k; ++r)
      for (Integer c = 1; c <= k; ++c) ASSERT_EQ(matrix[r][c], r == c ? 1 : 0) << trial;
    // After normalisation every entry of the first row is 0 or 1.
    for (Integer c = 1; c <= n; ++c) ASSERT_LE(matrix[1][c], 1) << trial;
    // An unchanged weight spectrum shows that the rewriting kept an equivalent code.
    ASSERT_EQ(Spectrum(), before) << trial;
  }
}

TEST(NormalizedSystematicForm, CodeInFormAIGetsIdentityInFront) {
  SetFieldTables(build.q);
  // The input has the identity in columns 4..6. The expected output has it in columns 1..3.
  SetRows({{1, 0, 1, 1, 0, 0}, {0, 1, 1, 0, 1, 0}, {1, 1, 0, 0, 0, 1}});
  NormalizedSystematicForm(3, 6, matrix);
  EXPECT_EQ(Row(1, 6), (std::vector<Integer>{1, 0, 0, 1, 0, 1}));
  EXPECT_EQ(Row(2, 6), (std::vector<Integer>{0, 1, 0, 0, 1, 1}));
  EXPECT_EQ(Row(3, 6), (std::vector<Integer>{0, 0, 1, 1, 1, 0}));
}

}  // namespace
}  // namespace morvane
