#include "weights/dual_code.hpp"

#include <cstdint>

#include "field/u111p.hpp"
#include "weights/basis.hpp"
#include "weights/block_enum.hpp"
#include "weights/info_sets.hpp"

namespace morvane {

namespace {

// The code's basis, brought to [I_r | P] in permuted column order, and the dual generator
// matrix [-P^T | I_(n-r)] in the code's own column order. Allocated once.
genmat dual_basis;
genmat dual_generator;

// Columns of the proportionality test, each scaled so that its first nonzero entry is 1.
Array<Byte, 1, genmat_rows> column_a, column_b;

// Column c of M (rows 1..M.k) scaled to column; false for a zero column.
bool NormalisedColumn(const genmat& M, Integer c, Array<Byte, 1, genmat_rows>& column) {
  Byte inverse = 0;
  for (Integer r = 1; r <= M.k; ++r) {
    const Byte x = M.rows[r][c];
    if (inverse == 0 && x != 0) inverse = gf_inv[x];
    column[r] = gf_mul[inverse][x];
  }
  return inverse != 0;
}

}  // namespace

DualTest DualDistanceAtLeast(const genmat& M, Integer dd) {
  if (dd <= 1) return DualTest::yes;
  ExtractBasis(M, dual_basis);
  const Integer n = dual_basis.n;
  const Integer r = dual_basis.k;
  if (r >= n) return dd <= n + 1 ? DualTest::yes : DualTest::no;
  if (dd <= 3) {
    // A zero column is a dual word of weight 1, two proportional columns one of weight 2.
    for (Integer a = 1; a <= n; ++a) {
      if (!NormalisedColumn(dual_basis, a, column_a)) return DualTest::no;
      if (dd == 2) continue;
      for (Integer b = a + 1; b <= n; ++b) {
        if (!NormalisedColumn(dual_basis, b, column_b)) return DualTest::no;
        bool equal = true;
        for (Integer i = 1; i <= r && equal; ++i) equal = column_a[i] == column_b[i];
        if (equal) return DualTest::no;
      }
    }
    return DualTest::yes;
  }
  if (n - r > maxdim) return DualTest::too_large;
  for (Integer j = 1; j <= n; ++j) column_permutation[j] = static_cast<std::int16_t>(j);
  ReduceToSystematic(0, r, n, dual_basis);
  genmat& H = dual_generator;
  H.n = n;
  H.k = n - r;
  H.q = dual_basis.q;
  H.comment.clear();
  for (Integer i = 1; i <= n - r; ++i) {
    for (Integer j = 1; j <= n; ++j) H.rows[i][column_permutation[j]] = j == r + i ? 1 : 0;
    for (Integer j = 1; j <= r; ++j) H.rows[i][column_permutation[j]] = gf_neg[dual_basis.rows[j][r + i]];
  }
  return HasNoWordLighterThan(H, dd, scratch_list) ? DualTest::yes : DualTest::no;
}

}  // namespace morvane
