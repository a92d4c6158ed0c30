// Linear algebra over GF(q) on byte matrices: systematic form on a window of columns (with
// the column exchanges recorded), the same with an appended identity that records the row
// transform, an incremental rank test, and the extraction of a basis.
#pragma once

#include <cstdint>

#include "field/tables.hpp"

namespace morvane {

// Current column order of a reduction: position c holds the input column now standing at c.
// The caller sets it to the identity before a reduction; the reductions only exchange entries.
extern Array<std::int16_t, 1, lib_nmax> column_permutation;
// Rows accepted so far by a basis extraction (rows 1..r) and the candidate (row r + 1).
extern genmat basis_work;
// Accepted rows of the last extraction and, per accepted row, the number of its source row.
extern Integer basis_accepted;
extern Array<Integer, 1, genmat_rows> basis_index;

// Gauss-Jordan reduction of rows 1..k, columns 1..n of M with the pivots at columns ofs+1,
// ofs+2, ... in order. With r pivots, rows 1..r carry the identity on columns ofs+1..ofs+r and
// rows r+1..k are zero on columns ofs+1..n. Column exchanges go to M and column_permutation.
void ReduceToSystematic(Integer ofs, Integer k, Integer n, genmat& M);

// Sets columns n+1..n+k of rows 1..k to the identity, then reduces like ReduceToSystematic
// (pivots sought in columns ofs+i..n, row operations over columns 1..n+k, columns n+1..n+k
// never exchanged). Afterwards columns n+1..n+k hold T with new rows = T * old rows.
// Refuses n + k above the row width.
void ReduceWithIdentity(Integer ofs, Integer k, Integer n, genmat& M);

// Reduces rows 1..rows of M in place; true when their rank exceeds r.
bool IncreasesRank(Integer r, Integer rows, Integer n, genmat& M);

// dst receives the rows of src that raise the rank, unchanged and in input order; dst.k is
// the rank. Sets the field tables for src.q. src and dst may be the same record.
void ExtractBasis(const genmat& src, genmat& dst);

#if MORVANE_PROGRAM_TOOLS
// The same for rows 1..count of a vector list. A list whose rank exceeds the rows of a
// matrix record (324) is refused with the run-time error report.
void BasisOfVectorList(const genmatl& list, genmat& dst);
#endif

}  // namespace morvane
