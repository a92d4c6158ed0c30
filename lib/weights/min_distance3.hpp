// Three-pass minimum distance over the information-set blocks: single rows first, then about
// half the depth the bound needs, then the needed depth, stepped down whenever a lighter
// codeword makes a smaller depth enough. Bit-sliced rows for GF(2), GF(3), GF(4); byte rows
// for every other q. Tools program only.
#pragma once

#include "field/tables.hpp"

#if MORVANE_PROGRAM_TOOLS

namespace morvane {

// Removes each block's own identity columns (its window) from its rows: block j's rows then
// hold n - r_j columns. The weight of a combination of rows S is then the nonzero positions
// of these columns plus the number of rows of S with index up to r_j.
void DropIdentityColumns(const genmat& code);

// After a codeword of weight wt was found in block j of a pass at depth `depth` whose bound
// is x = BlockLowerBound(depth): lets blocks j, j + 1, ... run one row shallower, as many as
// keep every codeword lighter than wt within reach. The blocks of the pass already lowered
// count against that allowance (x - wt + 1 blocks in all). x = 0 lowers nothing.
void LowerBlockDepths(Integer wt, Integer x, Integer j, Integer depth);

// Enumeration of block j within the running pass (depth D, abandon threshold thr, bound x):
// d falls to the lightest weight met. Returns at once when code.code_ok is clear.
void EnumeratePlanesQ2(genmat& code, Integer j, Integer& d, Integer D, Integer thr, Integer x);
void EnumeratePlanesQ3(genmat& code, Integer j, Integer& d, Integer D, Integer thr, Integer x);
void EnumeratePlanesQ4(genmat& code, Integer j, Integer& d, Integer D, Integer thr, Integer x);
void EnumerateBytesOtherQ(genmat& code, Integer j, Integer& d, Integer D, Integer thr, Integer x);

// d := the minimum distance of code; count := 0. The code must be a basis whose information
// sets are prepared (PrepareInformationSets); afterwards info_blocks have lost their
// identity columns and must be prepared again before any other use. code_ok is set on
// return. MinDistanceOtherQ serves every q other than 2, 3 and 4.
void MinDistanceQ2(genmat& code, Integer& d, Integer& count);
void MinDistanceQ3(genmat& code, Integer& d, Integer& count);
void MinDistanceQ4(genmat& code, Integer& d, Integer& count);
void MinDistanceOtherQ(genmat& code, Integer& d, Integer& count);

}  // namespace morvane

#endif  // MORVANE_PROGRAM_TOOLS
