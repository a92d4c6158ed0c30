// Systematic form, the transform-recording reduction and basis extraction, against the
// oracle's rank and row spaces on random codes of every field.
#include <random>

#include "weights/weights_fixture.hpp"

namespace morvane {
namespace {

using test::oracle::Code;
using test::oracle::Word;
namespace oracle = test::oracle;

class BasisTest : public test::WeightsTest {};

Word Row(const genmat& g, int i, int n) {
  Word w(n);
  for (int c = 0; c < n; ++c) w[c] = g.rows[i][c + 1];
  return w;
}

// Rows 1..k of g with column c read from position p where column_permutation[p] = c.
std::vector<Word> RowsInInputOrder(const genmat& g, int k, int n) {
  std::vector<Word> rows;
  for (int i = 1; i <= k; ++i) {
    Word w(n);
    for (int p = 1; p <= n; ++p) w[column_permutation[p] - 1] = g.rows[i][p];
    rows.push_back(w);
  }
  return rows;
}

void ResetPermutation(int n) {
  for (int c = 1; c <= n; ++c) column_permutation[c] = static_cast<std::int16_t>(c);
}

TEST_F(BasisTest, ExtractBasisKeepsIndependentRowsAsRead) {
  genmat& g = test::WorkCode();
  genmat& dst = test::OtherCode();
  // Rows 1, 2, 1 + 2 and a zero row over GF(2): the basis is rows 1 and 2, not reduced.
  Code code{2, 5, {{1, 1, 0, 1, 0}, {0, 1, 1, 1, 1}, {1, 0, 1, 0, 1}, {0, 0, 0, 0, 0}}};
  oracle::Load(code, g);
  g.comment = " first code";
  ExtractBasis(g, dst);
  EXPECT_EQ(dst.k, 2);
  EXPECT_EQ(dst.n, 5);
  EXPECT_EQ(dst.q, 2);
  EXPECT_EQ(dst.comment, " first code");
  EXPECT_EQ(Row(dst, 1, 5), code.rows[0]);
  EXPECT_EQ(Row(dst, 2, 5), code.rows[1]);

  // Only zero rows, and no rows at all.
  oracle::Load(Code{3, 4, {{0, 0, 0, 0}, {0, 0, 0, 0}}}, g);
  ExtractBasis(g, dst);
  EXPECT_EQ(dst.k, 0);
  g.k = 0;
  ExtractBasis(g, dst);
  EXPECT_EQ(dst.k, 0);
}

// The elimination one entry at a time by the tables, as a naive twin of IncreasesRank.
bool NaiveIncreasesRank(Integer r, Integer rows, Integer n, std::vector<std::vector<Byte>>& m) {
  Integer count = 0;
  for (Integer i = 0; i < rows; ++i) {
    Integer c = 0;
    while (c < n && m[i][c] == 0) ++c;
    if (c >= n) continue;
    ++count;
    const Byte minus_inverse = gf_neg[gf_inv[m[i][c]]];
    for (Integer t = 0; t < rows; ++t) {
      if (t == i || m[t][c] == 0) continue;
      const Byte* scale = gf_mul[gf_mul[m[t][c]][minus_inverse]];
      for (Integer j = 0; j < n; ++j) m[t][j] = gf_add[m[t][j]][scale[m[i][j]]];
    }
  }
  return count > r;
}

TEST_F(BasisTest, IncreasesRankLeavesTheRowsOfTheNaiveElimination) {
  // Rows built up one at a time as the callers do, with widths around eight-entry groups;
  // over GF(4) and GF(16) also rows of 0 and 1 only, where whole groups are added at once.
  genmat& g = test::WorkCode();
  const unsigned seed = 97531;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  for (int trial = 0; trial < 300; ++trial) {
    const int q = std::vector<int>{2, 3, 4, 16, 4, 16}[trial % 6];
    const bool bits_only = trial % 6 >= 4;
    const Integer n = std::vector<Integer>{1, 7, 8, 9, 15, 16, 17, 63, 64, 65}[trial % 10];
    SetFieldTables(q);
    std::vector<std::vector<Byte>> naive;
    Integer accepted = 0;
    for (int step = 0; step < 12 && accepted < genmat_rows; ++step) {
      std::vector<Byte> row(n);
      for (auto& e : row) e = static_cast<Byte>(rng() % 3 == 0 ? 0 : rng() % (bits_only ? 2 : q));
      if (step % 4 == 3 && accepted > 0) row = naive[rng() % accepted];  // a dependent row
      naive.resize(accepted);
      naive.push_back(row);
      for (Integer c = 0; c < n; ++c) g.rows[accepted + 1][c + 1] = row[c];
      const bool expected = NaiveIncreasesRank(accepted, accepted + 1, n, naive);
      ASSERT_EQ(IncreasesRank(accepted, accepted + 1, n, g), expected)
          << "trial " << trial << " step " << step;
      for (Integer i = 0; i <= accepted; ++i)
        for (Integer c = 0; c < n; ++c)
          ASSERT_EQ(g.rows[i + 1][c + 1], naive[i][c])
              << "trial " << trial << " row " << i + 1 << " column " << c + 1;
      if (expected) ++accepted;
    }
  }
}

// A record of n <= 0 columns (the reader accepts one) has no nonzero entry: whatever an
// earlier record left in its rows and in the work rows, no row raises the rank.
TEST_F(BasisTest, RowsWithoutColumnsNeverRaiseTheRank) {
  genmat& g = test::WorkCode();
  genmat& dst = test::OtherCode();
  for (int q : {2, 3, 5}) {
    SCOPED_TRACE("q = " + std::to_string(q));
    oracle::Load(Code{q, 6, {{1, 1, 1, 1, 1, 1}, {0, 1, 1, 1, 1, 1}, {0, 0, 1, 1, 1, 1}}}, g);
    ExtractBasis(g, dst);  // leaves nonzero entries in the work rows
    ASSERT_EQ(dst.k, 3);
    for (Integer n : {0, -1, -7}) {
      g.n = n;
      ExtractBasis(g, dst);
      EXPECT_EQ(dst.k, 0) << "n = " << n;
      EXPECT_EQ(dst.n, n);
      EXPECT_FALSE(IncreasesRank(0, 3, n, g)) << "n = " << n;
    }
  }
}

TEST_F(BasisTest, ExtractBasisMatchesGreedyRankOnRandomCodes) {
  const unsigned seed = 20261212;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  genmat& g = test::WorkCode();
  genmat& dst = test::OtherCode();
  for (int q : {2, 3, 4, 5, 7}) {
    for (int trial = 0; trial < 20; ++trial) {
      std::uniform_int_distribution<int> size(1, 9), digit(0, q - 1), pick(0, 2);
      const int n = size(rng), rows = size(rng);
      Code code{q, n, {}};
      for (int i = 0; i < rows; ++i) {
        Word w(n);
        // A third of the rows are combinations of earlier ones (or zero).
        if (i > 0 && pick(rng) == 0) {
          const Word& a = code.rows[rng() % i];
          const Word& b = code.rows[rng() % i];
          const int s = digit(rng);
          for (int t = 0; t < n; ++t) w[t] = oracle::Add(q, a[t], oracle::Mul(q, s, b[t]));
        } else {
          for (int& e : w) e = digit(rng);
        }
        code.rows.push_back(w);
      }
      oracle::Load(code, g);
      // The same record as source and destination.
      const bool alias = trial % 2 == 1;
      ExtractBasis(g, alias ? g : dst);
      const genmat& out = alias ? g : dst;
      std::vector<Word> greedy;
      for (const Word& w : code.rows) {
        greedy.push_back(w);
        if (oracle::Rank(q, greedy) < static_cast<int>(greedy.size())) greedy.pop_back();
      }
      ASSERT_EQ(out.k, static_cast<int>(greedy.size())) << "q " << q << " trial " << trial;
      for (int i = 0; i < out.k; ++i) EXPECT_EQ(Row(out, i + 1, n), greedy[i]);
    }
  }
}

TEST_F(BasisTest, SystematicFormOnRandomCodes) {
  const unsigned seed = 777;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  genmat& g = test::WorkCode();
  for (int q : {2, 3, 4, 5, 7}) {
    test::UseField(q);
    for (int trial = 0; trial < 15; ++trial) {
      std::uniform_int_distribution<int> kk(1, 6), extra(0, 8), zero(0, 3);
      const int k = kk(rng), n = k + extra(rng);
      Code code = oracle::RandomCode(rng, q, k, n,
                                     trial % 3 == 0 ? oracle::Shape::zero_columns
                                                    : oracle::Shape::repeated_columns);
      // Some trials add a dependent row: rank r < k rows.
      if (trial % 4 == 1) {
        Word w(n);
        for (int t = 0; t < n; ++t) w[t] = oracle::Add(q, code.rows[0][t], code.rows[k - 1][t]);
        code.rows.push_back(w);
      }
      const int rows = code.k();
      const int rank = oracle::Rank(q, code.rows);
      const int ofs = trial % 2 == 0 ? 0 : std::min(zero(rng), n);
      oracle::Load(code, g);
      ResetPermutation(n);
      ReduceToSystematic(ofs, rows, n, g);
      // Rank of the window columns ofs+1..n decides the pivots.
      std::vector<Word> window;
      for (const Word& w : code.rows) window.emplace_back(w.begin() + ofs, w.end());
      const int r = oracle::Rank(q, window);
      for (int i = 1; i <= rows; ++i)
        for (int c = ofs + 1; c <= n; ++c) {
          if (i <= r && c <= ofs + r) {
            EXPECT_EQ(g.rows[i][c], i == c - ofs ? 1 : 0) << i << "," << c;
          } else if (i > r) {
            EXPECT_EQ(g.rows[i][c], 0) << i << "," << c;
          }
        }
      // The rows, columns put back, span the same space.
      const auto reduced = RowsInInputOrder(g, rows, n);
      std::vector<Word> both = code.rows;
      both.insert(both.end(), reduced.begin(), reduced.end());
      EXPECT_EQ(oracle::Rank(q, reduced), rank);
      EXPECT_EQ(oracle::Rank(q, both), rank);
    }
  }
}

TEST_F(BasisTest, ZeroFirstColumnIsExchangedAndRecorded) {
  test::UseField(3);
  genmat& g = test::WorkCode();
  oracle::Load(Code{3, 4, {{0, 0, 2, 1}, {0, 1, 1, 0}}}, g);
  ResetPermutation(4);
  ReduceToSystematic(0, 2, 4, g);
  // Column 2 holds the first pivot (row 2), then column 3 for row 1.
  EXPECT_EQ(column_permutation[1], 2);
  EXPECT_EQ(column_permutation[2], 3);
  EXPECT_EQ(Row(g, 1, 4), (Word{1, 0, 0, 1}));
  EXPECT_EQ(Row(g, 2, 4), (Word{0, 1, 0, 2}));
}

TEST_F(BasisTest, IdentityReductionRecordsTheRowTransform) {
  const unsigned seed = 4242;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  genmat& g = test::WorkCode();
  for (int q : {2, 3, 4, 5, 7}) {
    test::UseField(q);
    for (int trial = 0; trial < 10; ++trial) {
      const int k = 1 + trial % 5, n = k + 1 + trial;
      Code code = oracle::RandomCode(rng, q, k, n, oracle::Shape::plain);
      const int ofs = trial % 3;
      oracle::Load(code, g);
      ResetPermutation(n);
      ReduceWithIdentity(ofs, k, n, g);
      // New row i (columns in the new order) = sum_j T[i][j] * old row j in that order.
      for (int i = 1; i <= k; ++i)
        for (int p = 1; p <= n; ++p) {
          int sum = 0;
          for (int j = 1; j <= k; ++j)
            sum = oracle::Add(q, sum, oracle::Mul(q, g.rows[i][n + j],
                                                  code.rows[j - 1][column_permutation[p] - 1]));
          EXPECT_EQ(g.rows[i][p], sum) << "q " << q << " row " << i << " col " << p;
        }
    }
  }
  // An already systematic matrix keeps the identity as its transform.
  test::UseField(5);
  oracle::Load(Code{5, 5, {{1, 0, 0, 3, 4}, {0, 1, 0, 2, 2}, {0, 0, 1, 1, 0}}}, g);
  ResetPermutation(5);
  ReduceWithIdentity(0, 3, 5, g);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(g.rows[i][5 + j], i == j ? 1 : 0);
}

TEST_F(BasisTest, IdentityReductionRefusesRowsWiderThanTheRecord) {
  genmat& g = test::WorkCode();
  g.k = 2;
  EXPECT_THROW(ReduceWithIdentity(0, 2, lib_nmax - 1, g), RunTimeFailure);
}

#if MORVANE_PROGRAM_TOOLS
TEST_F(BasisTest, BasisOfVectorList) {
  genmatl& list = incidence_matrix;
  genmat& dst = test::OtherCode();
  Code rows{4, 3, {{1, 2, 3}, {2, 3, 1}, {3, 1, 2}, {0, 0, 0}, {1, 1, 1}}};
  // Over GF(4) row 2 is x times row 1 and row 3 is (x + 1) times row 1.
  list.count = rows.k();
  list.width = 3;
  list.q = 4;
  list.comment = " list";
  for (int i = 0; i < rows.k(); ++i)
    for (int c = 0; c < 3; ++c) list.rows[i + 1][c + 1] = static_cast<Byte>(rows.rows[i][c]);
  BasisOfVectorList(list, dst);
  EXPECT_EQ(dst.k, 2);
  EXPECT_EQ(dst.q, 4);
  EXPECT_EQ(dst.comment, " list");
  EXPECT_EQ(Row(dst, 1, 3), rows.rows[0]);
  EXPECT_EQ(Row(dst, 2, 3), rows.rows[4]);
}

TEST_F(BasisTest, VectorListOfRankAboveTheRecordIsRefused) {
  genmatl& list = incidence_matrix;
  genmat& dst = test::OtherCode();
  // 400 unit vectors of length 400, then a dependent row: 324 fit, the 325th is refused.
  list.count = 400;
  list.width = 400;
  list.q = 2;
  for (int i = 1; i <= 400; ++i)
    for (int c = 1; c <= 400; ++c) list.rows[i][c] = i == c ? 1 : 0;
  EXPECT_THROW(BasisOfVectorList(list, dst), RunTimeFailure);
  // Exactly 324 independent rows followed by dependent ones are accepted.
  list.count = 330;
  for (int i = 325; i <= 330; ++i)
    for (int c = 1; c <= 400; ++c) list.rows[i][c] = list.rows[i - 324][c];
  BasisOfVectorList(list, dst);
  EXPECT_EQ(dst.k, 324);
}
#endif

}  // namespace
}  // namespace morvane
