// Counts of codewords up to a weight against the brute-force distribution.
#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <sstream>

#include "field/u111p.hpp"
#include "weights/bitsliced.hpp"
#include "weights/brute_force_codes.hpp"
#include "weights/count_weights.hpp"
#include "weights/info_sets.hpp"

namespace morvane {
namespace {

using test::Matrix;

void RunCounts(int q, const Matrix& m, Integer w) {
  static auto code = test::NewCode();
  test::FillCode(*code, q, m);
  PrepareInformationSets(*code, code->block_count);
  for (int t = 0; t <= code->n; ++t) weight_distribution[t] = 999;
  if (q == 2) CountWeightsUpToQ2(*code, w);
  else if (q == 3) CountWeightsUpToQ3(*code, w);
  else CountWeightsUpToQ4(*code, w);
}

// A[t] is the brute-force count for t <= w and 0 above; A[0] = 1.
void ExpectCounts(int q, const Matrix& m, Integer w) {
  SCOPED_TRACE("w " + std::to_string(w));
  RunCounts(q, m, w);
  const auto expect = test::BruteForceDistribution(q, m);
  const int n = static_cast<int>(m[0].size());
  EXPECT_EQ(weight_distribution[0], 1);
  for (int t = 1; t <= n; ++t) ASSERT_EQ(weight_distribution[t], t <= w ? expect[t] : 0) << "A_" << t;
}

using CountCase = test::CodeShape;

class CountsAgainstBruteForce : public ::testing::TestWithParam<CountCase> {};

// Every bound w from 0 to n on random codes: word boundaries, zero columns, k = 1, and
// codes long enough for several blocks (GF(2) lowers the depth of the first blocks).
TEST_P(CountsAgainstBruteForce, EveryBound) {
  const auto [q, k, n, zeros] = GetParam();
  for (int rep = 0; rep < 2; ++rep) {
    const std::uint64_t seed = 101u * q + 13u * k + n + 5000u * rep;
    SCOPED_TRACE(test::SeedTrace(seed));
    std::mt19937_64 rng(seed);
    const Matrix m = test::RandomBasisWithZeroColumns(q, k, n, zeros, rng);
    const int step = n > 200 ? n / 7 : 1;
    for (int w = 0; w <= n; w += step) ExpectCounts(q, m, w);
    ExpectCounts(q, m, n);
  }
}

std::vector<CountCase> CountCases() {
  std::vector<CountCase> cases;
  for (int q : {2, 3, 4}) {
    const int k = q == 2 ? 8 : q == 3 ? 5 : 4;
    for (int n : {63, 64, 65, 128}) cases.push_back({q, k, n, 0});
    cases.push_back({q, 2, 1198, 0});
    cases.push_back({q, 1, 1, 0});
    cases.push_back({q, 1, 12, 3});
    cases.push_back({q, k, 3 * k + 1, 0});
    cases.push_back({q, k, 30, 5});
    cases.push_back({q, k, k, 0});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Fields, CountsAgainstBruteForce, ::testing::ValuesIn(CountCases()),
                         [](const auto& info) { return test::ShapeName(info.param); });

// Many short random codes at the bounds near their minimum distance.
TEST(CountWeightsUpTo, RandomCodesNearTheMinimumDistance) {
  for (bool hardware : {true, false})
  for (int q : {2, 3, 4}) {
    hardware_popcount_allowed = hardware;
    for (int rep = 0; rep < 40; ++rep) {
      const std::uint64_t seed = 777u * q + rep;
      SCOPED_TRACE(test::SeedTrace(seed));
      std::mt19937_64 rng(seed);
      const int k = 2 + static_cast<int>(rng() % (q == 2 ? 10 : 5));
      const int n = 2 * k + static_cast<int>(rng() % (2 * k + 1));
      const Matrix m = test::RandomBasis(q, k, n, rng);
      const int d = test::BruteForceMinimumDistance(q, m);
      for (int w = d - 1; w <= d + 2 && w <= n; ++w) ExpectCounts(q, m, w);
    }
  }
  hardware_popcount_allowed = true;
}

TEST(CountWeightsUpTo, HammingCodeUpToThree) {
  const Matrix m = test::MatrixFromRows({"1000110", "0100101", "0010011", "0001111"});
  RunCounts(2, m, 3);
  const int expect[8] = {1, 0, 0, 7, 0, 0, 0, 0};
  for (int t = 0; t <= 7; ++t) EXPECT_EQ(weight_distribution[t], expect[t]) << t;
}

// Unpacking writes whole words; position 1200 and the rest of the last word are held.
TEST(UnpackPlanes, WholeWordsAndValues) {
  static PlaneRow row;
  static UnpackedWord v;
  for (int p = 0; p < 3; ++p)
    for (int w = 0; w < kPlaneWords; ++w) row.plane[p][w] = 0;
  row.plane[1][0] = 0b0101;  // positions 1 and 3
  row.plane[2][0] = 0b0110;  // positions 2 and 3
  row.plane[1][18] = PlaneWord{1} << 63;  // position 1216
  UnpackPlanesQ4(v, row, 19);
  EXPECT_EQ(v[1], 1);
  EXPECT_EQ(v[2], 2);
  EXPECT_EQ(v[3], 3);
  EXPECT_EQ(v[4], 0);
  EXPECT_EQ(v[1216], 1);
  UnpackPlanesQ2(v, row, 19);
  EXPECT_EQ(v[2], 0);
  EXPECT_EQ(v[3], 1);
  // GF(3): position 3 is set in both planes: reported, value 2, the rest goes on.
  row.plane[1][18] = 0;
  std::istringstream enters("\n\nrest\n");
  std::streambuf* saved = std::cin.rdbuf(enters.rdbuf());
  testing::internal::CaptureStdout();
  UnpackPlanesQ3(v, row, 19);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR fg\n");
  std::cin.rdbuf(saved);
  std::string left;
  std::getline(enters, left);
  EXPECT_EQ(left, "rest");  // exactly two lines were read
  EXPECT_EQ(v[1], 1);
  EXPECT_EQ(v[2], 2);
  EXPECT_EQ(v[3], 2);
}

}  // namespace
}  // namespace morvane
