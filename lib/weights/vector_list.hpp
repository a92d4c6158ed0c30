// Capacity of the vector lists that the weight routines fill (a genmatl, in practice
// incidence_matrix): codewords in list form need n(q - 1) columns, and the rows must stay
// inside the record.
#pragma once

#include "field/tables.hpp"

namespace morvane {

// Rows that may hold stored codewords: the tools program stops when a recorder would reach
// row lib_rows (at most 49999 words), the extension programs may fill every row.
inline constexpr Integer vector_list_capacity =
    lib.program == constants::Program::tools ? list_rows - 1 : list_rows;

// The list is full. Tools program: "too many vectors", two waits for Enter, exit status 1.
// Extension programs: the run-time error report (status 1).
[[noreturn]] void TooManyVectors();

// Refuses (run-time error report) a code whose list form, n(q - 1) columns, is wider than a
// row of the list.
void RequireListWidth(Integer n, Integer q, const char* where);

// Row number for the next stored word: list.count + 1, raised in list.count; TooManyVectors
// when the list is full.
inline Integer NextListRow(genmatl& list) {
  if (list.count >= vector_list_capacity) TooManyVectors();
  return ++list.count;
}

// Refuses (run-time error report) a code whose incidence structure, IncidenceWidth(n, q)
// columns, is wider than a row of the list; called before the codewords are enumerated.
void RequireIncidenceWidth(Integer n, Integer q, const char* where);

// For q > 2: appends n coordinate rows (row i covers the q - 1 columns of coordinate i), then
// maps every entry of rows 1..count to 1 where it equals 1 and to 0 elsewhere. For q >= 4 it
// then completes the incidence structure (see IncidenceWidth in constants.hpp): width becomes
// IncidenceWidth(n, q), the auxiliary columns n(q-1)+1..2n(q-1) (a(t, c) at n(q-1) plus the
// column of (t, c)) and over GF(4) the columns 2n(q-1)+1 and +2 follow the list form's, and
// the n(q-1) first cycle rows, then the n(q-1) second ones, follow the coordinate rows.
void AppendCoordinateRows(genmatl& list, Integer n, Integer q);

// The permutation of the columns of such a structure over GF(q), q >= 4, that multiplies
// every coordinate by the primitive element g of the scalar cycles, into image[1..width]:
// column (t, c) goes to (t, g c), a(t, c) to a(t, g c), the orientation columns stay. It
// carries the multiples of every word onto one another, every coordinate row and cycle row
// onto itself or one of its own half, and keeps the colours: an automorphism of the structure
// when its word rows hold every multiple of each word, as the spanning-word collections store them.
void ScalarCycleAutomorphism(Integer n, Integer q, Array<Integer, 1, lib_nmax>& image);

}  // namespace morvane
