// Three-pass minimum distance against the brute-force minimum over all q^k codewords.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "field/u111p.hpp"
#include "weights/bitsliced.hpp"
#include "weights/brute_force_codes.hpp"
#include "weights/info_sets.hpp"
#include "weights/min_distance3.hpp"

namespace morvane {
namespace {

using test::Matrix;

// Prepares the information sets and runs the routine of q (byte rows when bytes is set).
Integer ThreePassDistance(int q, const Matrix& m, bool bytes = false, Integer* count_out = nullptr) {
  static auto code = test::NewCode();
  test::FillCode(*code, q, m);
  code->code_ok = 1;
  PrepareInformationSets(*code, code->block_count);
  Integer d = -1, count = -1;
  if (bytes || q > 4) MinDistanceOtherQ(*code, d, count);
  else if (q == 2) MinDistanceQ2(*code, d, count);
  else if (q == 3) MinDistanceQ3(*code, d, count);
  else MinDistanceQ4(*code, d, count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(code->code_ok, 1);
  if (count_out) *count_out = count;
  return d;
}

// A binary [39,12,9] code on which lowering block depths without counting the blocks the
// pass had already lowered misses the lightest words (it reports 10).
TEST(MinDistanceThreePass, BinaryCode39x12HasDistance9) {
  const Matrix m = test::MatrixFromRows({
      "111101101001011110100101000010010111111", "011110110110100101010010001010000100000",
      "000010100101110010111000010100000011010", "001011011101101110110111110110001010111",
      "000001011000001010001100100110111110101", "001101000011000001110001010111101011100",
      "100011000101100100111001101010010001001", "000011010000101011110111010100101101100",
      "100010110100111010100011100111100011101", "001100111011011011000110101100111100110",
      "100100001000011110111111100001100011101", "100001111010011000000000100010000010000"});
  ASSERT_EQ(test::oracle::Rank(2, m), 12);
  ASSERT_EQ(test::BruteForceMinimumDistance(2, m), 9);
  EXPECT_EQ(ThreePassDistance(2, m), 9);
  EXPECT_EQ(ThreePassDistance(2, m, true), 9);
}

// Hundreds of random codes of length about 3k to 4k, every q: the third pass with its
// lowered depths runs on most of them.
class MinDistanceKernels : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { hardware_popcount_allowed = GetParam(); }
  void TearDown() override { hardware_popcount_allowed = true; }
};

TEST_P(MinDistanceKernels, RandomCodesAgainstBruteForce) {
  struct Range {
    int q, k_low, k_high;
  };
  int cases = 0;
  for (const Range r : {Range{2, 3, 13}, Range{3, 2, 8}, Range{4, 2, 6}, Range{5, 2, 5},
                        Range{7, 2, 4}}) {
    for (int rep = 0; rep < 80; ++rep) {
      const std::uint64_t seed = 1000003u * r.q + rep;
      SCOPED_TRACE(test::SeedTrace(seed));
      std::mt19937_64 rng(seed);
      const int k = r.k_low + static_cast<int>(rng() % (r.k_high - r.k_low + 1));
      const int n = 3 * k + static_cast<int>(rng() % (k + 1));
      SCOPED_TRACE("q " + std::to_string(r.q) + " [" + std::to_string(n) + "," +
                   std::to_string(k) + "]");
      const Matrix m = test::RandomBasis(r.q, k, n, rng);
      const int expect = test::BruteForceMinimumDistance(r.q, m);
      ASSERT_EQ(ThreePassDistance(r.q, m), expect);
      if (r.q <= 4 && rep % 4 == 0) {
        ASSERT_EQ(ThreePassDistance(r.q, m, true), expect);
      }
      ++cases;
    }
  }
  EXPECT_EQ(cases, 400);
}

// The kernels with the population-count instruction (where the processor has it) and the
// portable ones.
INSTANTIATE_TEST_SUITE_P(Popcount, MinDistanceKernels, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "hardware" : "portable"; });

using DistanceCase = test::CodeShape;

class MinDistanceBoundaries : public ::testing::TestWithParam<DistanceCase> {};

// Word boundaries of the rows (n - r_j around 64), long rows, zero columns and k = 1.
TEST_P(MinDistanceBoundaries, AgainstBruteForce) {
  const auto [q, k, n, zeros] = GetParam();
  for (int rep = 0; rep < 3; ++rep) {
    const std::uint64_t seed = 31u * n + 7u * k + q + 1000u * rep;
    SCOPED_TRACE(test::SeedTrace(seed));
    std::mt19937_64 rng(seed);
    const Matrix m = test::RandomBasisWithZeroColumns(q, k, n, zeros, rng);
    const int expect = test::BruteForceMinimumDistance(q, m);
    ASSERT_EQ(ThreePassDistance(q, m), expect);
    if (q <= 4) {
      ASSERT_EQ(ThreePassDistance(q, m, true), expect);
    }
  }
}

std::vector<DistanceCase> DistanceCases() {
  std::vector<DistanceCase> cases;
  for (int q : {2, 3, 4, 5}) {
    const int k = q == 2 ? 6 : 3;
    // n - k around the word sizes of the first block's rows
    // n + k fits the row width of 1200
    for (int n : {63, 64, 65, 128, 1198}) cases.push_back({q, n == 1198 ? 2 : k, n, 0});
    for (int n : {63 + k, 64 + k, 65 + k, 128 + k}) cases.push_back({q, k, n, 0});
    cases.push_back({q, 1, 1, 0});
    cases.push_back({q, 1, 9, 0});
    cases.push_back({q, 1, 40, 5});
    cases.push_back({q, k, 25, 6});
    cases.push_back({q, k, k, 0});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Fields, MinDistanceBoundaries, ::testing::ValuesIn(DistanceCases()),
                         [](const auto& info) { return test::ShapeName(info.param); });

// GF(4): with at least 20 useful blocks in the second pass, one empty line before block 20.
TEST(MinDistanceThreePass, Gf4EmptyLineBeforeBlock20OfTheSecondPass) {
  std::mt19937_64 rng(404);
  const Matrix m = test::RandomBasis(4, 4, 80, rng);
  const int expect = test::BruteForceMinimumDistance(4, m);
  ASSERT_GT(expect, 39);  // above the bound of single rows in 20 blocks: the second pass runs
  testing::internal::CaptureStdout();
  const Integer d = ThreePassDistance(4, m);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(d, expect);
  EXPECT_EQ(out, "\n");
  // The byte routine writes nothing.
  testing::internal::CaptureStdout();
  EXPECT_EQ(ThreePassDistance(4, m, true), expect);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The blocks a pass lowers never exceed its allowance x - wt + 1 for the lightest weight wt
// found, counting the blocks lowered before: the bound x - (blocks lowered) stays >= wt - 1.
TEST(LowerBlockDepths, CountsTheBlocksAlreadyLowered) {
  block_ranks.useful_blocks = 10;
  const Integer D = 3, x = 20;
  for (Integer b = 1; b <= 12; ++b) block_depth[b] = D;
  auto lowered = [&] {
    int c = 0;
    for (Integer b = 1; b <= 10; ++b) c += block_depth[b] == D - 1;
    return c;
  };
  LowerBlockDepths(18, x, 1, D);  // start of the pass with d = 18: blocks 1..3
  EXPECT_EQ(lowered(), 3);
  for (Integer b = 1; b <= 3; ++b) EXPECT_EQ(block_depth[b], D - 1);
  LowerBlockDepths(16, x, 6, D);  // weight 16 found in block 6: two more, from block 6
  EXPECT_EQ(lowered(), 5);
  EXPECT_EQ(block_depth[6], D - 1);
  EXPECT_EQ(block_depth[7], D - 1);
  EXPECT_EQ(block_depth[8], D);
  LowerBlockDepths(16, x, 8, D);  // nothing lighter: no allowance left
  EXPECT_EQ(lowered(), 5);
  LowerBlockDepths(10, x, 9, D);  // more than the useful blocks left: 9 and 10 only
  EXPECT_EQ(lowered(), 7);
  EXPECT_EQ(block_depth[11], D);  // blocks past useful_blocks are never touched
  LowerBlockDepths(5, 0, 1, D);  // x = 0 (first two passes): nothing
  EXPECT_EQ(lowered(), 7);
  LowerBlockDepths(25, x, 1, D);  // wt above the bound: nothing
  EXPECT_EQ(lowered(), 7);

  // Random sequences of lighter words: the bound of the pass stays at least wt - 1.
  std::mt19937_64 rng(77);
  for (int trial = 0; trial < 500; ++trial) {
    SCOPED_TRACE(test::SeedTrace(77) + " trial " + std::to_string(trial));
    const Integer useful = 1 + static_cast<Integer>(rng() % 30);
    block_ranks.useful_blocks = useful;
    const Integer xb = 1 + static_cast<Integer>(rng() % 60);
    for (Integer b = 1; b <= useful; ++b) block_depth[b] = D;
    Integer wt = xb + 1 - static_cast<Integer>(rng() % 4);
    LowerBlockDepths(wt, xb, 1, D);
    for (int step = 0; step < 6 && wt > 1; ++step) {
      wt -= 1 + static_cast<Integer>(rng() % 3);
      const Integer j = 1 + static_cast<Integer>(rng() % useful);
      LowerBlockDepths(wt, xb, j, D);
      int c = 0;
      for (Integer b = 1; b <= useful; ++b) c += block_depth[b] == D - 1;
      ASSERT_LE(c, std::max(0, xb - wt + 1));
    }
  }
}

TEST(MinDistanceThreePass, HammingAndTernaryTextbookCodes) {
  EXPECT_EQ(ThreePassDistance(2, test::MatrixFromRows({"1000110", "0100101", "0010011", "0001111"})), 3);
  EXPECT_EQ(ThreePassDistance(3, test::MatrixFromRows({"1011", "0112"})), 3);
}

}  // namespace
}  // namespace morvane
