// Enumeration of codewords over the information-set blocks: all combinations of at most w
// rows of one block, each codeword once per scalar class (first coefficient 1), with a test
// that keeps a codeword produced by an earlier block from being counted again. On it: the
// minimum distance with its count, the enumeration to a target weight, the weight tests and
// the smallest-weight codewords that span a code. Byte rows for every q; for q = 2 also the
// 16-bit packed rows of the blocks, which give identical results.
#pragma once

#include <cstdint>

#include "field/tables.hpp"
#include "weights/info_sets.hpp"

namespace morvane {

// Enumeration modes.
inline constexpr Integer kModeMinimum = 1;       // cur := least weight met, record its words
inline constexpr Integer kModeRecord = 2;        // record the words of weight cur
inline constexpr Integer kModeNoLighter = 3;     // code_ok := 0 at the first word lighter than cur
inline constexpr Integer kModeCount = 4;         // count the words of weight cur
inline constexpr Integer kModeDistribution = 6;  // weight_distribution[wt] for wt <= cur

// Statistics of the new-codeword test against full-rank and rank-deficient earlier blocks
// (cleared by ReadCode, printed by WriteCode); they stop at 2147483647.
extern Integer gl_k_count, gl_lk_count;

// A packed row unpacked: byte 16 i + b + 1 is bit b of word i.
using UnpackedRow16 = Array<Byte, 1, 16 * packed_row_words16>;
using PackedBlock16 = Array<PackedRow16, 1, maxdim>;

// All combinations of at most w rows of block j (byte rows) in the given mode. count and cur
// are the enumeration state; recorded words go to list when code.store_words. Returns at once
// when code.code_ok = 0.
void EnumerateBlock(genmat& code, Integer k, Integer n, Integer w, Integer j, const genmat& block,
                    Integer& count, Integer& cur, Integer q, genmatl& list, Integer mode);
// Recursive step of EnumerateBlock: partial[c - 1] is column c of the running combination.
void EnumerateCombinations(const Byte* partial, Integer start, Integer depth);
// True when the codeword v (v[c - 1] = column c, block order), produced in the current block,
// was not produced by an earlier block at the current depth limit.
bool IsNewInBlock(const Byte* v);
// Counts v with its q - 1 multiples and, with store_words, appends them to the list in list
// form (input coordinates through saved_permutation).
void RecordCodeword(const Byte* v);

// d := minimum distance, count := codewords of weight d (every nonzero multiple); with
// store_words the list holds exactly those words. Needs PrepareInformationSets for the code;
// a code with no block (k = 0) gives d = 0 and count = 0.
void MinimumDistance(genmat& code, Integer& d, Integer& count, genmatl& list);
// Enumerates in the given mode deep enough to reach every codeword of weight at most cur.
void EnumerateToTarget(genmat& code, Integer& cur, Integer& count, genmatl& list, Integer mode);
// True when the code has no nonzero word lighter than w (its information sets are prepared
// here); list is only the enumeration's work list.
bool HasNoWordLighterThan(genmat& code, Integer w, genmatl& list);

#if MORVANE_PROGRAM_TOOLS
// The tools program's weight tests: (mode 3, kind 1) minimum distance at least w; (mode 4,
// kind 4) exactly A codewords of weight w; (mode 6, kind 6) A_0..A_w into
// weight_distribution. The answer is left in code_ok, the count in found_count.
void TestCode(genmat& code, Integer w, Integer A, Integer mode, Integer kind);
#endif

// The 0/1 incidence matrix of the smallest-weight codewords that span the code: all
// codewords of the weights d, d+1, ... up to the first weight at which they span, each
// multiple a row; for q > 2 each entry is 1 where it equals 1, and n coordinate rows follow.
// Row 0 holds the code's row 0 (column colours) in list form. Rows 1..k must be independent.
void CollectSpanningMinWeightWords(genmat& code, genmatl& list);

// Packed forms for q = 2 (the packed rows of block j in addition to its byte matrix).
void EnumerateBlockBinary(genmat& code, Integer k, Integer n, Integer w, Integer j,
                          const genmat& block, const PackedBlock16& packed, Integer& count,
                          Integer& cur, Integer q, genmatl& list, Integer mode);
void EnumerateCombinationsBinary(const std::uint16_t* partial, Integer start, Integer depth);
bool IsNewInBlockBinary(const UnpackedRow16& v);
void EnumerateToTargetBinary(genmat& code, Integer& cur, Integer& count, genmatl& list, Integer mode);
void MinimumDistanceBinary(genmat& code, Integer& d, Integer& count, genmatl& list);
// Writes bit b of word i as byte 16 i + b + 1 (0 or 1) for all bits of words 0..count-1.
void UnpackWords16(UnpackedRow16& bytes, const PackedRow16& words, Integer count);

}  // namespace morvane
