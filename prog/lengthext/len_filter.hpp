// The length program's level classification: the candidates of every level are reduced to
// one code per equivalence class by their canonical forms; inner levels give the next level
// file, the last level the result file.
#pragma once

#include <ostream>
#include <string>

#include "canon/store.hpp"
#include "field/tables.hpp"

namespace morvane {

// Called after every level step, with level at the level of the candidates.
void ClassifyLengthLevel();

// End of a run whose search never reached the last level: the previous run's codes, still
// waiting in the temporary file, are classified into the result file (nothing to do when
// they have been merged already).
void ClassifyPreviousResultsLeft();

// Classifies every record of the candidate file: new forms go to the next-level file, new
// complete codes also to the result file. input_columns: trailing columns holding the input
// code (their classes are marked in partial codes).
void ClassifyLengthCandidates(store_file_rec& store, store_tables& tables, const std::string& candidate_name,
                              const std::string& next_level_name, const std::string& result_name, Integer& reps,
                              Integer& found_codes, Integer dd, Integer input_columns);

// Next-level record: '?' k ' ' completed_rows ' ' n + 1 ' ', then the rows with their row
// numbers as labels.
void WriteRepresentative(std::ostream& f, const genmat& M);
// Result record lines 1 and 2 and "AUT: " with the group order and a blank.
void WriteClassifiedCode(std::ostream& f, const genmat& M, Integer ordinal);

}  // namespace morvane
