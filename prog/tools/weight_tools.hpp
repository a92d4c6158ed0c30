// The weight tools of the tools program: weight distributions, minimum distances, the
// selections by minimum distance, by the number of codewords of one weight and by dual
// distance, and the numbers of codewords up to a weight. Each driver walks every code record
// of the open input file, writes the codes with their result lines to the open output file
// and closes both; at the end of the input it appends the summary block.
#pragma once

#include <cstdio>
#include <span>
#include <string>

#include "field/tables.hpp"

namespace morvane {

// Weight distribution of every code ("$...z^{w}..." line and the time line).
void FindSpectrum(std::FILE*& in, std::FILE*& out);
// Minimum distance of every code ("$ minimal weight:" line and the time line).
void FindMinimumDistance(std::FILE*& in, std::FILE*& out);
// Asks w; keeps the codes with minimum distance at least w.
void FindCodesMinDistance(std::FILE*& in, std::FILE*& out);
// Asks w and A; keeps the codes with exactly A codewords of weight w (multiples counted).
void FindCodesFixedWeightCount(std::FILE*& in, std::FILE*& out);
// Asks dd; keeps the codes whose dual distance (counted up to k) is at least dd.
void FindCodesDualDistance(std::FILE*& in, std::FILE*& out);
// Asks w; writes every code with the numbers of its codewords of each weight up to w.
void CountWeightsUpTo(std::FILE*& in, std::FILE*& out);

// The typed numbers of the weight tools; non-numeric answers are read again silently. A
// weight w, which the enumerations take as their target, lies in 0..lib_nmax (no code is
// longer): a value outside is refused with a message and the prompt is shown again. A number
// of codewords or a dual distance is only compared, so any integer is taken (a negative
// count keeps no code, a dual distance above k keeps none).
inline constexpr Integer kLargestTypedWeight = lib_nmax;
void AskWeight(const std::string& prompt, Integer& w);
void AskNumber(const std::string& prompt, Integer& x);

}  // namespace morvane
