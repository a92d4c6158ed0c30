// Information-set blocks: m generator matrices of one code in one common column order, each
// systematic on its own window of columns; the windows are disjoint and together cover every
// nonzero column. With each block its rank, window, inverse row transform and, for q = 2,
// its rows packed into 16-bit words. Rebuilt for every code by PrepareInformationSets.
#pragma once

#include <cstdint>

#include "field/tables.hpp"

namespace morvane {

// Blocks a code can need: every block covers at least one new nonzero column, and a code has
// n <= lib_nmax - k columns, so lib_nmax blocks hold every code the reductions accept. The
// tables of blocks take each block from the heap when a code first needs it.
inline constexpr int info_block_capacity = lib_nmax;
// 16-bit words of a packed row: words 0..75 hold columns 1..1216.
inline constexpr int packed_row_words16 = 76;
using PackedRow16 = Array<std::uint16_t, 0, packed_row_words16 - 1>;

// Block j (1..m): rows 1..k generate the code, rows 1..r_j carry the identity on columns
// start_j..end_j; columns n+1..n+k of rows 1..k hold T_j with block j = T_j * block 1. Its
// block_count field holds r_j.
extern HeapArray<genmat, 1, info_block_capacity> info_blocks;
// block_transforms[j].rows[t][u] (t, u = 1..k) = S_j[t][u], S_j = transpose of T_j^-1: the
// coefficients of a codeword c on the rows of block j are z_t = sum_u S_j[t][u] * c_u, with
// c_1..c_k its first k coordinates in block order (its coefficients on block 1).
extern HeapArray<kmatrix, 1, info_block_capacity> block_transforms;

struct block_ranks_rec {
  Integer m;                                      // number of blocks
  Integer k;                                      // dimension
  Array<Integer, 1, info_block_capacity> rank;    // r_j
  Array<Integer, 1, info_block_capacity> start;   // first column of window j (block order)
  Array<Integer, 1, info_block_capacity> end;     // last column: start_j + r_j - 1
  Integer useful_blocks;                          // set by BlockLowerBound
};
extern block_ranks_rec block_ranks;

// Column order fixed by the first pass: position p of the blocks holds input column number.
extern Array<std::int16_t, 1, lib_nmax> saved_permutation;

// q = 2: packed_blocks[j][i] is row i of block j, column c at bit (c - 1) mod 16 of word
// (c - 1) div 16 (set when the entry is nonzero); words 0..n div 16 are written.
extern HeapArray<Array<PackedRow16, 1, maxdim>, 1, info_block_capacity> packed_blocks;

#if MORVANE_PROGRAM_TOOLS
// Number of ones of every 16-bit value (entry 0 is 0), filled at start-up of the module.
extern Array<Byte, 0, 65535> popcount16;
#endif

// Builds all of the above for code (rows 1..k linearly independent); m receives the number
// of blocks (callers pass the code's own block_count). The code is not changed apart from m.
// Clears weight_distribution[1..n] and sets the field tables for code.q. A code with k <= 0
// gets m = 0. Refused with the run-time error report: k > maxdim, n + k above the row width,
// a field size without tables, linearly dependent rows.
void PrepareInformationSets(const genmat& code, Integer& m);
// First pass: fixes the column order (column_permutation), the ranks and the windows.
void FindInformationSets(Integer k, Integer n, genmat& M, Integer& m);
// Second pass in that order: fills info_blocks with their transforms, then
// InvertBlockTransforms.
void BuildInformationSets(Integer k, Integer n, genmat& M, Integer& m);
// Fills block_transforms[1..m].
void InvertBlockTransforms(Integer k, Integer n, Integer m);
// ReduceWithIdentity on an Integer matrix (pivot: the first entry greater than 0).
void IntGaussWithIdentity(Integer ofs, Integer k, Integer n, kmatrix& K);
// Fills packed_blocks[1..m] from info_blocks[1..m].
void PackBinaryBlocks(Integer k, Integer n, Integer m);

// Every codeword of weight at most BlockLowerBound(w) is a combination of at most w rows of
// one of the blocks 1..useful_blocks. Sets block_ranks.useful_blocks to the last block with
// w - (k - r_j) >= 0 (unchanged when there is none).
Integer BlockLowerBound(Integer w);

}  // namespace morvane
