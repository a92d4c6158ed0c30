// Enumeration of every codeword straight from the generator rows, once per scalar class:
// the weight distribution, the storage of all codewords with their multiples in a vector
// list sorted by weight, and from it the smallest-weight codewords that span the code (the
// same rows as CollectSpanningMinWeightWords, for codes with few codewords).
#pragma once

#include <cstdint>

#include "field/tables.hpp"
#include "weights/block_enum.hpp"

namespace morvane {

// Every combination of at most w rows of M, one per scalar class. Mode 1 adds q - 1 to
// weight_distribution[wt] per word; mode 2 stores the word with its multiples in its bucket
// (weight_counts[wt] holds the last row used in bucket wt); mode 3 stores the word alone, one
// row per scalar class with entry t in column t, in its bucket counted in such rows.
void EnumerateAllCodewords(Integer k, Integer n, Integer w, const genmat& M, genmatl& list, Integer q,
                           Integer mode);
// Recursive step: partial[c - 1] is column c of the running combination.
void EnumerateAllStep(const Byte* partial, Integer start, Integer depth);
// Stores v (v[c - 1] = column c) of weight wt with its multiples s v, s = 1..q-1, in
// consecutive rows of bucket wt, in list form.
void StoreInBucket(const Byte* v, Integer wt);

// The same for q = 2 on 16-bit packed rows (n div 16 + 1 words a row).
void EnumerateAllCodewordsBinary(Integer k, Integer n, Integer w, const PackedBlock16& rows,
                                 genmatl& list, Integer mode);
void EnumerateAllStepBinary(const std::uint16_t* partial, Integer start, Integer depth);
void StoreInBucketBinary(const UnpackedRow16& v, Integer wt);

#if MORVANE_PROGRAM_TOOLS
// weight_distribution[0..n] := the weight distribution of a code over GF(2) (rows 1..k
// independent). Uses info_blocks[1] and packed_blocks[1] as work space.
void BinarySpectrum(const genmat& code, genmatl& list);
#endif

// Walks the weight-sorted list (the first row of every group of multiples) and sets cut to
// the last row of the multiples of the word that completes a basis of k rows; cut keeps its
// value when the list never reaches rank k.
void SelectIndependentWords(Integer n, Integer q, const genmatl& list, Integer& cut, Integer k);

// The incidence matrix of CollectSpanningMinWeightWords by full enumeration: the codewords of
// the weights d, d+1, ... up to the first weight at which they span, sorted by weight (in
// enumeration order within a weight), then for q > 2 the coordinate rows, entries mapped to
// 0/1. Also leaves the full weight distribution in weight_distribution.
void CollectSpanningWordsExhaustive(const genmat& code, genmatl& list);

}  // namespace morvane
