// The utility tools of the tools program: the basis of a list of vectors, the systematic form
// of a generator matrix, the generator matrix of the dual code, and random codes.
#pragma once

#include <cstdio>

#include "field/tables.hpp"

namespace morvane {

// Each driver takes the open input and output files; both are closed when it returns.
// Per record: the vectors that raise the rank, with the "$ Rank:" line; then the summary.
void FindBasis(std::FILE*& in, std::FILE*& out);
// Per record: the basis brought to [I_k | P] with its columns permuted; no summary.
void ToSystematicForm(std::FILE*& in, std::FILE*& out);
// Per record: a generator matrix of the dual code in the code's own column order; no summary.
void DualCode(std::FILE*& in, std::FILE*& out);
// Random codes from typed parameters (the input file is not read); then the summary.
void RandomCodes(std::FILE*& in, std::FILE*& out);

// Limits that the random-code prompt states: n < 1200, m < 162, q = 2, 3 or 4, num < 10^7.
inline constexpr Integer kRandomCountLimit = 10000000;
// Asks "Enter n m q num ( n<1200, m<162, q=2,3 or 4, num<10^7 ):" until four integers parse
// and lie within the limits (n >= 1 and m >= 1 as well, so that every matrix has a row and a
// column); values outside are refused with a message and asked again. A num below 1 asks for
// no code.
void ReadRandomCodeParameters(Integer& n, Integer& m, Integer& q, Integer& num);

}  // namespace morvane
