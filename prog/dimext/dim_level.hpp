// One step of the dimension search and the state it shares with the row search.
//
// The A part of the start matrix (columns 1..first_added_column - 1) is cut into blocks of
// columns that are equal over the fixed rows. A candidate row is described by its counts:
// position p = q(i - 1) + t holds the number of columns of block i in which the row holds
// the value t mod q. The count vectors that pass are kept as partial solutions, which the
// same row's search on the next level refines.
#pragma once

#include "build_config.hpp"
#include "dimext/dim_files.hpp"
#include "common/stapq_l.hpp"
#include "common/work_files.hpp"

namespace morvane {

inline constexpr int kPositions = build.q * build.nmax;

// Kinds of a block position.
enum : Integer {
  kPositionFree = 0,         // its count is enumerated
  kPositionRemainder = 1,    // part q of a block whose other parts are free
  kPositionLastSubBlock = 2, // the last of several blocks inside one parent
  kPositionInherited = 3,    // a block that is its whole parent
};

struct block_record {
  Integer blocks_in_parent;  // -1 unless the last block inside its parent: then their number
  Integer parent_block;      // number of the parent in parent_blocks
  Integer ordinal;           // 1 for the first block inside the parent, 2 for the next, ...
  Byte equals_parent;        // 3 when the block is its whole parent, else 1
};

// Step state (one level step and the row searches inside it).
struct dimension_step_state {
  column_blocks blocks;         // runs of equal A columns over rows 1..fixed_rows
  column_blocks parent_blocks;  // the same over rows 1..fixed_rows - 1
  Array<block_record, 1, build.nmax> block_records;
  Integer position_count;  // q times the number of blocks
  Array<Integer, 1, kPositions> position_block;
  Array<Integer, 1, kPositions> position_part;
  Array<Integer, 1, kPositions> position_length;
  Array<Integer, 1, kPositions> position_kind;
  Array<Integer, 1, kPositions> position_cap;
  Array<Integer, 1, kPositions> free_positions;  // free positions in increasing order
  Array<Integer, 1, kPositions> free_index;      // index of a free position in that list
  Integer free_count;
  Integer last_free;  // 0 when there is none
  Array<Integer, 0, kPositions> parent_counts;  // the previous level's record in use
  Array<Integer, 0, kPositions> row_counts;     // counts of the candidate under test
  Array<Integer, 1, kPositions> value;          // odometer value of every free position
  // Columns of a block left after parts 1..t, and the part-t count of the parent not yet
  // taken by this block and the blocks before it inside the parent (wide: no block length
  // can overflow them).
  Array<Array<Integer, 1, build.q>, 1, build.nmax> block_rest;
  Array<Array<Integer, 1, build.q>, 1, build.nmax> parent_rest;
  ext_matrix_row candidate_row;  // template of the row being searched
  Array<Integer, 0, build.nmax> weight_allowed;  // 0/1 by weight; weight 0 never allowed
  bool has_parent_record;
  bool natural;
  bool go_on;
  bool last_step;
  bool large;
  Integer mm;            // max_multiplicity[fixed_rows + 1]
  Integer weight_index;  // the weight index being searched
  Integer records_written;
  Integer natural_written;
  Integer codeword_count;
  Integer partial_rows;     // fixed rows and template label of the pair being searched: the
  Integer partial_label;    // name of its .PAP file
  dim_file partial_file;    // the new .PAP file
  dim_file parent_file;     // the previous level's .PAP file being read
  dim_file candidate_file;  // "b.res" at the last step
};

extern dimension_step_state step;

// One step of the search: takes the code of level file L "b", searches its rows and weights,
// writes the next level file (a pass-through step) or "b.res" (the last step), L + 1 "bulf"
// and the .PAP partial-solution files; the record count of each .PAP file, which its .PAH
// header would hold, is kept in memory for the next step.
void ExtendDimensionLevel();

// The work files of the search that exist in a run. The run's first deletion of work files
// deletes every name that an earlier run may have left; from then on the program knows which
// of them exist: it deletes only those it made, creates the others without deleting the name
// first, and does not read back an alive table that holds what is in memory.
// Every file the run makes is made once in the run and then emptied in place (dim_run_files);
// "deleting" one that the run made forgets what it holds, and the end of the run
// (EndDimensionWorkFiles) deletes those that hold nothing the run still needs.
// BeginDimensionWorkFiles: start of a run, nothing known yet.
void BeginDimensionWorkFiles();
// After the run's last deletion of work files: the files the run made are given up, the
// level files and alive tables it wrote stay, the rest goes.
void EndDimensionWorkFiles();
extern WorkFileSet dim_run_files;
extern HeldAppendFile dim_result_file;
// The work files of an input code: the alive tables (with_alive_files), the partial-solution
// files, "b", "b.pap", "b.res" and "bb.pap". Alive tables made in the run are not deleted:
// every input code that gets here makes them anew, and its steps take the table in memory.
void DeleteDimensionWorkFiles(bool with_alive_files);
// Makes the new .PAP file of the pair being searched (weight_index, partial_rows, partial_label);
// called before its first record is written.
void OpenPartialFile();

// Row search (candidate rows and tests).
void EnumerateDimensionCodewords(const ext_matrix& matrix, ext_matrix& table, Integer rows, Integer columns);
void EnumerateDimensionRowCounts();
bool CheckDimensionPartialRow(Integer p);
bool CheckDimensionCandidateRow();
bool CheckDimensionCandidateByGrayWalk(const ext_matrix& matrix, Integer rows, Integer columns);
void EmitDimensionCandidateRow();
void WriteDimensionExtendedCode(dim_file& file, const ext_matrix& matrix, const ext_matrix_row& row);

// Bytes of a partial-solution record and of the alive table record.
inline constexpr int kPartialRecordBytes = 4 * (build.q * build.nmax + 1);
inline constexpr int kAliveRecordBytes = 100 * (build.kmax - 1);

}  // namespace morvane
