// Information-set blocks: the textbook cases and the invariants on random codes of every
// field (windows disjoint and covering the nonzero columns, each block systematic on its
// window and generating the code, transforms that recover coefficients, packed rows).
#include <random>
#include <set>

#include "weights/weights_fixture.hpp"

namespace morvane {
namespace {

using test::oracle::Code;
using test::oracle::Word;
namespace oracle = test::oracle;

class InfoSetsTest : public test::WeightsTest {};

Code Hamming() {
  return Code{2, 7, {{1, 0, 0, 0, 1, 1, 0}, {0, 1, 0, 0, 1, 0, 1}, {0, 0, 1, 0, 0, 1, 1},
                     {0, 0, 0, 1, 1, 1, 1}}};
}

Integer Prepare(const Code& code) {
  genmat& g = test::WorkCode();
  oracle::Load(code, g);
  PrepareInformationSets(g, g.block_count);
  return g.block_count;
}

// Checks every invariant of the blocks of code.
void CheckBlocks(const Code& code) {
  const int q = code.q, k = code.k(), n = code.n;
  const Integer m = Prepare(code);
  ASSERT_EQ(block_ranks.m, m);
  ASSERT_EQ(block_ranks.k, k);
  // saved_permutation is a permutation of 1..n.
  std::set<int> seen;
  for (int p = 1; p <= n; ++p) seen.insert(saved_permutation[p]);
  ASSERT_EQ(static_cast<int>(seen.size()), n);
  // Windows: consecutive from column 1, covering exactly the nonzero columns.
  std::set<int> nonzero, covered;
  for (int t = 0; t < n; ++t)
    for (const Word& row : code.rows) {
      if (row[t] != 0) nonzero.insert(t + 1);
    }
  int next = 1;
  for (int j = 1; j <= m; ++j) {
    ASSERT_GE(block_ranks.rank[j], 1);
    if (j > 1) {
      EXPECT_LE(block_ranks.rank[j], block_ranks.rank[j - 1]);
    }
    EXPECT_EQ(block_ranks.start[j], next);
    EXPECT_EQ(block_ranks.end[j], next + block_ranks.rank[j] - 1);
    EXPECT_EQ(info_blocks[j].block_count, block_ranks.rank[j]);
    for (int p = block_ranks.start[j]; p <= block_ranks.end[j]; ++p) covered.insert(saved_permutation[p]);
    next = block_ranks.end[j] + 1;
  }
  EXPECT_EQ(covered, nonzero);
  EXPECT_EQ(block_ranks.rank[1], k);
  for (int j = 1; j <= m; ++j) {
    SCOPED_TRACE("block " + std::to_string(j));
    const genmat& b = info_blocks[j];
    const int r = block_ranks.rank[j], s = block_ranks.start[j];
    // Systematic on the window: identity in rows 1..r, zero in rows r+1..k.
    for (int i = 1; i <= k; ++i)
      for (int p = s; p <= block_ranks.end[j]; ++p)
        EXPECT_EQ(b.rows[i][p], (i <= r && p - s + 1 == i) ? 1 : 0) << i << "," << p;
    // The rows, put back in input order, generate the code.
    std::vector<Word> rows = code.rows;
    for (int i = 1; i <= k; ++i) {
      Word w(n);
      for (int p = 1; p <= n; ++p) w[saved_permutation[p] - 1] = b.rows[i][p];
      rows.push_back(w);
    }
    EXPECT_EQ(oracle::Rank(q, rows), k);
    // Transform: block j = T_j * block 1 on columns 1..n.
    for (int i = 1; i <= k; ++i)
      for (int p = 1; p <= n; ++p) {
        int sum = 0;
        for (int t = 1; t <= k; ++t)
          sum = oracle::Add(q, sum, oracle::Mul(q, b.rows[i][n + t], info_blocks[1].rows[t][p]));
        ASSERT_EQ(b.rows[i][p], sum);
      }
    // S_j recovers the coefficients of every combination of the block's rows.
    for (int trial = 0; trial < 8; ++trial) {
      Word z(k), c(n, 0);
      for (int t = 0; t < k; ++t) z[t] = (trial * 7 + t * 3 + j) % q;
      for (int t = 0; t < k; ++t)
        for (int p = 0; p < n; ++p) c[p] = oracle::Add(q, c[p], oracle::Mul(q, z[t], b.rows[t + 1][p + 1]));
      for (int t = 1; t <= k; ++t) {
        int sum = 0;
        for (int u = 1; u <= k; ++u)
          sum = oracle::Add(q, sum, oracle::Mul(q, block_transforms[j].rows[t][u], c[u - 1]));
        EXPECT_EQ(sum, z[t - 1]) << "coefficient " << t;
      }
    }
    // Packed rows of q = 2 hold the byte rows.
    if (q == 2) {
      for (int i = 1; i <= k; ++i)
        for (int p = 1; p <= n; ++p)
          ASSERT_EQ((packed_blocks[j][i][(p - 1) / 16] >> ((p - 1) % 16)) & 1, b.rows[i][p]);
    }
  }
}

TEST_F(InfoSetsTest, HammingCodeHasTwoBlocks) {
  weight_distribution[0] = 12345;
  EXPECT_EQ(Prepare(Hamming()), 2);
  EXPECT_EQ(block_ranks.rank[1], 4);
  EXPECT_EQ(block_ranks.rank[2], 3);
  EXPECT_EQ(block_ranks.start[2], 5);
  EXPECT_EQ(block_ranks.end[2], 7);
  EXPECT_EQ(weight_distribution[0], 12345);
  CheckBlocks(Hamming());
  EXPECT_EQ(BlockLowerBound(1), 2);
  EXPECT_EQ(BlockLowerBound(2), 4);
  EXPECT_EQ(block_ranks.useful_blocks, 2);
  EXPECT_EQ(BlockLowerBound(0), 0);
  EXPECT_EQ(block_ranks.useful_blocks, 1);
}

TEST_F(InfoSetsTest, ZeroColumnStaysOutsideEveryWindow) {
  Code code{3, 6, {{1, 0, 0, 2, 0, 1}, {0, 1, 0, 1, 0, 1}, {0, 0, 1, 1, 0, 2}}};
  EXPECT_EQ(Prepare(code), 2);
  EXPECT_EQ(block_ranks.end[2], 5);
  EXPECT_EQ(saved_permutation[6], 5);
  CheckBlocks(code);
}

TEST_F(InfoSetsTest, RepetitionCodeHasOneBlockPerColumn) {
  for (int q : {2, 5}) {
    const int n = 60;
    Code code{q, n, {Word(n, 1)}};
    EXPECT_EQ(Prepare(code), n);
    for (int j = 1; j <= n; ++j) EXPECT_EQ(block_ranks.rank[j], 1);
    CheckBlocks(code);
  }
}

TEST_F(InfoSetsTest, LongestRepetitionCodeFitsTheBlockTable) {
  const int n = lib_nmax - 1;
  Code code{2, n, {Word(n, 1)}};
  EXPECT_EQ(Prepare(code), n);
  EXPECT_EQ(block_ranks.end[n], n);
}

TEST_F(InfoSetsTest, PackedRowLayout) {
  genmat& block = info_blocks[1];
  for (int c = 1; c <= 20; ++c) block.rows[1][c] = (c == 1 || c == 16 || c == 17) ? 1 : 0;
  packed_blocks[1][1][2] = 0xFFFF;  // beyond n div 16: left alone
  PackBinaryBlocks(1, 20, 1);
  EXPECT_EQ(packed_blocks[1][1][0], 0x8001);
  EXPECT_EQ(packed_blocks[1][1][1], 0x0001);
  EXPECT_EQ(packed_blocks[1][1][2], 0xFFFF);
}

TEST_F(InfoSetsTest, InvariantsOnRandomCodes) {
  const unsigned seed = 31337;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  for (int q : {2, 3, 4, 5, 7}) {
    for (int trial = 0; trial < 12; ++trial) {
      std::uniform_int_distribution<int> kk(1, 8), extra(0, 14);
      const int k = kk(rng), n = k + extra(rng);
      const auto shape = static_cast<oracle::Shape>(trial % 3);
      SCOPED_TRACE("q " + std::to_string(q) + " k " + std::to_string(k) + " n " + std::to_string(n) +
                   " shape " + std::to_string(trial % 3));
      CheckBlocks(oracle::RandomCode(rng, q, k, n, shape));
    }
  }
}

TEST_F(InfoSetsTest, WideBinaryCodeAcrossWordEdges) {
  const unsigned seed = 99;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  for (int n : {63, 64, 65, 127, 128, 129})
    CheckBlocks(oracle::RandomCode(rng, 2, 20, n, oracle::Shape::repeated_columns));
}

TEST_F(InfoSetsTest, RefusedCodes) {
  genmat& g = test::WorkCode();
  // Dependent rows.
  oracle::Load(Code{3, 4, {{1, 2, 0, 1}, {2, 1, 0, 2}}}, g);
  EXPECT_THROW(PrepareInformationSets(g, g.block_count), RunTimeFailure);
  // n + k above the row width.
  g.k = 2;
  g.n = lib_nmax - 1;
  EXPECT_THROW(PrepareInformationSets(g, g.block_count), RunTimeFailure);
  // The zero-dimensional code has no block.
  g.k = 0;
  g.n = 5;
  g.q = 2;
  PrepareInformationSets(g, g.block_count);
  EXPECT_EQ(g.block_count, 0);
  EXPECT_EQ(BlockLowerBound(3), -1);
}

}  // namespace
}  // namespace morvane
