// Bit-sliced rows for GF(2), GF(3) and GF(4): three planes of 64-bit words per row, the
// builders that slice byte rows into planes, the plane adders and the word population count.
// Column t of a row is bit (t - 1) mod 64 of word (t - 1) div 64; bits past a row's columns
// are 0 in every plane of a block row. Tools program only.
#pragma once

#include <bit>
#include <cstdint>

#include "field/popcount.hpp"
#include "field/tables.hpp"

#if MORVANE_PROGRAM_TOOLS

namespace morvane {

using PlaneWord = std::uint64_t;
inline constexpr int kPlaneWords = 20;  // 1280 columns, above the row width of 1200
static_assert(64 * kPlaneWords >= lib_nmax);

// One row in three planes. Block rows (value of the entry):
//   q = 2: plane 1 = entry is 1; planes 0 and 2 are 0.
//   q = 3: plane 0 = entry is 0, plane 1 = entry is 1, plane 2 = entry is 2.
//   q = 4: plane 1 = bit 0 of the entry, plane 2 = bit 1 (2 is x, 3 is x + 1); plane 0 is 0.
// Running sums (level rows): q = 3 plane 0 = complement of the nonzero positions (padding
// bits set); q = 4 plane 0 = nonzero positions; q = 2 plane 0 unused.
struct PlaneRow {
  PlaneWord plane[3][kPlaneWords];
};
// Rows 0..maxdim of one block; row i holds block row i (row 0 unused).
using PlaneBlock = Array<PlaneRow, 0, maxdim>;

// Blocks with plane rows: as many as the information sets can build (every block covers at
// least one column, so never more than lib_nmax). The running sums have their own table.
inline constexpr int kPlaneBlockCapacity = lib_nmax;
// Block rows of every information-set block.
extern HeapArray<PlaneBlock, 1, kPlaneBlockCapacity> plane_blocks;
// Running combinations: row L is the sum chosen at recursion levels 1..L.
extern PlaneBlock level_rows;
// Rows combined at most in each block during the running pass.
extern Array<Byte, 1, kPlaneBlockCapacity> block_depth;
// Depth of the second minimum-distance pass, kept for the third.
extern Integer half_depth;
// Bits of the last word in use that hold no column: 64 - (c mod 64) for rows of c columns.
extern Integer pad_bits;
// Words 0..plane_row_words - 1 of each plane are in use (the code's row_words of the moment).
extern Integer plane_row_words;

// Number of ones of a plane word. Equal to the sum of popcount16 over its four quarters.
inline Integer Popcount64(PlaneWord word) { return std::popcount(word); }
// Adds the number of ones of word to sum.
inline void Popcount64(PlaneWord word, Integer& sum) { sum += std::popcount(word); }

// pad_bits for rows of cols columns.
inline Integer PadBitsFor(Integer cols) { return 64 - cols % 64; }

// Slice rows 1..rows, columns 1..cols of src into rows 1..rows of dst: words 0..cols div 64
// of all three planes are cleared, then the entries set their bits (encoding above).
void BuildPlanesQ2(const genmat& src, Integer rows, Integer cols, PlaneBlock& dst);
void BuildPlanesQ3(const genmat& src, Integer rows, Integer cols, PlaneBlock& dst);
void BuildPlanesQ4(const genmat& src, Integer rows, Integer cols, PlaneBlock& dst);
// The same from info_blocks[j] into plane_blocks[j].
void BuildPlanesQ2(Integer rows, Integer cols, Integer j);
void BuildPlanesQ3(Integer rows, Integer cols, Integer j);
void BuildPlanesQ4(Integer rows, Integer cols, Integer j);

// dest := a + b over words 0..plane_row_words - 1; wt := nonzero positions of dest.
// dest may be a: each word of a is read before that word of dest is written.
inline void XorPlanesQ2(PlaneRow& dest, const PlaneRow& a, const PlaneRow& b, Integer& wt) {
  const Integer words = plane_row_words;
  Integer sum = 0;
  for (Integer w = 0; w < words; ++w) {
    const PlaneWord p1 = a.plane[1][w] ^ b.plane[1][w];
    dest.plane[1][w] = p1;
    sum += Popcount64(p1);
  }
  wt = sum;
}

inline void AddPlanesQ3(PlaneRow& dest, const PlaneRow& a, const PlaneRow& b, Integer& wt) {
  const Integer words = plane_row_words;
  Integer sum = 0;
  for (Integer w = 0; w < words; ++w) {
    const PlaneWord a0 = a.plane[0][w], a1 = a.plane[1][w], a2 = a.plane[2][w];
    const PlaneWord b0 = b.plane[0][w], b1 = b.plane[1][w], b2 = b.plane[2][w];
    const PlaneWord r1 = (b0 & a1) | (b1 & a0) | (b2 & a2);
    const PlaneWord r2 = (b0 & a2) | (b2 & a0) | (b1 & a1);
    dest.plane[1][w] = r1;
    dest.plane[2][w] = r2;
    dest.plane[0][w] = ~(r1 | r2);
    sum += Popcount64(r1 | r2);
  }
  wt = sum;
}

inline void AddPlanesQ4(PlaneRow& dest, const PlaneRow& a, const PlaneRow& b, Integer& wt) {
  const Integer words = plane_row_words;
  Integer sum = 0;
  for (Integer w = 0; w < words; ++w) {
    const PlaneWord p1 = a.plane[1][w] ^ b.plane[1][w];
    const PlaneWord p2 = a.plane[2][w] ^ b.plane[2][w];
    dest.plane[1][w] = p1;
    dest.plane[2][w] = p2;
    dest.plane[0][w] = p1 | p2;
    sum += Popcount64(p1 | p2);
  }
  wt = sum;
}

// Planes 1 and 2 of dest := x times src over words 0..plane_row_words - 1
// ((a0 + a1 x) x = a1 + (a0 + a1) x); plane 0 of dest is not touched.
inline void MulPlanesByX(PlaneRow& dest, const PlaneRow& src) {
  const Integer words = plane_row_words;
  for (Integer w = 0; w < words; ++w) {
    const PlaneWord s1 = src.plane[1][w], s2 = src.plane[2][w];
    dest.plane[1][w] = s2;
    dest.plane[2][w] = s1 ^ s2;
  }
}

// Byte rows: dest[t] := a[t] + c * b[t] for t = 1..cols; wt := nonzero dest[t]. Field
// tables in force.
void AddBytesOtherQ(MatrixRow& dest, const MatrixRow& a, const MatrixRow& b, Byte c, Integer cols,
                    Integer& wt);

}  // namespace morvane

#endif  // MORVANE_PROGRAM_TOOLS
