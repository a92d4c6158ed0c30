// The dual distance of a code whose weight distribution is too large to compute: an exact
// test that the dual code has no nonzero word below a given weight.
#pragma once

#include "field/tables.hpp"

namespace morvane {

// Whether every nonzero word of the dual of the code spanned by rows 1..M.k of M (columns
// 1..M.n, q = M.q) has weight at least dd, that is whether no dd - 1 coordinates are
// dependent. dd <= 1 is always met; a code of rank n (no nonzero dual word) meets every dd up
// to n + 1, a code of rank r < n none above r + 1. dd = 2, 3, and every dd where the dual code
// has more rows than its information-set blocks hold: the columns are tested
// (NoDependentColumns; every code of the extension programs has few enough rows for it);
// otherwise the dual code's words below dd are sought over its blocks.
// M is unchanged; the information-set blocks, basis_work, column_permutation, the field
// tables and weight_distribution[1..n] are overwritten.
bool DualDistanceAtLeast(const genmat& M, Integer dd);

// Most column combinations that NoDependentColumns keeps at once.
inline constexpr Integer kColumnCombinationsKept = 1 << 22;

// Whether no `count` or fewer of the columns 1..M.n of rows 1..M.k are linearly dependent
// (a dependency is a nonzero dual word of that weight), that is whether the dual distance
// exceeds count (n + 1 for a code of rank n). The combinations of up to
// count / 2 columns (at most `kept` of them, else fewer columns each) are kept by their
// projective point: two of them on one point, or one that is zero, is a dependency, and so
// is a combination of the remaining size that meets a kept point. When more combinations
// than points of the column space are to be kept, two must meet: the answer is no at once.
// The columns' space must have fewer than 2^63 vectors (refused with the run-time error
// report otherwise). The field tables are set for M.q.
bool NoDependentColumns(const genmat& M, Integer count, Integer kept = kColumnCombinationsKept);

}  // namespace morvane
