// The dual-distance test takes 128-bit integers where every value fits and long integers
// otherwise; both must give the exact answer. Distributions with large n and k push the
// computation across that limit at every possible place, checked against GMP.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "field/tables.hpp"
#include "field/u111p.hpp"

namespace morvane {
namespace {

mpz_class Binomial(int a, int b) {
  if (b < 0 || b > a) return 0;
  mpz_class r;
  mpz_bin_uiui(r.get_mpz_t(), a, b);
  return r;
}

// True when trunc(sum_w A[w] K_u(w) / q^k) = 0 for u = 1..t.
bool ExpectedAnswer(const std::vector<Integer>& A, int n, int k, int t, int q) {
  mpz_class q_power;
  mpz_ui_pow_ui(q_power.get_mpz_t(), q, k);
  for (int u = 1; u <= std::min(t, n); ++u) {
    mpz_class b = 0;
    for (int w = 0; w <= n; ++w) {
      if (A[w] <= 0) continue;
      mpz_class K = 0;
      for (int j = 0; j <= std::min(u, w); ++j) {
        mpz_class s;
        mpz_ui_pow_ui(s.get_mpz_t(), q - 1, u - j);
        mpz_class term = Binomial(w, j) * Binomial(n - w, u - j) * s;
        K += (j % 2 == 0) ? term : mpz_class(-term);
      }
      b += K * A[w];
    }
    mpz_class quotient;
    mpz_tdiv_q(quotient.get_mpz_t(), b.get_mpz_t(), q_power.get_mpz_t());
    if (quotient != 0) return false;
  }
  return true;
}

TEST(DualDistancePaths, LargeLengthsAndDimensionsAgreeWithExactArithmetic) {
  struct Case { int q, n, k; std::vector<std::pair<int, Integer>> weights; };
  const int n_large = std::min(200, lib.macwilliams_bound);
  const Case cases[] = {
      {2, n_large, n_large - 10, {{0, 1}}},       // q^k beyond 128 bits from the start
      {2, n_large, 100, {{0, 1}}},                // B_u becomes nonzero while values still fit
      {2, n_large, 126, {{0, 1}}},                // K_u(w) leaves 128 bits while B_u is still 0
      {3, 120, 80, {{0, 1}}},
      {2, n_large, 120, {{0, 1}, {n_large, 1}}},  // repetition-like distribution
      {3, 120, 70, {{0, 1}, {60, 4}}},
      {2, 130, 60, {{0, 1}, {64, 100}, {66, 27}}},
  };
  for (const auto& c : cases) {
    SetFieldTables(c.q);
    field_q = field_q2 = c.q;
    std::vector<Integer> A(c.n + 1, 0);
    for (auto [w, a] : c.weights) A[w] = a;
    int first_false = -1;
    for (int t = 0; t <= c.n; t += (t < 10 || first_false < 0 ? 1 : 7)) {
      const bool expected = ExpectedAnswer(A, c.n, c.k, t, c.q);
      SCOPED_TRACE(testing::Message() << "q=" << c.q << " n=" << c.n << " k=" << c.k << " t=" << t);
      ASSERT_EQ(DualDistanceExceeds(A, c.n, c.k, t), expected);
      if (!expected && first_false < 0) first_false = t;
      if (first_false >= 0 && t > first_false + 3) break;
    }
  }
}

TEST(DualDistancePaths, SuccessiveLengthsAndFieldsGiveTheirOwnAnswers) {
  // Calls for one length and field after another with random distributions, t beyond 24
  // included: no value of an earlier length or field may stand in for the current one.
  struct Shape { int q, n, k; };
  const Shape shapes[] = {{2, 30, 12}, {3, 30, 8}, {2, 31, 12}, {2, 30, 12}, {4, 29, 6}, {3, 30, 8}};
  const unsigned seed = 4242;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  for (int round = 0; round < 3; ++round)
    for (const Shape& c : shapes) {
      SetFieldTables(c.q);
      field_q = field_q2 = c.q;
      std::vector<Integer> A(c.n + 1, 0);
      A[0] = 1;
      for (int i = 0; i < 4; ++i) A[1 + static_cast<int>(rng() % c.n)] += static_cast<Integer>(1 + rng() % 50);
      for (int t = 1; t <= c.n; t += 1 + static_cast<int>(rng() % 4)) {
        SCOPED_TRACE(testing::Message() << "q=" << c.q << " n=" << c.n << " k=" << c.k << " t=" << t);
        ASSERT_EQ(DualDistanceExceeds(A, c.n, c.k, t), ExpectedAnswer(A, c.n, c.k, t, c.q));
      }
    }
}

}  // namespace
}  // namespace morvane
