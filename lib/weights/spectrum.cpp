/*
 * Computes the full weight distribution by walking combinations of rows 1..k-1, one per scalar
 * class. For each running sum it derives the q weights of the sum plus every multiple of row k
 * without forming those words. FoldLastRow first makes row k equal 1 on the first front_count
 * columns and 0 after them, so those weights follow from value counts on the front columns. q = 2,
 * 3 and 4 use bit-plane rows through SpectrumPlanes; other q use byte rows. Counts of nonzero
 * weights are multiplied by q - 1 at the end.
 */
#include "weights/spectrum.hpp"

#if MORVANE_PROGRAM_TOOLS

#include <cstdint>

#include "field/u111p.hpp"
#include "weights/bitsliced.hpp"

namespace morvane {

// Moving columns and scaling a column by a nonzero value keep every codeword weight, so the
// spectrum is unchanged. Columns where row k is nonzero go to the front in order, divided by that
// entry; zero columns fill from column n backward. Example over GF(3): row k = (0, 2, 1) sends
// column 2 (times 2) to position 1, column 3 to position 2 and column 1 to position 3.
void FoldLastRow(genmat& dst, const genmat& src) {
  const Integer k = src.k, n = src.n;
  Integer front = 0, back = n + 1;
  for (Integer t = 1; t <= n; ++t) {
    const Byte e = src.rows[k][t];
    if (e != 0) {
      ++front;
      const Byte inverse = gf_inv[e];
      for (Integer r = 1; r <= k; ++r) dst.rows[r][front] = gf_mul[src.rows[r][t]][inverse];
    } else {
      --back;
      for (Integer r = 1; r <= k; ++r) dst.rows[r][back] = src.rows[r][t];
    }
  }
  dst.k = k;
  dst.n = n;
  dst.q = src.q;
  dst.front_count = front;
  // Example: front = 70 gives front_words 2 and front_rest 6; front = 64 gives 2 and 0, so the
  // partial word then adds nothing.
  dst.front_words = front / 64 + 1;
  dst.front_rest = front % 64;
}

namespace {

// Scratch of the spectrum: the folded rows and the byte running sums.
// TODO(info-sets): info_blocks[1] and info_blocks[3] once the information sets exist.
genmat folded_scratch;
genmat byte_sums_scratch;
// Both the plane path and the byte path fold into this same matrix.
genmat& SpectrumFoldedMatrix() { return folded_scratch; }
genmat& SpectrumByteSums() { return byte_sums_scratch; }
// Planes of the folded rows (block 1) and the running sums (block 3).
PlaneBlock& SpectrumFoldedPlanes() { return plane_blocks[1]; }
PlaneBlock& SpectrumSumPlanes() { return plane_blocks[3]; }

// State of one spectrum run, shared by the recursion.
struct SpectrumRun {
  Integer last_level;      // k - 1: rows 1..k-1 are combined
  Integer front_count;     // columns where row k is 1
  Integer front_full;      // front_words - 1: words counted whole
  PlaneWord last_word_mask;  // low front_rest bits: the front part of word front_full
  Integer words;           // row_words for n columns
  Integer pad;             // pad_bits for n columns
  Integer* A;              // weight_distribution[0..n]
  const PlaneBlock* rows;  // folded rows
  PlaneBlock* sums;        // running sums, rows 1..k-1
};
// Filled by SpectrumPlanes before the recursion and read by EnumerateSpectrum and its helpers, so
// only one run can be active at a time.
SpectrumRun run;
PlaneRow times_x_row;  // x times a folded row (q = 4)

// True when q^k exceeds 2^31: some count could then exceed 2^31 - 1. Clears A and reports.
bool RefuseLargeSpectrum(const genmat& code) {
  // The loop stops multiplying once size passes 2^31, keeping the 64-bit product small. Example: q
  // = 2 with k = 31 gives exactly 2^31 and is accepted; k = 32 is refused.
  std::int64_t size = 1;
  for (Integer i = 0; i < code.k && size <= (std::int64_t{1} << 31); ++i) size *= code.q;
  if (size <= (std::int64_t{1} << 31)) return false;
  for (Integer t = 0; t <= code.n; ++t) weight_distribution[t] = 0;
  PrintLine(kSpectrumTooLarge);
  return true;
}

// Ones of plane p of row on the front columns.
inline Integer FrontOnes(const PlaneWord* p) {
  // Counts the front_full whole words, then the low front_rest bits of the next word; a mask of 0
  // makes that word add nothing.
  Integer c = 0;
  for (Integer w = 0; w < run.front_full; ++w) c += Popcount64(p[w]);
  return c + Popcount64(p[run.front_full] & run.last_word_mask);
}

// Adds the q weights of the codewords v + a * (row k), a in GF(q), for the running sum v.
template <int Q>
inline void CountSums(const PlaneRow& v, Integer wt) {
  // Row k is 1 on the fc front columns and 0 elsewhere, so adding a changes only front entries:
  // entries equal to -a become 0 and front zeros become a. ++A[wt] is the case a = 0.
  Integer* A = run.A;
  const Integer fc = run.front_count;
  ++A[wt];
  if constexpr (Q == 2) {
    const Integer f = FrontOnes(v.plane[1]);
    // Over GF(2) the f front ones become zeros and the fc - f front zeros become ones.
    ++A[wt - f + (fc - f)];
  } else if constexpr (Q == 3) {
    const Integer c1 = FrontOnes(v.plane[1]);
    const Integer c2 = FrontOnes(v.plane[2]);
    // z counts front zeros. Entries 2 vanish for a = 1 and entries 1 vanish for a = 2; both a are
    // counted, so the pairing order is irrelevant.
    const Integer z = fc - c1 - c2;
    ++A[wt - c1 + z];
    ++A[wt - c2 + z];
  } else {
    Integer c1 = 0, c2 = 0, c3 = 0;
    const PlaneWord* p1 = v.plane[1];
    const PlaneWord* p2 = v.plane[2];
    // Plane 1 alone is 1, plane 2 alone is x, and both together is 1 + x. In characteristic 2,
    // adding a clears exactly the entries equal to a.
    for (Integer w = 0; w <= run.front_full; ++w) {
      const PlaneWord mask = w < run.front_full ? ~PlaneWord{0} : run.last_word_mask;
      c3 += Popcount64(p1[w] & p2[w] & mask);
      c1 += Popcount64(p1[w] & ~p2[w] & mask);
      c2 += Popcount64(p2[w] & ~p1[w] & mask);
    }
    const Integer z = fc - c1 - c2 - c3;
    ++A[wt - c1 + z];
    ++A[wt - c2 + z];
    ++A[wt - c3 + z];
  }
}

// Level 1: a copy of folded row i; returns its weight over all n columns.
template <int Q>
inline Integer CopyRow(PlaneRow& dest, const PlaneRow& src) {
  Integer wt = 0;
  for (Integer w = 0; w < run.words; ++w) {
    if constexpr (Q == 2) {
      dest.plane[1][w] = src.plane[1][w];
      wt += Popcount64(src.plane[1][w]);
    } else if constexpr (Q == 3) {
      dest.plane[0][w] = src.plane[0][w];
      dest.plane[1][w] = src.plane[1][w];
      dest.plane[2][w] = src.plane[2][w];
      // Over GF(3), plane 0 ones mark zero entries, so each word counts 64 less those. run.pad
      // then removes the positions past column n that this count includes.
      wt += 64 - Popcount64(src.plane[0][w]);
    } else {
      dest.plane[1][w] = src.plane[1][w];
      dest.plane[2][w] = src.plane[2][w];
      // For q = 4 the copy's plane 0 is made the nonzero mask of planes 1 and 2.
      dest.plane[0][w] = src.plane[1][w] | src.plane[2][w];
      wt += Popcount64(dest.plane[0][w]);
    }
  }
  if constexpr (Q == 3) wt -= run.pad;
  return wt;
}

template <int Q>
void EnumerateSpectrum(Integer start, Integer level) {
  PlaneBlock& sums = *run.sums;
  const PlaneBlock& rows = *run.rows;
  // cur stays valid across the recursive calls, which write only sums[level + 1] and deeper; the
  // in-place coefficient steps below depend on this.
  PlaneRow& cur = sums[level];
  for (Integer i = start; i <= run.last_level; ++i) {
    const PlaneRow& row = rows[i];
    Integer wt;
    // Level 1 takes coefficient 1 only, so each combination starts with leading coefficient 1: one
    // word per scalar class.
    if (level == 1) {
      wt = CopyRow<Q>(cur, row);
      CountSums<Q>(cur, wt);
      if (level < run.last_level) EnumerateSpectrum<Q>(i + 1, level + 1);
      continue;
    }
    const PlaneRow& prev = sums[level - 1];
    if constexpr (Q == 2) {
      XorPlanesQ2(cur, prev, row, wt);
      CountSums<Q>(cur, wt);
      if (level < run.last_level) EnumerateSpectrum<Q>(i + 1, level + 1);
    } else if constexpr (Q == 3) {
      AddPlanesQ3(cur, prev, row, wt);  // coefficient 1
      CountSums<Q>(cur, wt);
      if (level < run.last_level) EnumerateSpectrum<Q>(i + 1, level + 1);
      // Adding row to prev + row gives prev + 2 row without recomputing from prev.
      AddPlanesQ3(cur, cur, row, wt);  // coefficient 2
      CountSums<Q>(cur, wt);
      if (level < run.last_level) EnumerateSpectrum<Q>(i + 1, level + 1);
    } else {
      AddPlanesQ4(cur, prev, row, wt);  // coefficient 1
      CountSums<Q>(cur, wt);
      if (level < run.last_level) EnumerateSpectrum<Q>(i + 1, level + 1);
      // The three nonzero coefficients come from updating cur in place: 1, then 1 + x, then 1 + x
      // + 1 = x.
      MulPlanesByX(times_x_row, row);
      AddPlanesQ4(cur, cur, times_x_row, wt);  // 1 + x = 3
      CountSums<Q>(cur, wt);
      if (level < run.last_level) EnumerateSpectrum<Q>(i + 1, level + 1);
      AddPlanesQ4(cur, cur, row, wt);  // 3 + 1 = x = 2
      CountSums<Q>(cur, wt);
      if (level < run.last_level) EnumerateSpectrum<Q>(i + 1, level + 1);
    }
  }
}

template <int Q>
bool SpectrumPlanes(const genmat& code) {
  if (RefuseLargeSpectrum(code)) return false;
  const Integer k = code.k, n = code.n;
  Integer* A = weight_distribution.at_unchecked(0);
  // pad_bits and plane_row_words are set before the planes are built and copied into run.
  pad_bits = PadBitsFor(n);
  for (Integer t = 1; t <= n; ++t) A[t] = 0;
  plane_row_words = n / 64 + 1;
  SetFieldTables(Q);
  genmat& folded = SpectrumFoldedMatrix();
  FoldLastRow(folded, code);
  if constexpr (Q == 2) BuildPlanesQ2(folded, k, n, SpectrumFoldedPlanes());
  else if constexpr (Q == 3) BuildPlanesQ3(folded, k, n, SpectrumFoldedPlanes());
  else BuildPlanesQ4(folded, k, n, SpectrumFoldedPlanes());
  // A[fc] is the class of row k alone, whose weight is fc; A[0] is the zero word.
  A[folded.front_count] = 1;
  A[0] = 1;
  run.last_level = k - 1;
  run.front_count = folded.front_count;
  run.front_full = folded.front_words - 1;
  run.last_word_mask = (PlaneWord{1} << folded.front_rest) - 1;
  run.words = plane_row_words;
  run.pad = pad_bits;
  run.A = A;
  run.rows = &SpectrumFoldedPlanes();
  run.sums = &SpectrumSumPlanes();
  // With k = 1 only row k exists, and its class is already counted.
  if (k > 1) EnumerateSpectrum<Q>(1, 1);
  // Each nonzero class stands for q - 1 words; A[0] stays 1.
  for (Integer t = 1; t <= n; ++t) A[t] *= Q - 1;
  return true;
}

// Byte rows, any q of the field tables.
struct ByteRun {
  Integer last_level;
  Integer front_count;
  Integer n;
  Integer q;
  Integer* A;
  const genmat* rows;
  genmat* sums;
};
ByteRun byte_run;

// cnt[b] counts front entries equal to b, and entries must be below 16. Adding a clears the
// entries equal to -a. As b runs over 1..q-1, -b does too, so the same q - 1 weights result.
inline void CountByteSums(const MatrixRow& v, Integer wt) {
  Integer cnt[16] = {};
  const Byte* e = v.at_unchecked(1);
  for (Integer t = 0; t < byte_run.front_count; ++t) ++cnt[e[t]];
  Integer* A = byte_run.A;
  ++A[wt];
  for (Integer b = 1; b < byte_run.q; ++b) ++A[wt - cnt[b] + cnt[0]];
}

void EnumerateSpectrumBytes(Integer start, Integer level) {
  genmat& sums = *byte_run.sums;
  MatrixRow& cur = sums.rows[level];
  for (Integer i = start; i <= byte_run.last_level; ++i) {
    const MatrixRow& row = byte_run.rows->rows[i];
    Integer wt = 0;
    if (level == 1) {
      const Byte* src = row.at_unchecked(1);
      Byte* dst = cur.at_unchecked(1);
      for (Integer t = 0; t < byte_run.n; ++t) {
        dst[t] = src[t];
        wt += src[t] != 0;
      }
      CountByteSums(cur, wt);
      if (level < byte_run.last_level) EnumerateSpectrumBytes(i + 1, level + 1);
      continue;
    }
    // Each coefficient c builds cur afresh from the previous level's sum, and wt receives its
    // weight.
    for (Integer c = 1; c < byte_run.q; ++c) {
      AddBytesOtherQ(cur, sums.rows[level - 1], row, static_cast<Byte>(c), byte_run.n, wt);
      CountByteSums(cur, wt);
      if (level < byte_run.last_level) EnumerateSpectrumBytes(i + 1, level + 1);
    }
  }
}

}  // namespace

bool SpectrumQ2(const genmat& code, genmatl&) { return SpectrumPlanes<2>(code); }
bool SpectrumQ3(const genmat& code, genmatl&) { return SpectrumPlanes<3>(code); }
bool SpectrumQ4(const genmat& code, genmatl&) { return SpectrumPlanes<4>(code); }

// Byte-row counterpart of SpectrumPlanes. It also clears A[0] before setting it to 1.
bool SpectrumOtherQ(const genmat& code) {
  if (RefuseLargeSpectrum(code)) return false;
  const Integer k = code.k, n = code.n, q = code.q;
  Integer* A = weight_distribution.at_unchecked(0);
  for (Integer t = 0; t <= n; ++t) A[t] = 0;
  SetFieldTables(q);
  genmat& folded = SpectrumFoldedMatrix();
  FoldLastRow(folded, code);
  const Integer fc = folded.front_count;
  A[fc] += 1;
  A[0] = 1;
  byte_run.last_level = k - 1;
  byte_run.front_count = fc;
  byte_run.n = n;
  byte_run.q = q;
  byte_run.A = A;
  byte_run.rows = &folded;
  byte_run.sums = &SpectrumByteSums();
  if (k > 1) EnumerateSpectrumBytes(1, 1);
  for (Integer t = 1; t <= n; ++t) A[t] *= q - 1;
  return true;
}

}  // namespace morvane

#endif  // MORVANE_PROGRAM_TOOLS
