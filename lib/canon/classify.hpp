// The tools program's classification drivers: every record of an input file is brought to
// canonical form and looked up in the store "onefres.TTT"; a record whose form is new opens
// an equivalence class and is written to the output with its automorphism group order, its
// column orbits, search statistics, the fixed coordinates and the automorphisms found.
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "canon/canonical_form.hpp"
#include "canon/search.hpp"
#include "field/tables.hpp"

namespace morvane {

#if MORVANE_PROGRAM_TOOLS

// Codes are read with ReadCodeFoldColumns and classified by the incidence structure of their
// spanning smallest-weight codewords; 0/1 matrices are read with ReadBinaryMatrix and
// classified as they are. Each run rewrites the store. The caller opens both files and
// closes them after the run (the drivers close the store); no summary is written.
//
// A record that cannot be classified is named as not classified, and why, on the console
// and in the output ("Record i is not classified: ..."), and the run goes on with the next
// record: a record without columns, a code whose structure is wider than the incidence
// matrix (its columns unfolded), a record the settings cannot serve (orbit blocks wider than
// its structure, a fixed coordinate beyond its columns), a record whose automorphism group
// order is 2^1079 or more.
void ClassifyCodes(std::istream& input, std::ostream& output);
void ClassifyBinaryMatrices(std::istream& input, std::ostream& output);
// The number of records of the last run that were not classified.
Integer UnclassifiedRecords();
// The run-time error report that names them: the code and name of the first one's reason,
// with the name "Records not classified" when the reasons differ.
struct UnclassifiedReason {
  int code = 0;
  std::string name;
};
UnclassifiedReason UnclassifiedRecordsReason();

// "aut-" and the cycles of g over columns 1..width of incidence_matrix, each "(" j "," g(j)
// "," ... ")"; fixed columns are not written; no line end.
void WriteAutomorphismCycles(std::ostream& output, const automorphism_rec& g);

// Nothing without fixed coordinates; otherwise " Fixed coordinates ", a line end, then per
// class in order of its first entry "[" and every column of the class followed by ","
// and "]", then a line end.
void WriteFixedCoordinates(std::ostream& output);

// The sets of fixed coordinates as the reports and the settings dialog list them:
// "[3,][5,][7,8,]".
std::string FixedCoordinateSetsText();

// Colour of the columns of a fixed coordinate of the given class: above every colour a
// reader gives a column class, so a fixed coordinate never shares a cell with a free one.
inline constexpr Integer kFixedColourBase = 1000 * kColourMarkScale;
constexpr Integer FixedCoordinateColour(Integer class_of) { return kFixedColourBase + class_of; }

#endif

}  // namespace morvane
