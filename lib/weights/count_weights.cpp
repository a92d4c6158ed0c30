/*
 * Counts the codewords of each weight up to a bound over GF(2), GF(3) or GF(4) from bit-sliced
 * plane rows. CountWeightsUpTo sets the row width, pad bits and field tables, builds the planes of
 * every block, picks one enumeration depth, and then runs the popcount kernel of each block.
 * Blocks share the file-scope `run`, `counts` and scratch rows. IsNewUnpacked lets a codeword
 * count only in the first block that reaches it, and each scalar class is scaled by Q - 1 at the
 * end.
 */
#include "weights/count_weights.hpp"

#if MORVANE_PROGRAM_TOOLS

#include <cstdint>

#include "field/u111p.hpp"
#include "weights/info_sets.hpp"

namespace morvane {

namespace {

// Running totals of the call in progress, 64-bit so that nothing wraps before the check.
Array<std::int64_t, 0, lib_nmax> counts;
UnpackedWord unpacked;
PlaneRow times_x_row;  // x times a block row (q = 4)

// Parameters of the block being enumerated, set by EnumerateBlock just before the kernel is
// dispatched.
struct CountRun {
  Integer j;
  Integer k;
  Integer w;      // bound on the weights counted
  Integer words;  // row_words for n columns
  Integer pad;    // pad_bits for n columns
  const PlaneBlock* rows;
};
CountRun run;

// Writes positions 1..64 * words, where position 64 w + b + 1 takes bit b of each plane. For Q = 4
// the value is bit1 + 2 bit2, so both bits set gives 3. For Q = 3, plane 2 alone means 2.
template <int Q>
inline void Unpack(UnpackedWord& v, const PlaneRow& row, Integer words) {
  Byte* out = v.at_unchecked(1);
  for (Integer w = 0; w < words; ++w) {
    const PlaneWord p1 = row.plane[1][w];
    const PlaneWord p2 = Q == 2 ? 0 : row.plane[2][w];
    if constexpr (Q == 3) {
      // Over GF(3) a position set in both planes has no value; each such bit is reported before
      // the values are written.
      if (p1 & p2) {
        for (int b = 0; b < 64; ++b) {
          if ((p1 & p2) >> b & 1) {
            PrintLine("ERROR fg");
            WaitForEnter();
            WaitForEnter();
          }
        }
      }
    }
    for (int b = 0; b < 64; ++b) {
      const Byte bit1 = static_cast<Byte>(p1 >> b & 1);
      const Byte bit2 = static_cast<Byte>(p2 >> b & 1);
      if constexpr (Q == 2) out[64 * w + b] = bit1;
      else if constexpr (Q == 3) out[64 * w + b] = bit2 ? 2 : bit1;
      else out[64 * w + b] = static_cast<Byte>(bit1 + 2 * bit2);
    }
  }
}

#define MORVANE_KERNELS_FILE "weights/count_weights_kernels.inc"
#include "field/popcount_variants.inc"

template <int Q>
void EnumerateBlock(Integer j, Integer k, Integer w) {
  run.j = j;
  run.k = k;
  run.w = w;
  run.rows = &plane_blocks[j];
  // Runs the hardware or software popcount form of the same kernel.
  MORVANE_POPCOUNT_DISPATCH(HardwarePopcount(), EnumerateCounts<Q>(1, 1));
}

template <int Q>
void CountWeightsUpTo(genmat& code, Integer w) {
  const Integer k = code.k, n = code.n, m = block_ranks.m;
  for (Integer t = 0; t <= n; ++t) counts[t] = 0;
  pad_bits = PadBitsFor(n);
  // Leaves room past column n, for example n = 130 gives 3 words.
  code.row_words = n / 64 + 1;
  plane_row_words = code.row_words;
  run.words = code.row_words;
  run.pad = pad_bits;
  SetFieldTables(Q);
  // With no rows or no blocks, only the zero word exists.
  if (k <= 0 || m <= 0) {  // only the zero word
    for (Integer t = 1; t <= n; ++t) weight_distribution[t] = 0;
    weight_distribution[0] = 1;
    return;
  }
  for (Integer j = 1; j <= m; ++j) {
    if constexpr (Q == 2) BuildPlanesQ2(k, n, j);
    else if constexpr (Q == 3) BuildPlanesQ3(k, n, j);
    else BuildPlanesQ4(k, n, j);
  }
  // Smallest depth whose bound reaches w (depth k reaches every codeword in block 1).
  Integer D = 0, bound = 0;
  // For w = 0, D stays 0, so no block is enumerated and only A_0 = 1 is set.
  if (w > 0) {
    D = 1;
    bound = BlockLowerBound(D);
    while (bound < w && D < k) bound = BlockLowerBound(++D);
  }
  const Integer useful = block_ranks.useful_blocks;
  for (Integer b = 1; b <= useful; ++b) block_depth[b] = static_cast<Byte>(D);
  // GF(2): lower the first blocks by one row as far as the bound stays at w.
  if (Q == 2 && w > 0 && bound != 0 && bound > w) {
    for (Integer b = 1; b <= bound - w && b <= useful; ++b)
      if (block_depth[b] > 0) block_depth[b] = static_cast<Byte>(D - 1);
  }
  for (Integer j = 1; j <= useful; ++j)
    if (block_depth[j] >= 1) EnumerateBlock<Q>(j, k, w);
  weight_distribution[0] = 1;
  for (Integer t = 1; t <= n; ++t)
    weight_distribution[t] = CheckedNarrow(counts[t] * (Q - 1));
}

}  // namespace

// A codeword v was produced by an earlier block i when its weight is at most block_depth[i]. For a
// full-rank block that weight is read on the block's own positions; otherwise it is the weight of
// S·v[1..k].
bool IsNewUnpacked(Integer k, const UnpackedWord& v, Integer j) {
  for (Integer i = 1; i < j; ++i) {
    const Integer depth = block_depth[i];
    if (block_ranks.rank[i] == k) {
      Integer cnt = 0;
      for (Integer t = block_ranks.start[i]; t <= block_ranks.end[i]; ++t) cnt += v[t] != 0;
      if (cnt <= depth) return false;
    } else {
      const kmatrix& S = block_transforms[i];
      Integer cnt = 0;
      for (Integer a = 1; a <= k; ++a) {
        Byte s = 0;
        for (Integer t = 1; t <= k; ++t)
          s = gf_add[s][gf_mul[static_cast<Byte>(S.rows[a][t])][v[t]]];
        cnt += s != 0;
      }
      if (cnt <= depth) return false;
    }
  }
  return true;
}

// Non-template entry points, one per field.
void UnpackPlanesQ2(UnpackedWord& v, const PlaneRow& row, Integer words) { Unpack<2>(v, row, words); }
void UnpackPlanesQ3(UnpackedWord& v, const PlaneRow& row, Integer words) { Unpack<3>(v, row, words); }
void UnpackPlanesQ4(UnpackedWord& v, const PlaneRow& row, Integer words) { Unpack<4>(v, row, words); }

void EnumerateCountsQ2(Integer j, Integer k, Integer w) { EnumerateBlock<2>(j, k, w); }
void EnumerateCountsQ3(Integer j, Integer k, Integer w) { EnumerateBlock<3>(j, k, w); }
void EnumerateCountsQ4(Integer j, Integer k, Integer w) { EnumerateBlock<4>(j, k, w); }

void CountWeightsUpToQ2(genmat& code, const Integer& w) { CountWeightsUpTo<2>(code, w); }
void CountWeightsUpToQ3(genmat& code, const Integer& w) { CountWeightsUpTo<3>(code, w); }
void CountWeightsUpToQ4(genmat& code, const Integer& w) { CountWeightsUpTo<4>(code, w); }

}  // namespace morvane

#endif  // MORVANE_PROGRAM_TOOLS
