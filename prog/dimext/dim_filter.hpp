// Hand-off between the levels of the dimension search, the canonical filter of the last
// level and the code records of the extension programs' result files.
#pragma once

#include <cstdio>
#include <string>

#include "canon/store.hpp"
#include "field/tables.hpp"

namespace morvane {

// After every level step: below the last level the step has written the next level file, which
// gets count 1; at the last level the previous run's codes are merged once and the candidates
// of "b.res" are filtered.
void HandOffDimensionLevel();

// Keeps one code per equivalence class of the candidate file: new forms go to the next-level
// file and, for complete codes with a large enough dual distance, to the result file.
void ClassifyDimensionCandidates(store_file_rec& store_file, store_tables& tables,
                                 const std::string& candidate_name, const std::string& next_level_name,
                                 const std::string& result_name, Integer& reps, Integer& found_count,
                                 Integer dd, Integer input_columns);

// Next-level record of M: '?' k ' ' completed_rows ' ' n + 1 ' ', then the rows as digits,
// each followed by its row number as chr(48 + i).
void WriteRepresentative(std::FILE* f, const genmat& M);
// Lines 1 and 2 of a result-file record and "AUT: " order " " (no line end).
void WriteClassifiedCode(std::FILE* f, const genmat& M, Integer ordinal);
// The enumerator of line 3: "$" terms "  dd-" dd "$\\" and a line end; without "dd-" dd when
// the dual distance was not computed (0).
std::string EnumeratorText(Integer n, Integer reported_dual_distance);

// End of a run whose previous codes have not been merged: they are filtered alone, so that
// the result file keeps them.
void MergePreviousResultsAtEnd();

}  // namespace morvane
