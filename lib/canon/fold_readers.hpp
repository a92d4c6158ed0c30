// Readers of code and 0/1 matrix records that fold equal (matrices) or proportional (codes)
// columns into one column per class; the class's multiplicity, with a mark for the classes
// the caller selects, becomes the column's colour (wide colours: canonical_form.hpp).
// Every entry handed on is a field element (a 0/1 entry for matrices); a record that is not
// (a blank, a letter, a short row line, the end of the file, a digit above q - 1) or that
// exceeds the records is refused with the run-time error report; so is a read that fails
// inside a record, as "Disk read error".
#pragma once

#include <istream>
#include <ostream>

#include "canon/canonical_form.hpp"
#include "canon/search_settings.hpp"
#include "field/tables.hpp"

namespace morvane {

#if MORVANE_PROGRAM_TOOLS
// real_automorphisms (classification settings): when set, no column is folded.
#else
// The second header number of the last code record read.
extern Integer completed_rows;
#endif

// The size message of the readers.
inline constexpr const char* kReaderSizeMessage =
    "Sorry: lenght have to be < nmax and dimension have to be< maxdim";
// The name of the report of a refused record, and the matrix reader's message.
inline constexpr const char* kInputFileError = "Error in input file";

// The input is positioned just after the record marker '?'. full receives the record as
// read, folded one representative column per class with the colours in row 0 (a byte,
// 255 at most) and in column_colour[1..folded.n] (wide); field_q, field_q2 := q and the
// field tables are set for q.
#if MORVANE_PROGRAM_TOOLS
// Header: k, n, q, comment. A class is marked (+90) when its representative >= colour_threshold.
void ReadCodeFoldColumns(std::istream& F, genmat& folded, genmat& full, Integer colour_threshold);
#elif MORVANE_PROGRAM_DIMEXT
// Header: k, completed_rows, n + 1, comment; every row line ends with a row tag. q is the
// build's q. A class is marked (+90) when its representative > n - colour_threshold, unless
// k = completed_rows.
void ReadCodeFoldColumns(std::istream& F, genmat& folded, genmat& full, Integer colour_threshold,
                         Integer q);
#else
// As the dimension program's form, with the mark +100; marked_classes counts the marked classes.
void ReadCodeFoldColumns(std::istream& F, genmat& folded, genmat& full, Integer colour_threshold,
                         Integer& marked_classes, Integer q);
#endif

#if MORVANE_PROGRAM_TOOLS
// A 0/1 matrix record: header rows, columns, q, comment; one line per row. full receives
// the matrix as read, folded its equal columns folded, the multiplicities in row 0 (255 at
// most) and in incidence_colour[1..folded.width]. An entry other than 0 or 1 writes
// "Error in input file", waits twice for Enter and refuses the record.
void ReadBinaryMatrix(std::istream& F, genmatl& folded, genmatl& full);

// Writes list with its group order: '?', count, ' ', n, "  2 ", comment; the rows as digits;
// "AUT: " and the group order; an empty line.
void WriteMatrixWithOrder(std::ostream& F, const genmatl& list);
#endif

}  // namespace morvane
