#include "weights/folded_distribution.hpp"

#if MORVANE_PROGRAM_TOOLS

#include <bit>
#include <cstdint>

#include "field/u111p.hpp"
#include "weights/bitsliced.hpp"
#include "weights/info_sets.hpp"

namespace morvane {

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
  dst.front_words = front / 64 + 1;
  dst.front_rest = front % 64;
}

namespace {

// Scratch of the spectrum (no information sets are needed here): the folded rows in the
// first information-set record, the byte running sums in the third.
genmat& SpectrumFoldedMatrix() { return info_blocks[1]; }
genmat& SpectrumByteSums() { return info_blocks[3]; }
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
  Integer n;               // columns
  Integer pad;             // pad_bits for n columns
  Integer* A;              // weight_distribution[0..n]
  const PlaneBlock* rows;  // folded rows
  PlaneBlock* sums;        // running sums, rows 1..k-1
};
SpectrumRun run;
// Tallies of the binary Gray-code walk, weights 0..n (kernels file).
Integer gray_tally[4][lib_nmax + 1];
PlaneBlock times_x_rows;  // x times the folded rows 1..k-1 (q = 4)
// Rows after the lead row in a walk of q = 3 or 4: q^(k-1) <= 2^31 bounds them.
constexpr int kMaxGrayDigits = 31;

// A code without rows: A := 1, 0, ..., 0.
bool ZeroWordOnly(Integer n) {
  for (Integer t = 1; t <= n; ++t) weight_distribution[t] = 0;
  weight_distribution[0] = 1;
  return true;
}


#define MORVANE_KERNELS_FILE "weights/folded_distribution_kernels.inc"
#include "field/popcount_variants.inc"

template <int Q>
bool SpectrumPlanes(const genmat& code) {
  if (code.k <= 0) return ZeroWordOnly(code.n);
  if (RefuseLargeSpectrum(code)) return false;
  const Integer k = code.k, n = code.n;
  Integer* A = weight_distribution.at_unchecked(0);
  pad_bits = PadBitsFor(n);
  for (Integer t = 1; t <= n; ++t) A[t] = 0;
  plane_row_words = n / 64 + 1;
  SetFieldTables(Q);
  genmat& folded = SpectrumFoldedMatrix();
  FoldLastRow(folded, code);
  if constexpr (Q == 2) BuildPlanesQ2(folded, k, n, SpectrumFoldedPlanes());
  else if constexpr (Q == 3) BuildPlanesQ3(folded, k, n, SpectrumFoldedPlanes());
  else BuildPlanesQ4(folded, k, n, SpectrumFoldedPlanes());
  A[folded.front_count] = 1;
  A[0] = 1;
  run.last_level = k - 1;
  run.front_count = folded.front_count;
  run.front_full = folded.front_words - 1;
  run.last_word_mask = (PlaneWord{1} << folded.front_rest) - 1;
  run.words = plane_row_words;
  run.n = n;
  run.pad = pad_bits;
  run.A = A;
  run.rows = &SpectrumFoldedPlanes();
  run.sums = &SpectrumSumPlanes();
  if constexpr (Q == 4)
    for (Integer i = 1; i < k; ++i) MulPlanesByX(times_x_rows[i], SpectrumFoldedPlanes()[i]);
  if (k > 1) {
    if constexpr (Q == 2) MORVANE_POPCOUNT_DISPATCH(HardwarePopcount(), SpectrumGrayQ2());
    else MORVANE_POPCOUNT_DISPATCH(HardwarePopcount(), GrayWalkOtherQ<Q>());
  }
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
    for (Integer c = 1; c < byte_run.q; ++c) {
      AddBytesOtherQ(cur, sums.rows[level - 1], row, static_cast<Byte>(c), byte_run.n, wt);
      CountByteSums(cur, wt);
      if (level < byte_run.last_level) EnumerateSpectrumBytes(i + 1, level + 1);
    }
  }
}

}  // namespace

// True when q^k exceeds 2^31: some count could then exceed 2^31 - 1. Clears A and reports.
bool RefuseLargeSpectrum(const genmat& code) {
  std::int64_t size = 1;
  for (Integer i = 0; i < code.k && size <= (std::int64_t{1} << 31); ++i) size *= code.q;
  if (size <= (std::int64_t{1} << 31)) return false;
  for (Integer t = 0; t <= code.n; ++t) weight_distribution[t] = 0;
  PrintLine(kSpectrumTooLarge);
  return true;
}

bool SpectrumQ2(const genmat& code, genmatl&) { return SpectrumPlanes<2>(code); }
bool SpectrumQ3(const genmat& code, genmatl&) { return SpectrumPlanes<3>(code); }
bool SpectrumQ4(const genmat& code, genmatl&) { return SpectrumPlanes<4>(code); }

bool SpectrumOtherQ(const genmat& code) {
  if (code.k <= 0) return ZeroWordOnly(code.n);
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
