// The canonical form of an incidence structure: its columns in canonical order, every row
// packed into 32-bit words, the rows sorted descending, with sizes, group order and colours.
// Two structures are equivalent exactly when their forms are equal (see store.hpp).
#pragma once

#include <cstdint>

#include "field/tables.hpp"

namespace morvane {

// Words per packed row: 38 in the tools program, 17 in the extension programs.
inline constexpr int packed_row_words = lib.packed_row_words;
static_assert(lib_nmax / 32 + 1 <= packed_row_words, "a row of lib_nmax columns must fit");

// One packed row: column j (1-based, canonical order) is bit (j-1) mod 32 of word
// (j-1) div 32 + 1; bits and words beyond the last column are 0.
using PackedRow = Array<std::uint32_t, 1, packed_row_words>;

struct canonical_form_rec {
  Integer m;      // number of rows (count of incidence_matrix)
  Integer words;  // words per row in use: n div 32 + 1
  Integer n;      // number of columns (width of incidence_matrix)
  Integer flag;   // 1, set by every search
  Integer order;  // group order mod 65535
  Array<Integer, 1, lib_nmax> reserved;  // all 0; the first `words` are stored and compared
  Array<Integer, 1, lib_nmax> colour;    // colour of the column at canonical position 1..n
  Array<PackedRow, 1, lib_rows> rows;    // packed rows 1..m in sorted order
  Integer ordinal;  // ordinal of the code in its input file, set by the caller
};

// The form of the structure at hand.
extern canonical_form_rec canonical_form;
// Work copy for sorting the rows, and the buffer into which the store reads its records.
extern canonical_form_rec canonical_buffer;

// Column colours, wide. A column class's colour is its multiplicity (number of columns
// folded into it) plus, for the classes a reader marks, the program's mark times
// kColourMarkScale. Multiplicities stay below lib_nmax < kColourMarkScale, so two different
// (mark, multiplicity) pairs never share a colour, and every marked class stays above every
// unmarked one. The byte row 0 of a folded record keeps multiplicity + mark only as long as
// that fits a byte (255 otherwise); the canonical search and the form take the colours from
// these arrays.
inline constexpr Integer kColourMarkScale = 10000;
static_assert(lib_nmax < kColourMarkScale);
// The reader's mark: 90, or 100 in the length program.
#if MORVANE_PROGRAM_LENGTHEXT
inline constexpr Integer kColourMark = 100;
#else
inline constexpr Integer kColourMark = 90;
#endif
// Colour of a class of the given multiplicity, marked or not.
constexpr Integer ClassColour(Integer multiplicity, bool marked) {
  return marked ? multiplicity + kColourMark * kColourMarkScale : multiplicity;
}
// The byte that row 0 of a folded record holds for a class: multiplicity + mark, 255 at most.
constexpr Byte ClassColourByte(Integer multiplicity, bool marked) {
  const Integer v = multiplicity + (marked ? kColourMark : 0);
  return static_cast<Byte>(v > 255 ? 255 : v);
}

// column_colour[i]: colour of column i (1..n) of folded_code, written by ReadCodeFoldColumns.
extern Array<Integer, 0, lib_nmax> column_colour;
// incidence_colour[j]: colour of column j (1..width) of incidence_matrix; ReadBinaryMatrix
// writes it, and whoever builds the incidence structure of a code spreads column_colour
// over the columns of each coordinate, as it does with row 0.
extern Array<Integer, 0, lib_nmax> incidence_colour;

// Colours of the columns that complete a code's incidence structure for q >= 4: the
// auxiliary columns and (GF(4)) the two orientation columns. Below every class colour.
inline constexpr Integer kAuxiliaryColumnColour = -1;
inline constexpr Integer kOrientationColumnColour = -2;

// Spreads the colours of code columns 1..n (column_colour) over the columns of the list
// form: column (t-1)(q-1)+c, c = 1..q-1, gets the colour of coordinate t (as row 0 does);
// for q >= 4 the columns after them get the colours above. Refuses a structure beyond the
// row width.
void SpreadColumnColours(Integer n, Integer q);

}  // namespace morvane
