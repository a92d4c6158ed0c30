// Plane layout, word population count, plane builders and plane adders against byte
// arithmetic with the field tables.
#include <gtest/gtest.h>

#include <random>

#include "field/u111p.hpp"
#include "weights/bitsliced.hpp"
#include "weights/brute_force_codes.hpp"
#include "weights/info_sets.hpp"
#include "weights/min_tup.hpp"

namespace morvane {
namespace {

using test::NewCode;
using test::SeedTrace;

// The hardware count equals the sum of popcount16 over the four quarters, popcount16 being
// the start-up copy of the bit-count table.
TEST(Popcount64, AgreesWithTheBitCountTableOnQuarters) {
  InitTables();  // the table of the run directory
  InitMinTup();
  std::mt19937_64 rng(11);
  for (int i = 0; i < 20000; ++i) {
    PlaneWord w = rng();
    if (i % 4 == 1) w &= rng();  // sparse words
    if (i % 4 == 2) w |= rng();  // dense words
    if (i == 0) w = 0;
    if (i == 1) w = ~PlaneWord{0};
    int table_sum = 0;
    for (int quarter = 0; quarter < 4; ++quarter) {
      const unsigned v = static_cast<unsigned>(w >> (16 * quarter)) & 0xFFFF;
      if (v != 0) table_sum += popcount_table[v - 1];
    }
    ASSERT_EQ(Popcount64(w), table_sum) << std::hex << w;
    const int quarters = popcount16[w & 0xFFFF] + popcount16[w >> 16 & 0xFFFF] +
                         popcount16[w >> 32 & 0xFFFF] + popcount16[w >> 48];
    ASSERT_EQ(Popcount64(w), quarters) << std::hex << w;
    Integer sum = 5;
    Popcount64(w, sum);
    ASSERT_EQ(sum, 5 + table_sum);
  }
}

// Value of column t (from 0) of a plane row: block rows and running sums alike.
int ValueAt(int q, const PlaneRow& row, int t) {
  const int w = t / 64, b = t % 64;
  const int p1 = row.plane[1][w] >> b & 1, p2 = row.plane[2][w] >> b & 1;
  if (q == 2) return p1;
  if (q == 3) return p1 ? 1 : p2 ? 2 : 0;
  return p1 + 2 * p2;
}

void Build(int q, const genmat& src, Integer rows, Integer cols, PlaneBlock& dst) {
  if (q == 2) BuildPlanesQ2(src, rows, cols, dst);
  else if (q == 3) BuildPlanesQ3(src, rows, cols, dst);
  else BuildPlanesQ4(src, rows, cols, dst);
}

struct PlaneCase {
  int q;
  int n;
};

class PlaneArithmetic : public ::testing::TestWithParam<PlaneCase> {};

// Block rows encode every entry as the table says, keep the padding bits 0, and the adders
// (with their aliasing forms) agree with gf_add / gf_mul entry by entry, weights included.
TEST_P(PlaneArithmetic, AgreesWithByteArithmetic) {
  const auto [q, n] = GetParam();
  const std::uint64_t seed = 1000 * q + n;
  SCOPED_TRACE(SeedTrace(seed));
  std::mt19937_64 rng(seed);
  SetFieldTables(q);
  auto code = NewCode();
  std::uniform_int_distribution<int> digit(0, q - 1);
  const int rows = 4;
  for (int i = 1; i <= rows; ++i)
    for (int t = 1; t <= n; ++t) code->rows[i][t] = static_cast<Byte>(i == 4 ? q - 1 : digit(rng));
  // Canary: garbage in the words past the row before building.
  for (int i = 1; i <= rows; ++i)
    for (int p = 0; p < 3; ++p)
      for (int w = 0; w < kPlaneWords; ++w) plane_blocks[2][i].plane[p][w] = ~PlaneWord{0};
  Build(q, *code, rows, n, plane_blocks[2]);
  const PlaneBlock& block = plane_blocks[2];
  const int words = n / 64 + 1;
  for (int i = 1; i <= rows; ++i) {
    for (int t = 0; t < n; ++t) {
      ASSERT_EQ(ValueAt(q, block[i], t), code->rows[i][t + 1]) << "row " << i << " col " << t;
      const bool zero_bit = block[i].plane[0][t / 64] >> (t % 64) & 1;
      if (q == 3) ASSERT_EQ(zero_bit, code->rows[i][t + 1] == 0);
      else ASSERT_FALSE(zero_bit);
    }
    for (int t = n; t < 64 * words; ++t)
      for (int p = 0; p < 3; ++p) ASSERT_EQ(block[i].plane[p][t / 64] >> (t % 64) & 1, 0u);
  }

  plane_row_words = words;
  PlaneRow sum{}, scaled{};
  for (int a = 1; a <= rows; ++a) {
    for (int b = 1; b <= rows; ++b) {
      Integer wt = -1;
      if (q == 2) XorPlanesQ2(sum, block[a], block[b], wt);
      else if (q == 3) AddPlanesQ3(sum, block[a], block[b], wt);
      else AddPlanesQ4(sum, block[a], block[b], wt);
      int expect_wt = 0;
      for (int t = 0; t < n; ++t) {
        const int v = gf_add[code->rows[a][t + 1]][code->rows[b][t + 1]];
        ASSERT_EQ(ValueAt(q, sum, t), v) << a << "+" << b << " col " << t;
        expect_wt += v != 0;
        if (q != 2) {
          const unsigned nonzero_bit = sum.plane[0][t / 64] >> (t % 64) & 1;
          ASSERT_EQ(nonzero_bit, (q == 3) == (v == 0) ? 1u : 0u);  // q = 3: zero set
        }
      }
      ASSERT_EQ(wt, expect_wt);
      if (q == 2) continue;
      // sum := sum + row b in place: a + 2b (q = 3); sum + x*b then + b (q = 4).
      // sum holds a + c b, and wt is its weight.
      auto expect_sum = [&](int c) {
        int expect = 0;
        for (int t = 0; t < n; ++t) {
          const int v = gf_add[code->rows[a][t + 1]][gf_mul[c][code->rows[b][t + 1]]];
          ASSERT_EQ(ValueAt(q, sum, t), v);
          expect += v != 0;
        }
        ASSERT_EQ(wt, expect);
      };
      if (q == 3) {
        AddPlanesQ3(sum, sum, block[b], wt);
        ASSERT_NO_FATAL_FAILURE(expect_sum(2));
      } else {
        MulPlanesByX(scaled, block[b]);
        for (int t = 0; t < n; ++t) ASSERT_EQ(ValueAt(q, scaled, t), gf_mul[2][code->rows[b][t + 1]]);
        AddPlanesQ4(sum, sum, scaled, wt);  // a + 3b
        ASSERT_NO_FATAL_FAILURE(expect_sum(3));
        AddPlanesQ4(sum, sum, block[b], wt);  // a + 2b
        ASSERT_NO_FATAL_FAILURE(expect_sum(2));
      }
    }
  }
}

std::vector<PlaneCase> PlaneCases() {
  std::vector<PlaneCase> cases;
  for (int q : {2, 3, 4})
    for (int n : {1, 63, 64, 65, 128, 1200}) cases.push_back({q, n});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Fields, PlaneArithmetic, ::testing::ValuesIn(PlaneCases()),
                         [](const auto& info) {
                           std::string name = "q";
                           name += std::to_string(info.param.q);
                           name += "_n";
                           name += std::to_string(info.param.n);
                           return name;
                         });

TEST(AddBytesOtherQ, AgreesWithTheFieldTables) {
  for (int q : {2, 3, 4, 5, 7}) {
    SCOPED_TRACE("q " + std::to_string(q));
    SetFieldTables(q);
    std::mt19937_64 rng(q);
    std::uniform_int_distribution<int> digit(0, q - 1);
    static MatrixRow a, b, dest;
    const int cols = 97;
    for (int t = 1; t <= cols; ++t) {
      a[t] = static_cast<Byte>(digit(rng));
      b[t] = static_cast<Byte>(digit(rng));
    }
    for (int c = 1; c < q; ++c) {
      Integer wt = -1;
      AddBytesOtherQ(dest, a, b, static_cast<Byte>(c), cols, wt);
      int expect = 0;
      for (int t = 1; t <= cols; ++t) {
        const int v = test::oracle::Add(q, a[t], test::oracle::Mul(q, c, b[t]));
        ASSERT_EQ(dest[t], v);
        expect += v != 0;
      }
      ASSERT_EQ(wt, expect);
    }
  }
}

}  // namespace
}  // namespace morvane
