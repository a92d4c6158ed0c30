// The dual distance of a code whose weight distribution is too large to compute: an exact
// test that the dual code has no nonzero word below a given weight.
#pragma once

#include "field/tables.hpp"

namespace morvane {

// Answer of DualDistanceAtLeast.
enum class DualTest { yes, no, too_large };

// Whether every nonzero word of the dual of the code spanned by rows 1..M.k of M (columns
// 1..M.n, q = M.q) has weight at least dd, that is whether no dd - 1 coordinates are
// dependent. dd <= 1 is always met; a code of rank n (no nonzero dual word) meets every dd up
// to n + 1. dd = 2: no zero column; dd = 3: moreover no two proportional columns; larger dd:
// the dual code's words below dd are sought over its information-set blocks. too_large: the
// dual code has more rows than the blocks hold, and nothing is decided. M is unchanged; the
// information-set blocks, basis_work, column_permutation, the field tables and
// weight_distribution[1..n] are overwritten.
DualTest DualDistanceAtLeast(const genmat& M, Integer dd);

}  // namespace morvane
