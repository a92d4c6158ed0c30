// Full weight distribution with the last generator row folded: every combination of rows
// 1..k-1 gives the weights of its q sums with a multiple of row k at once, from the counts
// of its values on the columns where row k is nonzero. Tools program only.
#pragma once

#include "field/tables.hpp"

#if MORVANE_PROGRAM_TOOLS

namespace morvane {

// Writes the rows 1..k of src into dst with the columns where row k is nonzero first (in
// their order, scaled so that row k is 1 there) and the others after them in reverse order
// (the first such column goes to position n). Sets dst's front_count, front_words and
// front_rest; k, n and q are taken from src and copied to dst.
void FoldLastRow(genmat& dst, const genmat& src);

// weight_distribution[0..n] := the weight distribution of code (a basis: k independent
// rows). Counts every nonzero multiple. Returns false, with a message on the console and
// weight_distribution[0..n] cleared, when q^k exceeds 2^31, where the counts could not be
// held in 32 bits. The list argument is not used (callers pass incidence_matrix).
bool SpectrumQ2(const genmat& code, genmatl& list);
bool SpectrumQ3(const genmat& code, genmatl& list);
bool SpectrumQ4(const genmat& code, genmatl& list);
// The same on byte rows for any q of the field tables.
bool SpectrumOtherQ(const genmat& code);

// The message of a refused spectrum.
inline constexpr const char* kSpectrumTooLarge =
    "Weight distribution not computed: q^k exceeds 2^31, the counts do not fit in 32 bits";

// True when q^k exceeds 2^31, where the counts of a full weight distribution could not be held
// in 32 bits: weight_distribution[0..n] is then cleared and the message shown.
bool RefuseLargeSpectrum(const genmat& code);

}  // namespace morvane

#endif  // MORVANE_PROGRAM_TOOLS
