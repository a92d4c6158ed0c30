// The tools program's matrix files: one record is the marker '?', the header "k n q" with the
// rest of its line as the comment, then one line of digits per row (' ' stands for 0, a short
// line ends in zeros). ReadCode reads a generator matrix, ReadVectorList a list of vectors,
// WriteCode writes a matrix with its weight enumerator, minimal weight or rank.
#pragma once

#include <cstdio>
#include <string>

#include "field/tables.hpp"

#if MORVANE_PROGRAM_TOOLS

namespace morvane {

// The elapsed-time line that WriteCode writes after an enumerator or a minimal weight (at
// most 200 characters; the tools fill it).
extern std::string result_time_text;

// Reads the header and rows of one record (the input stands just after the marker) into
// code. Limits: k <= 162, n <= 1200, q in {2, 3, 4, 5, 7}. Clears gl_k_count and
// gl_lk_count; on success ok = 1 and code_ok = store_words = 1; on failure the message, one
// wait for Enter, ok = 0. A carriage return before a line end is part of the line end. A
// read that fails (not the end of the file) raises the run-time error report "Disk read error".
void ReadCode(std::FILE* F, genmat& code, Byte& ok);
// The same for a list of up to 50000 vectors (count, width, q, comment, rows 1..count).
void ReadVectorList(std::FILE* F, genmatl& list, Byte& ok);
// Writes an empty line, the header line and the rows; mode 1 adds the weight-enumerator line
// and result_time_text, mode 2 the minimal-weight line and result_time_text, mode 3 the rank
// line; any other mode writes the matrix alone.
void WriteCode(std::FILE* F, const genmat& code, Integer mode);

}  // namespace morvane

#endif  // MORVANE_PROGRAM_TOOLS
