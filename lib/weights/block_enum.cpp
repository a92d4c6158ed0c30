#include "weights/block_enum.hpp"

#include <string>

#include "field/u111p.hpp"
#include "weights/vector_list.hpp"

namespace morvane {

// Saturating counters of how often IsNewInBlock compared against a full-rank block and against a
// lower-rank block.
Integer gl_k_count, gl_lk_count;

namespace {

// State of one block enumeration, shared by the recursion.
struct EnumerationState {
  genmat* code;
  Integer k, n, w, j, q, mode;
  const genmat* block;
  const PackedBlock16* packed;
  Integer words;  // 16-bit words of a packed row: n div 16 + 1
  Integer count, cur;
  genmatl* list;
};
// One enumeration at a time: each entry point overwrites this record, and count and cur are copied
// back only when the recursion returns.
EnumerationState state;

// Running combinations, one per recursion level (level 0 is the zero vector), so that no
// step has to be undone.
Byte level_bytes[maxdim + 2][lib_nmax];
// Level L holds the sum chosen at depths 1..L, so a sibling branch simply overwrites level L and
// nothing is subtracted back.
PackedRow16 level_words[maxdim + 2];
UnpackedRow16 unpacked;

// Keeps the counter at 2147483647 instead of letting it overflow.
inline void Bump(Integer& counter) {
  if (counter < 2147483647) ++counter;
}

// A binary word has only the multiple 1, so it is counted and stored once, with column t written
// to the position saved_permutation gives for t.
void RecordBinaryCodeword(const UnpackedRow16& v) {
  EnumerationState& s = state;
  s.count = CheckedAdd(s.count, 1);
  if (s.code->store_words) {
    genmatl& list = *s.list;
    Byte* row = list.rows[NextListRow(list)].data();
    for (Integer t = 1; t <= s.n; ++t) row[saved_permutation[t] - 1] = v[t];
  }
}

// The minimum and no-lighter modes on a combination of weight wt: a lighter word starts the
// minimum again (cur, count and the list reset), or ends a no-lighter test (code_ok := 0).
// True when the enumeration stops.
inline bool OnLighterWord(EnumerationState& s, Integer wt) {
  // In every other mode a lighter word changes nothing here.
  if (wt >= s.cur) return false;
  if (s.mode == kModeMinimum) {
    s.cur = wt;
    s.count = 0;
    s.list->count = 0;
  } else if (s.mode == kModeNoLighter) {
    s.code->code_ok = 0;
    return true;
  }
  return false;
}

// Refuses k above maxdim or n above the row width before any buffer is touched; the list width is
// checked only when words are going to be stored.
void CheckEnumerationShape(const genmat& code, Integer k, Integer n, Integer w) {
  if (k < 0 || k > maxdim || n < 0 || n > lib_nmax || w < 0)
    RunTimeError(kRangeCheckError, "Code too large for the block enumeration",
                 "k = " + std::to_string(k) + ", n = " + std::to_string(n));
  if (code.store_words) RequireListWidth(n, code.q, "codeword list");
}

}  // namespace

void EnumerateBlock(genmat& code, Integer k, Integer n, Integer w, Integer j, const genmat& block,
                    Integer& count, Integer& cur, Integer q, genmatl& list, Integer mode) {
  // A code already failed by an earlier block is left alone, and count and cur keep their values.
  if (code.code_ok == 0) return;
  CheckEnumerationShape(code, k, n, w);
  state = EnumerationState{&code, k, n, w, j, q, mode, &block, nullptr, n / 16 + 1, count, cur, &list};
  for (Integer c = 0; c < n; ++c) level_bytes[0][c] = 0;
  EnumerateCombinations(level_bytes[0], 1, 1);
  count = state.count;
  cur = state.cur;
}

void EnumerateCombinations(const Byte* partial, Integer start, Integer depth) {
  EnumerationState& s = state;
  Byte* v = level_bytes[depth];
  const Integer n = s.n;
  // Only the first row of a combination is fixed at scalar 1. Its other multiples span the same
  // one-dimensional subspace, so RecordCodeword and the distribution add q - 1 per word found.
  // With q = 3 at depth 2, scalars 1 and 2 are both tried.
  const Integer last_scalar = depth == 1 ? 1 : s.q - 1;
  // At the deepest level no later row builds on v, so an unfinished v can be abandoned once it is
  // too heavy.
  const bool leaf = s.w <= depth;  // no deeper level: only words of weight <= cur matter
  for (Integer r = start; r <= s.k; ++r) {
    const Byte* row = s.block->rows[r].data();
    for (Integer scalar = 1; scalar <= last_scalar; ++scalar) {
      const Byte* times = gf_mul[scalar];
      Integer wt = 0;
      if (leaf) {
        // Nothing happens to a word heavier than cur: stop at the first block of 32 columns
        // that takes it past cur.
        for (Integer c0 = 0; c0 < n && wt <= s.cur; c0 += 32) {
          const Integer c1 = c0 + 32 < n ? c0 + 32 : n;
          for (Integer c = c0; c < c1; ++c) {
            const Byte e = gf_add[partial[c]][times[row[c]]];
            v[c] = e;
            wt += e != 0;
          }
        }
        // v holds only a prefix here; it is never read because the loop moves on.
        if (wt > s.cur) continue;
      } else {
        for (Integer c = 0; c < n; ++c) {
          const Byte e = gf_add[partial[c]][times[row[c]]];
          v[c] = e;
          wt += e != 0;
        }
      }
      if (OnLighterWord(s, wt)) return;
      // Each distinct subspace found in its first block adds its q - 1 nonzero multiples to A_wt.
      if (s.mode == kModeDistribution && wt <= s.cur && IsNewInBlock(v))
        weight_distribution[wt] = CheckedAdd(weight_distribution[wt], s.q - 1);
      if (wt == s.cur && IsNewInBlock(v)) RecordCodeword(v);
      // Rows after r only, so each set of rows is combined once, in increasing order.
      if (s.w > depth) EnumerateCombinations(v, r + 1, depth + 1);
      if (s.code->code_ok == 0) return;
    }
  }
}

bool IsNewInBlock(const Byte* v) {
  const EnumerationState& s = state;
  // Blocks 1..j-1 have already been enumerated; a word that one of them reaches with at most w
  // rows must not be counted again in block j.
  const Integer k = block_ranks.k;
  bool result = true;
  for (Integer i = 1; i < s.j; ++i) {
    if (block_ranks.rank[i] == k) {
      Bump(gl_k_count);
      // The entries in a full-rank window are the coefficients on that block's rows.
      Integer cnt = 0;
      const Integer last = block_ranks.end[i];
      for (Integer p = block_ranks.start[i]; p <= last && cnt <= s.w; ++p) cnt += v[p - 1] != 0;
      // Full-rank window: at most w nonzero coefficients means block i has already produced this
      // word.
      if (cnt <= s.w) return false;
    } else {
      Bump(gl_lk_count);
      const kmatrix& S = block_transforms[i];
      Integer cnt = 0;
      // Stops once more than w coefficients are nonzero, because the word is then new for block i.
      for (Integer t = 1; t <= k && cnt <= s.w; ++t) {
        const Integer* coefficients = S.rows[t].at_unchecked(1);
        Byte sum = 0;
        for (Integer u = 0; u < k; ++u)
          if (v[u] != 0) sum = gf_add[sum][gf_mul[coefficients[u]][v[u]]];
        cnt += sum != 0;
      }
      // Unlike the full-rank case, the loop goes on, so the counters are bumped for every
      // remaining earlier block.
      if (cnt <= s.w) result = false;
    }
  }
  return result;
}

void RecordCodeword(const Byte* v) {
  EnumerationState& s = state;
  const Integer q = s.q, n = s.n;
  // Stores every nonzero multiple of v, one row each, so count rises by q - 1 per call.
  for (Integer scalar = 1; scalar <= q - 1; ++scalar) {
    s.count = CheckedAdd(s.count, 1);
    if (!s.code->store_words) continue;
    genmatl& list = *s.list;
    Byte* row = list.rows[NextListRow(list)].data();  // column c at row[c - 1]
    for (Integer t = 1; t <= n; ++t) {
      const Byte x = gf_mul[scalar][v[t - 1]];
      // Column t expands to q - 1 cells holding c * x for c = 1..q - 1; with q = 3 and x = 2 the
      // cells are (2, 1).
      Byte* cell = row + (saved_permutation[t] - 1) * (q - 1);
      for (Integer c = 1; c <= q - 1; ++c) cell[c - 1] = gf_mul[c][x];
    }
  }
}

namespace {

// Every useful block enumerated at depth w: on byte rows, or (Packed) on the 16-bit packed
// rows of a binary code.
template <bool Packed>
void EnumerateUsefulBlocks(genmat& code, Integer k, Integer w, Integer& count, Integer& cur, genmatl& list,
                           Integer mode) {
  for (Integer j = 1; j <= block_ranks.useful_blocks; ++j) {
    if constexpr (Packed)
      EnumerateBlockBinary(code, k, code.n, w, j, info_blocks[j], packed_blocks[j], count, cur, code.q, list,
                           mode);
    else
      EnumerateBlock(code, k, code.n, w, j, info_blocks[j], count, cur, code.q, list, mode);
  }
}

template <bool Packed>
void MinimumDistanceOn(genmat& code, Integer& d, Integer& count, genmatl& list) {
  d = 0;
  count = 0;
  const Integer k = block_ranks.k;
  // No useful blocks means nothing to enumerate: d and count stay 0.
  if (block_ranks.m == 0) return;
  Integer w = 0, cur = 0;
  // By w = k every codeword has been produced; the bound only ends the loop when the
  // enumeration was stopped (code_ok = 0).
  do {
    count = 0;
    ++w;
    // Words of weight equal to the bound are counted; a lighter one lowers cur through
    // OnLighterWord.
    cur = BlockLowerBound(w);
    EnumerateUsefulBlocks<Packed>(code, k, w, count, cur, list, kModeMinimum);
  } while (count == 0 && w < k);
  // With no word found up to w = k, d reports 0.
  d = count > 0 ? cur : 0;
}

template <bool Packed>
void EnumerateToTargetOn(genmat& code, Integer& cur, Integer& count, genmatl& list, Integer mode) {
  count = 0;
  if (block_ranks.m == 0) return;
  // Picks the least depth whose bound reaches cur; e.g. bounds 2, 4, 6 for w = 1, 2, 3 and cur = 5
  // give w = 3.
  const Integer k = block_ranks.k;
  // Beyond w = k no combination is added: every codeword is reached at w = k.
  Integer w = 0;
  while (BlockLowerBound(w) < cur && w < k) ++w;
  EnumerateUsefulBlocks<Packed>(code, k, w, count, cur, list, mode);
}

}  // namespace

void MinimumDistance(genmat& code, Integer& d, Integer& count, genmatl& list) {
  MinimumDistanceOn<false>(code, d, count, list);
}

void EnumerateToTarget(genmat& code, Integer& cur, Integer& count, genmatl& list, Integer mode) {
  EnumerateToTargetOn<false>(code, cur, count, list, mode);
}

bool HasNoWordLighterThan(genmat& code, Integer w, genmatl& list) {
  PrepareInformationSets(code, code.block_count);
  // Nothing is stored, and code_ok set to 1 is cleared only by OnLighterWord when a word below w
  // appears.
  code.store_words = 0;
  code.code_ok = 1;
  Integer target = w;
  Integer count = 0;
  EnumerateToTarget(code, target, count, list, kModeNoLighter);
  return code.code_ok == 1;
}

#if MORVANE_PROGRAM_TOOLS
void TestCode(genmat& code, Integer w, Integer A, Integer mode, Integer kind) {
  Integer cur = w;
  PrepareInformationSets(code, code.block_count);
  incidence_matrix.count = 0;
  incidence_matrix.width = code.n;
  code.store_words = 0;
  code.code_ok = 1;
  Integer count = 0;
  code.min_weight = w;
  // The zero word is not enumerated, so A_0 is set here.
  if (mode == kModeDistribution) weight_distribution[0] = 1;
  if (code.q == 2)
    EnumerateToTargetBinary(code, cur, count, incidence_matrix, mode);
  else
    EnumerateToTarget(code, cur, count, incidence_matrix, mode);
  code.found_count = count;
  // cur differs from w only when a minimum-mode run found a lighter word and lowered it.
  if (kind == 1) code.code_ok = (code.code_ok == 1 && cur == w) ? 1 : 0;
  // Also demands exactly A words of weight w.
  if (kind == 4) code.code_ok = (code.code_ok == 1 && cur == w && count == A) ? 1 : 0;
}
#endif


void CollectSpanningMinWeightWords(genmat& code, genmatl& list) {
  const Integer n = code.n, q = code.q, k = code.k;
  RequireIncidenceWidth(n, q, "CollectSpanningMinWeightWords");
  PrepareInformationSets(code, code.block_count);
  list.count = 0;
  // Each column becomes q - 1 list columns; n = 5, q = 3 gives width 10.
  list.width = n * (q - 1);
  code.code_ok = 1;
  code.store_words = 1;
  // Column colour t is repeated over its q - 1 list columns; column 2 fills list columns 3 and 4.
  for (Integer t = 1; t <= n; ++t)
    for (Integer c = 1; c <= q - 1; ++c) list.rows[0][(t - 1) * (q - 1) + c] = code.rows[0][t];
  Integer d = 0, count = 0;
  if (q == 2)
    MinimumDistanceBinary(code, d, count, list);
  else
    MinimumDistance(code, d, count, list);
  // No codeword is heavier than n: the bound keeps a code that breaks the precondition from
  // looping.
  while (RankOfRows(list.count, list.width, list) < k && d < n) {
    ++d;
    Integer target = d;
    if (q == 2)
      EnumerateToTargetBinary(code, target, count, list, kModeRecord);
    else
      EnumerateToTarget(code, target, count, list, kModeRecord);
  }
  // Binary lists get no coordinate rows.
  if (q != 2) AppendCoordinateRows(list, n, q);
}

// Packed forms.

void UnpackWords16(UnpackedRow16& bytes, const PackedRow16& words, Integer count) {
  Byte* out = bytes.data();
  for (Integer i = 0; i < count; ++i) {
    const std::uint16_t word = words[i];
    // Bit b of word i becomes byte 16i + b, so column c sits at byte c - 1, as IsNewInBlock reads
    // it.
    for (Integer b = 0; b < 16; ++b) out[16 * i + b] = static_cast<Byte>((word >> b) & 1);
  }
}

void EnumerateBlockBinary(genmat& code, Integer k, Integer n, Integer w, Integer j,
                          const genmat& block, const PackedBlock16& packed, Integer& count,
                          Integer& cur, Integer q, genmatl& list, Integer mode) {
  if (code.code_ok == 0) return;
  CheckEnumerationShape(code, k, n, w);
  state = EnumerationState{&code, k, n, w, j, q, mode, &block, &packed, n / 16 + 1, count, cur, &list};
  // Level 0 is the zero word, so depth 1 starts from each packed row itself.
  for (Integer x = 0; x < state.words; ++x) level_words[0][x] = 0;
  EnumerateCombinationsBinary(level_words[0].data(), 1, 1);
  count = state.count;
  cur = state.cur;
}

void EnumerateCombinationsBinary(const std::uint16_t* partial, Integer start, Integer depth) {
  EnumerationState& s = state;
  PackedRow16& sum = level_words[depth];
  std::uint16_t* v = sum.data();
  const Integer words = s.words;
  const PackedBlock16& packed = *s.packed;
  for (Integer r = start; r <= s.k; ++r) {
    const std::uint16_t* row = packed[r].data();
    Integer wt = 0;
    for (Integer x = 0; x < words; ++x) {
      const std::uint16_t e = partial[x] ^ row[x];
      v[x] = e;
      // popcount_table is indexed from 1, so value e is read at e - 1; zero words are skipped.
      if (e != 0) wt += popcount_table[e - 1];
    }
    if (OnLighterWord(s, wt)) return;
    if (s.mode == kModeDistribution && wt <= s.cur) {
      UnpackWords16(unpacked, sum, words);
      // Over GF(2) a word is its own only multiple, so it adds 1 rather than q - 1.
      if (IsNewInBlockBinary(unpacked)) weight_distribution[wt] = CheckedAdd(weight_distribution[wt], 1);
    }
    if (wt == s.cur) {
      UnpackWords16(unpacked, sum, words);
      if (IsNewInBlockBinary(unpacked)) RecordBinaryCodeword(unpacked);
    }
    if (s.w > depth) EnumerateCombinationsBinary(v, r + 1, depth + 1);
    if (s.code->code_ok == 0) return;
  }
}

// Takes the unpacked bytes, so the packed path shares the byte-path test unchanged.
bool IsNewInBlockBinary(const UnpackedRow16& v) { return IsNewInBlock(v.data()); }

void EnumerateToTargetBinary(genmat& code, Integer& cur, Integer& count, genmatl& list, Integer mode) {
  EnumerateToTargetOn<true>(code, cur, count, list, mode);
}

void MinimumDistanceBinary(genmat& code, Integer& d, Integer& count, genmatl& list) {
  MinimumDistanceOn<true>(code, d, count, list);
}

}  // namespace morvane
