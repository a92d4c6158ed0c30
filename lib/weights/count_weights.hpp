// Numbers of codewords of every weight up to a bound, for GF(2), GF(3) and GF(4), by the
// information-set enumeration on bit-sliced rows: every block is enumerated deep enough for
// the bound to reach w, and a codeword counts only in the first block that reaches it.
// Tools program only.
#pragma once

#include "field/tables.hpp"
#include "weights/bitsliced.hpp"

#if MORVANE_PROGRAM_TOOLS

namespace morvane {

// One byte per position 1..64 * kPlaneWords: room for every word a row can hold.
using UnpackedWord = Array<Byte, 1, 64 * kPlaneWords>;

// weight_distribution[0..n] := number of codewords of weight t for t <= w (every nonzero
// multiple counted), 0 above w; A[0] = 1. The code is a basis with prepared information
// sets. w is not changed. A count beyond 2^31 - 1 raises the run-time error report.
void CountWeightsUpToQ2(genmat& code, const Integer& w);
void CountWeightsUpToQ3(genmat& code, const Integer& w);
void CountWeightsUpToQ4(genmat& code, const Integer& w);

// True when no block i < j has produced the codeword v (positions in block order) within
// its depth block_depth[i]. Field tables in force.
bool IsNewUnpacked(Integer k, const UnpackedWord& v, Integer j);

// v[1..64 * words] := the values of the positions of a running sum. UnpackPlanesQ3 reports a
// position set in both planes 1 and 2 ("ERROR fg", two waits for Enter) and gives it 2.
void UnpackPlanesQ2(UnpackedWord& v, const PlaneRow& row, Integer words);
void UnpackPlanesQ3(UnpackedWord& v, const PlaneRow& row, Integer words);
void UnpackPlanesQ4(UnpackedWord& v, const PlaneRow& row, Integer words);

// Enumeration of block j to its depth with the bound w (counts into the running totals of
// the call in progress).
void EnumerateCountsQ2(Integer j, Integer k, Integer w);
void EnumerateCountsQ3(Integer j, Integer k, Integer w);
void EnumerateCountsQ4(Integer j, Integer k, Integer w);

}  // namespace morvane

#endif  // MORVANE_PROGRAM_TOOLS
