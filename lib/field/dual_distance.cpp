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

// B[u] for u = 1..t by the MacWilliams identities; true when all are 0. The computation
// stops at the first nonzero B[u], as later ones cannot change the answer.
bool MacWilliamsDualWeights(std::span<const Integer> A, Integer n, Integer k, Integer t,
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
    if (SignNum(b) != 0) return false;
  }
  return true;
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

bool DualDistanceExceeds(std::span<const Integer> A, Integer n, Integer k, Integer t) {
  if (t <= 0) return true;
  // Dual words heavier than n do not exist: a larger t asks no more than t = n.
  if (t > n) t = n;
  if (t <= 0) return true;
  if (n > kDualBound)
    RefuseArgument("DualDistanceExceeds: length n = " + Text(n) +
                   " above the largest length of the test, " + Text(kDualBound));
  if (A.size() < static_cast<std::size_t>(n) + 1)
    RefuseArgument("DualDistanceExceeds: weight distribution of " + Text(Integer(A.size())) +
                   " entries for length n = " + Text(n));
  const Integer q = field_q2;
  if (q < 2) RefuseArgument("DualDistanceExceeds: field size q = " + Text(q) + " below 2");
  return MacWilliamsDualWeights(A, n, k, t, q);
}

}  // namespace morvane
