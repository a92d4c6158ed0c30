// Full weight distribution with the folded last row, against the brute-force distribution
// over all q^k codewords.
#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "field/u111p.hpp"
#include "weights/bitsliced.hpp"
#include "weights/folded_distribution.hpp"
#include "weights/brute_force_codes.hpp"

namespace morvane {
namespace {

using test::Matrix;

// Runs the routine of the code's q (bit-sliced for 2, 3, 4 unless bytes is set).
bool RunSpectrum(const genmat& code, bool bytes) {
  if (!bytes && code.q == 2) return SpectrumQ2(code, incidence_matrix);
  if (!bytes && code.q == 3) return SpectrumQ3(code, incidence_matrix);
  if (!bytes && code.q == 4) return SpectrumQ4(code, incidence_matrix);
  return SpectrumOtherQ(code);
}

void ExpectSpectrum(int q, const Matrix& m, bool bytes) {
  auto code = test::NewCode();
  test::FillCode(*code, q, m);
  for (int t = 0; t <= code->n; ++t) weight_distribution[t] = 12345;
  ASSERT_TRUE(RunSpectrum(*code, bytes));
  const auto expect = test::BruteForceDistribution(q, m);
  for (int t = 0; t <= code->n; ++t) ASSERT_EQ(weight_distribution[t], expect[t]) << "A_" << t;
}

using SpectrumCase = test::CodeShape;

class SpectrumAgainstBruteForce : public ::testing::TestWithParam<SpectrumCase> {};

// Random bases at the word boundaries, with zero columns and with k = 1; the bit-sliced
// routine of q (when there is one) and the byte routine both.
TEST_P(SpectrumAgainstBruteForce, RandomCodes) {
  const auto [q, k, n, zeros] = GetParam();
  for (int rep = 0; rep < 3; ++rep) {
    const std::uint64_t seed = 7919u * q + 131u * k + n + 100000u * rep;
    SCOPED_TRACE(test::SeedTrace(seed));
    std::mt19937_64 rng(seed);
    const Matrix m = test::RandomBasisWithZeroColumns(q, k, n, zeros, rng);
    if (q <= 4) {
      hardware_popcount_allowed = rep != 1;  // the portable kernels once
      ExpectSpectrum(q, m, false);
      hardware_popcount_allowed = true;
    }
    ExpectSpectrum(q, m, true);
  }
}

std::vector<SpectrumCase> SpectrumCases() {
  std::vector<SpectrumCase> cases;
  for (int q : {2, 3, 4, 5, 7}) {
    const int small_k = q == 2 ? 7 : q <= 4 ? 4 : 3;
    for (int n : {63, 64, 65, 128, 1200}) cases.push_back({q, n == 1200 ? 2 : small_k, n, 0});
    cases.push_back({q, 1, 5, 0});
    cases.push_back({q, 1, 70, 3});
    cases.push_back({q, small_k + 1, 20, 4});
    cases.push_back({q, small_k, 9, 0});
  }
  // The binary Gray-code walk: no step pair (k = 2), one (k = 3), deep walks for every word
  // count with a fixed loop (1 to 4 words) and beyond it.
  for (int k : {2, 3}) cases.push_back({2, k, 65, 0});
  for (int n : {127, 191, 192, 193, 256, 320}) cases.push_back({2, 13, n, 2});
  // The walks of q = 3 and 4: base-q counters carrying over several digits.
  for (int n : {64, 129}) {
    cases.push_back({3, 8, n, 1});
    cases.push_back({4, 6, n, 1});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Fields, SpectrumAgainstBruteForce, ::testing::ValuesIn(SpectrumCases()),
                         [](const auto& info) { return test::ShapeName(info.param); });

TEST(Spectrum, HammingCode) {
  const Matrix m = test::MatrixFromRows({"1000110", "0100101", "0010011", "0001111"});
  ExpectSpectrum(2, m, false);
  EXPECT_EQ(weight_distribution[3], 7);
  EXPECT_EQ(weight_distribution[4], 7);
  EXPECT_EQ(weight_distribution[7], 1);
}

// A last row without zeros fills the front exactly: front_count = n, a multiple of 64
// makes front_rest 0 and the mask empty.
TEST(FoldLastRow, FrontAndBackColumns) {
  SetFieldTables(3);
  auto src = test::NewCode();
  auto dst = test::NewCode();
  test::FillCode(*src, 3, test::MatrixFromRows({"1201201", "2021100"}));
  FoldLastRow(*dst, *src);
  // Row 2 nonzero at columns 1, 3, 4, 5 (values 2, 2, 1, 1): scaled by their inverses.
  EXPECT_EQ(dst->front_count, 4);
  EXPECT_EQ(dst->front_words, 1);
  EXPECT_EQ(dst->front_rest, 4);
  const int row1[7] = {2, 0, 1, 2, /*back, reversed: columns 7, 6, 2*/ 1, 0, 2};
  const int row2[7] = {1, 1, 1, 1, 0, 0, 0};
  for (int t = 1; t <= 7; ++t) {
    EXPECT_EQ(dst->rows[1][t], row1[t - 1]) << t;
    EXPECT_EQ(dst->rows[2][t], row2[t - 1]) << t;
  }
  // 64 columns with a full last row: no partial front word.
  SetFieldTables(2);
  Matrix m(2, std::vector<int>(64, 1));
  m[0][5] = 0;
  test::FillCode(*src, 2, m);
  FoldLastRow(*dst, *src);
  EXPECT_EQ(dst->front_count, 64);
  EXPECT_EQ(dst->front_words, 2);
  EXPECT_EQ(dst->front_rest, 0);
  ExpectSpectrum(2, m, false);
}

// Last rows with 64 and 128 ones and zeros elsewhere: the front ends on a word edge, so the
// mask of word front_words - 1 is empty while later words hold back columns; both kernels.
TEST(Spectrum, BinaryFrontEndingOnAWordEdge) {
  for (const int front : {64, 128}) {
    for (const bool hardware : {true, false}) {
      SCOPED_TRACE(testing::Message() << "front " << front << " instruction " << hardware);
      std::mt19937_64 rng(front + hardware);
      Matrix m = test::RandomBasis(2, 11, 200, rng);
      for (int t = 0; t < 200; ++t) m[10][t] = (t * 7) % 200 < front ? 1 : 0;
      hardware_popcount_allowed = hardware;
      ExpectSpectrum(2, m, false);
      hardware_popcount_allowed = true;
    }
  }
}

// Every distribution has A_0 = 1, multiples of q - 1 above and adds up to q^k.
TEST(Spectrum, Invariants) {
  for (int q : {2, 3, 4, 5, 7}) {
    SCOPED_TRACE("q " + std::to_string(q));
    std::mt19937_64 rng(q * 17);
    const int k = q == 2 ? 12 : q == 3 ? 7 : 5;
    auto code = test::NewCode();
    test::FillCode(*code, q, test::RandomBasis(q, k, 40, rng));
    ASSERT_TRUE(RunSpectrum(*code, q > 4));
    std::int64_t total = 0;
    for (int t = 0; t <= 40; ++t) {
      total += weight_distribution[t];
      if (t > 0) {
        EXPECT_EQ(weight_distribution[t] % (q - 1), 0);
      }
    }
    EXPECT_EQ(weight_distribution[0], 1);
    std::int64_t size = 1;
    for (int i = 0; i < k; ++i) size *= q;
    EXPECT_EQ(total, size);
  }
}

// q^k above 2^31: refused with the message, nothing enumerated, no wrapped counts.
TEST(Spectrum, RefusesCountsBeyond32Bits) {
  struct Case {
    int q, k;
  };
  for (const Case c : {Case{2, 32}, Case{3, 20}, Case{4, 16}, Case{5, 14}, Case{7, 12}}) {
    SCOPED_TRACE("q " + std::to_string(c.q) + " k " + std::to_string(c.k));
    auto code = test::NewCode();
    Matrix m(c.k, std::vector<int>(c.k + 3, 0));
    for (int i = 0; i < c.k; ++i) m[i][i] = 1;
    for (int i = 0; i < c.k; ++i) m[i][c.k] = m[i][c.k + 1] = m[i][c.k + 2] = 1;
    test::FillCode(*code, c.q, m);
    testing::internal::CaptureStdout();
    const bool done = RunSpectrum(*code, c.q > 4);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(done);
    EXPECT_EQ(out, std::string(kSpectrumTooLarge) + "\n");
    for (int t = 0; t <= code->n; ++t) EXPECT_EQ(weight_distribution[t], 0);
  }
}

}  // namespace
}  // namespace morvane
