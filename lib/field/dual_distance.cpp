// Dual-distance test: the dual weights B_1..B_t of a linear code from its weight
// distribution by the MacWilliams identities, with exact Krawtchouk values in long integers.
#include <string>

#include "field/tables.hpp"

namespace morvane {

namespace {

// Largest n (and t) of the test: the longest code the program accepts.
constexpr int kDualBound = lib.macwilliams_bound;

// Work state of one call, kept in static storage: no allocation per call.
Array<bool, 0, kDualBound> distribution_marked;      // A[w] > 0
Array<long_num, 0, kDualBound> distribution_num;     // A[w] as a long integer, marked w only
Array<long_num, 1, kDualBound> dual_weights;         // B[1..t]
long_num q_power_k;                                  // q^k
long_num krawtchouk_value;                           // K_u(w) of the current term
long_num product_num;                                // K_u(w) * A[w]

// x := x * m div d (exact in every use).
void MulDivSmall(long_num& x, Integer m, Integer d) {
  long_num factor, remainder;
  IntToNum(m, factor);
  MulNum(x, factor, x);
  IntToNum(d, factor);
  DivModNum(x, factor, x, remainder);
}

// Arguments outside the test's tables or outside the formula's domain: refused with the
// run-time error report instead of reaching outside the arrays.
[[noreturn]] void RefuseArgument(const std::string& text) {
  RunTimeError(kRangeCheckError, "Range check error", text);
}

std::string Text(Integer v) { return std::to_string(v); }

// B[u] for u = 1..t by the MacWilliams identities: the least u with B[u] != 0, or t + 1
// when all are 0. The computation stops at the first nonzero B[u].
Integer MacWilliamsDualWeights(std::span<const Integer> A, Integer n, Integer k, Integer t,
                               Integer q) {
  for (Integer w = 0; w <= n; ++w) {
    distribution_marked[w] = A[w] > 0;
    if (distribution_marked[w]) IntToNum(A[w], distribution_num[w]);
  }
  long_num q_num;
  IntToNum(q, q_num);
  IntToNum(1, q_power_k);
  for (Integer i = 0; i < k; ++i) MulNum(q_power_k, q_num, q_power_k);

  long_num remainder;
  for (Integer u = 1; u <= t; ++u) {
    long_num& b = dual_weights[u];
    IntToNum(0, b);
    for (Integer w = 0; w <= n; ++w) {
      if (!distribution_marked[w]) continue;
      KrawtchoukNum(u, w, n, q, krawtchouk_value);
      MulNum(krawtchouk_value, distribution_num[w], product_num);
      AddNum(b, product_num, b);
    }
    DivModNum(b, q_power_k, b, remainder);  // truncated; the remainder is dropped
    if (SignNum(b) != 0) return u;
  }
  return t + 1;
}

// The same test in 128-bit integers, for the lengths where every value fits (about n <= 120
// for GF(2)): each step is checked, and the first overflow hands the call to the long-integer
// form. The answer is the same either way; this form only avoids the long arithmetic.
using Wide = __int128;

bool BinomialWide(Integer a, Integer b, Wide& r) {
  r = 0;
  if (b < 0 || b > a) return true;
  r = 1;
  for (Integer i = 0; i < b; ++i) {
    if (__builtin_mul_overflow(r, static_cast<Wide>(a - i), &r)) return false;
    r /= i + 1;  // C(a, i) * (a - i) / (i + 1) = C(a, i + 1), exact
  }
  return true;
}

bool KrawtchoukWide(Integer u, Integer w, Integer n, Integer q, Wide& K) {
  const Integer j0 = u + w - n > 0 ? u + w - n : 0;
  const Integer j_end = u < w ? u : w;
  K = 0;
  for (Integer j = j0; j <= j_end; ++j) {
    Wide p, r, s = 1, term;
    if (!BinomialWide(w, j, p) || !BinomialWide(n - w, u - j, r)) return false;
    for (Integer e = 0; e < u - j; ++e)
      if (__builtin_mul_overflow(s, static_cast<Wide>(q - 1), &s)) return false;
    if (__builtin_mul_overflow(p, r, &term) || __builtin_mul_overflow(term, s, &term)) return false;
    if (j % 2 != 0) term = -term;
    if (__builtin_add_overflow(K, term, &K)) return false;
  }
  return true;
}

// K_u(w) of the 128-bit form for u = 1..kKrawtchoukRows, kept between calls: every call of
// a run asks for the same n and q, and the values depend on nothing else.
constexpr int kKrawtchoukRows = 24;
enum : Byte { kUnknown = 0, kFits = 1, kTooWide = 2 };
Wide krawtchouk_wide[kKrawtchoukRows + 1][kDualBound + 1];
Byte krawtchouk_state[kKrawtchoukRows + 1][kDualBound + 1];  // kUnknown, kFits or kTooWide
Integer krawtchouk_n = -1, krawtchouk_q = -1;                // n and q of the kept values

// KrawtchoukWide through the kept values.
bool KrawtchoukWideKept(Integer u, Integer w, Integer n, Integer q, Wide& K) {
  if (u > kKrawtchoukRows) return KrawtchoukWide(u, w, n, q, K);
  if (n != krawtchouk_n || q != krawtchouk_q) {
    for (auto& row : krawtchouk_state)
      for (Byte& state : row) state = kUnknown;
    krawtchouk_n = n;
    krawtchouk_q = q;
  }
  Byte& state = krawtchouk_state[u][w];
  if (state == kUnknown) state = KrawtchoukWide(u, w, n, q, krawtchouk_wide[u][w]) ? kFits : kTooWide;
  K = krawtchouk_wide[u][w];
  return state == kFits;
}

// The least u <= t with B[u] != 0, t + 1 when all are 0; -1: a value does not fit in 128 bits.
Integer MacWilliamsDualWeightsWide(std::span<const Integer> A, Integer n, Integer k, Integer t,
                                   Integer q) {
  Wide q_power = 1;
  for (Integer i = 0; i < k; ++i)
    if (__builtin_mul_overflow(q_power, static_cast<Wide>(q), &q_power)) return -1;
  for (Integer u = 1; u <= t; ++u) {
    Wide b = 0;
    for (Integer w = 0; w <= n; ++w) {
      if (A[w] <= 0) continue;
      Wide K, product;
      if (!KrawtchoukWideKept(u, w, n, q, K)) return -1;
      if (__builtin_mul_overflow(K, static_cast<Wide>(A[w]), &product)) return -1;
      if (__builtin_add_overflow(b, product, &b)) return -1;
    }
    if (b / q_power != 0) return u;  // truncated quotient, as the long form takes it
  }
  return t + 1;
}

}  // namespace

void KrawtchoukNum(Integer u, Integer w, Integer n, Integer q, long_num& K) {
  if (n < 0 || n > kDualBound)
    RefuseArgument("KrawtchoukNum: length n = " + Text(n) + " outside 0.." + Text(kDualBound));
  if (u < 0 || u > n)
    RefuseArgument("KrawtchoukNum: index u = " + Text(u) + " outside 0..n = " + Text(n));
  if (w < 0 || w > n)
    RefuseArgument("KrawtchoukNum: weight w = " + Text(w) + " outside 0..n = " + Text(n));
  if (q < 2) RefuseArgument("KrawtchoukNum: field size q = " + Text(q) + " below 2");

  // K_u(w) = sum over j = j0..min(u, w) of (-1)^j C(w, j) C(n - w, u - j) (q - 1)^(u - j),
  // with the running factors P = C(w, j), R = C(n - w, u - j), S = (q - 1)^(u - j).
  const Integer j0 = u + w - n > 0 ? u + w - n : 0;
  const Integer j_end = u < w ? u : w;
  long_num P, R, S, q_minus_1, term, remainder;
  IntToNum(1, P);
  for (Integer i = 0; i < j0; ++i) MulDivSmall(P, w - i, i + 1);
  IntToNum(1, R);
  for (Integer e = 1; e <= u - j0; ++e) MulDivSmall(R, n - w - e + 1, e);
  IntToNum(q - 1, q_minus_1);
  IntToNum(1, S);
  for (Integer e = 1; e <= u - j0; ++e) MulNum(S, q_minus_1, S);

  MulNum(P, R, term);
  MulNum(term, S, K);
  if (j0 % 2 != 0) NegNum(K);
  for (Integer j = j0; j < j_end; ++j) {
    MulDivSmall(R, u - j, n - w - u + j + 1);
    MulDivSmall(P, w - j, j + 1);
    DivModNum(S, q_minus_1, S, remainder);
    MulNum(P, R, term);
    MulNum(term, S, term);
    if ((j + 1) % 2 != 0) NegNum(term);
    AddNum(K, term, K);
  }
}

namespace {

// The least u in 1..t (1 <= t <= n) with B[u] != 0, t + 1 when there is none.
Integer FirstDualWeight(std::span<const Integer> A, Integer n, Integer k, Integer t) {
  if (n > kDualBound)
    RefuseArgument("DualDistanceExceeds: length n = " + Text(n) +
                   " above the largest length of the test, " + Text(kDualBound));
  if (A.size() < static_cast<std::size_t>(n) + 1)
    RefuseArgument("DualDistanceExceeds: weight distribution of " + Text(Integer(A.size())) +
                   " entries for length n = " + Text(n));
  const Integer q = field_q2;
  if (q < 2) RefuseArgument("DualDistanceExceeds: field size q = " + Text(q) + " below 2");
  if (k >= 0) {
    const Integer wide = MacWilliamsDualWeightsWide(A, n, k, t, q);
    if (wide >= 0) return wide;
  }
  return MacWilliamsDualWeights(A, n, k, t, q);
}

}  // namespace

bool DualDistanceExceeds(std::span<const Integer> A, Integer n, Integer k, Integer t) {
  if (t <= 0) return true;
  // Dual words heavier than n do not exist: a larger t asks no more than t = n.
  if (t > n) t = n;
  if (t <= 0) return true;
  return FirstDualWeight(A, n, k, t) > t;
}

Integer DualDistance(std::span<const Integer> A, Integer n, Integer k) {
  // The dual of an [n,k] code with k < n has a nonzero word of weight at most k + 1 (the
  // Singleton bound of the dual), so B_1..B_(k+1) decide; with k >= n there is no nonzero
  // dual word and the answer is n + 1.
  const Integer t = k < n ? k + 1 : n;
  if (t <= 0) return n + 1;
  return FirstDualWeight(A, n, k, t);
}

}  // namespace morvane
