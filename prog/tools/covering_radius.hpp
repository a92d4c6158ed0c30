// Covering radius and coset-leader spectrum of linear codes: a q-ary Gray-code walk over the
// q^(n-k) cosets of the code in systematic form and, per coset, a second Gray-code walk over
// the code that tallies the weights of the coset's words.
#pragma once

#include <cstdint>
#include <cstdio>

#include "field/tables.hpp"

namespace morvane {

// leaders[w]: the number of cosets visited whose lightest word has weight w.
extern Array<Integer, 0, lib_nmax> coset_leaders;
// counts[w]: the number of words of weight w in the current coset.
extern Array<std::int64_t, 0, lib_nmax> coset_counts;
// The current coset representative, entries 0..q-1.
extern Array<Byte, 1, lib_nmax> coset_representative;

// Adds to coset_counts the weights of all q^k words of y + C, where C is spanned by rows
// 1..G.k of G (independent rows, n = G.n, q = field_q2, field tables set for q).
void CosetSpectrum(const genmat& G, const Array<Byte, 1, lib_nmax>& y);

// Outcome of the coset walk of one code.
struct CosetWalk {
  bool rejected = false;  // mode 3 only: a coset's lightest word is heavier than the bound
  Integer radius = 0;     // the covering radius (when not rejected)
};

// Brings G (independent rows 1..G.k) to systematic form [I_k | P] with its columns permuted
// (column_permutation records the order) and walks every coset once, from a random start
// coset, filling coset_leaders. Mode 1 computes; any other mode rejects the code at the first
// coset whose lightest word is heavier than bound. Progress goes to the console.
CosetWalk WalkCosets(genmat& G, Integer mode, Integer bound);

// The covering-radius line of a record: "The covering radius is:" rho "Spectrum of the liders
// is:" then, for w = 0..rho, leaders[w] right-aligned in 10 characters, "<-", w.
std::string CoveringRadiusLine(Integer radius);

// Asks for the bound of mode 3 ("Enter the covering radius :") and reads one integer from
// the next console line that holds a token. True when it parses; false leaves bound at 0.
bool ReadCoveringBound(Integer& bound);

// The tool: for every record of the input, the covering radius and the leader spectrum
// (mode 1), or only the codes with covering radius at most a typed bound (mode 3). Both files
// are closed at the end and the summary block written. A bound that did not parse ends the
// process after the run with the run-time error report for invalid numeric input; a record
// with k < 0 ends it at once with the report "Error in input file".
void CoveringRadius(std::FILE*& in, std::FILE*& out, Integer mode);

}  // namespace morvane
