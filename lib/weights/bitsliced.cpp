/*
 * Holds the plane storage of the bit-sliced weight routines and slices byte rows of a generator
 * matrix into three bit planes for q = 2, 3 and 4. One template does the slicing, and the three
 * exported builders only fix its q. A byte-row adder handles the remaining field sizes through the
 * field tables, which must already be set for the code's q.
 */
#include "weights/bitsliced.hpp"

#if MORVANE_PROGRAM_TOOLS

#include "field/u111p.hpp"

namespace morvane {

HeapArray<PlaneBlock, 1, kPlaneBlockCapacity> plane_blocks;
PlaneBlock level_rows;
Array<Byte, 1, kPlaneBlockCapacity> block_depth;
Integer half_depth;
Integer pad_bits;
Integer plane_row_words;

namespace {

// Clears words 0..cols div 64 of the three planes of rows 1..rows, then sets, for every
// entry of columns 1..cols, the bits of the planes its value selects.
template <int Q>
void BuildPlanes(const genmat& src, Integer rows, Integer cols, PlaneBlock& dst) {
  // One word more than the columns strictly need when cols is a multiple of 64 (cols = 128 clears
  // words 0..2), so the padding bits of the last word in use are always cleared.
  const Integer words = cols / 64 + 1;
  for (Integer i = 1; i <= rows; ++i) {
    PlaneRow& row = dst[i];
    for (int p = 0; p < 3; ++p)
      for (Integer w = 0; w < words; ++w) row.plane[p][w] = 0;
    const Byte* entries = src.rows[i].at_unchecked(1);
    for (Integer t = 0; t < cols; ++t) {
      const Byte e = entries[t];
      // Column t + 1 lands at bit t mod 64 of word t div 64; column 71 (t = 70) is bit 6 of word
      // 1.
      const PlaneWord bit = PlaneWord{1} << (t % 64);
      const Integer w = t / 64;
      if constexpr (Q == 2) {
        if (e == 1) row.plane[1][w] |= bit;
      } else if constexpr (Q == 3) {
        // Unlike the running sums, a block row's plane 0 marks only real zero columns, so its
        // padding bits stay 0.
        if (e == 0) row.plane[0][w] |= bit;
        else if (e == 1) row.plane[1][w] |= bit;
        else if (e == 2) row.plane[2][w] |= bit;
      } else {
        // Entry 3 (x + 1) sets both planes; entry 0 sets neither.
        if (e & 1) row.plane[1][w] |= bit;
        if (e & 2) row.plane[2][w] |= bit;
      }
    }
  }
}

}  // namespace

void BuildPlanesQ2(const genmat& src, Integer rows, Integer cols, PlaneBlock& dst) {
  BuildPlanes<2>(src, rows, cols, dst);
}
void BuildPlanesQ3(const genmat& src, Integer rows, Integer cols, PlaneBlock& dst) {
  BuildPlanes<3>(src, rows, cols, dst);
}
void BuildPlanesQ4(const genmat& src, Integer rows, Integer cols, PlaneBlock& dst) {
  BuildPlanes<4>(src, rows, cols, dst);
}

void AddBytesOtherQ(MatrixRow& dest, const MatrixRow& a, const MatrixRow& b, Byte c, Integer cols,
                    Integer& wt) {
  const Byte* mul = gf_mul[c];
  Byte* out = dest.at_unchecked(1);
  const Byte* pa = a.at_unchecked(1);
  const Byte* pb = b.at_unchecked(1);
  Integer sum = 0;
  for (Integer t = 0; t < cols; ++t) {
    // The out-of-range check is skipped: a, b and dest must have at least cols columns from column
    // 1.
    const Byte v = gf_add[pa[t]][mul[pb[t]]];
    out[t] = v;
    sum += v != 0;
  }
  wt = sum;
}

}  // namespace morvane

#endif  // MORVANE_PROGRAM_TOOLS
