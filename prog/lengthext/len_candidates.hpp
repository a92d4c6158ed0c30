// The row search of the length program's level step: block positions with their kinds and
// caps, the odometer over the free counts, the partial and full tests of a candidate row
// and the records it writes.
#pragma once

#include <cstdio>

#include "build_config.hpp"
#include "common/stapq_l.hpp"
#include "field/tables.hpp"

namespace morvane {

// Block positions: block i and part t (1..q) form position q(i - 1) + t.
inline constexpr int kPositions = build.q * build.nmax;

// Kinds of a position.
enum : Integer {
  kFreePosition = 0,        // its count is enumerated
  kRemainderPosition = 1,   // part q of a block with free parts: length minus their counts
  kLastSubBlock = 2,        // last of several blocks inside one parent: what the others left
  kInheritedPosition = 3,   // the block is its whole parent: the parent's count
};

// State of the level step shared with the row search.
struct length_step_state {
  Array<Integer, 1, kPositions> position_block;
  Array<Integer, 1, kPositions> position_part;
  Array<Integer, 1, kPositions> position_length;
  Array<Integer, 1, kPositions> position_kind;
  Array<Integer, 1, kPositions> position_cap;
  Integer position_count;  // q * blocks
  // Free positions in increasing order (1..free_count) and each one's place in that list.
  Array<Integer, 1, kPositions> free_positions;
  Array<Integer, 1, kPositions> free_index;
  Integer free_count;
  Integer last_free;
  // Block records.
  Array<Integer, 1, build.nmax> blocks_in_parent;
  Array<Integer, 1, build.nmax> parent_block;
  Array<Integer, 1, build.nmax> ordinal;
  Array<Byte, 1, build.nmax> equals_parent;
  // The previous level's record in use and the counts of the candidate under test; both are
  // partial-solution records (entry 0 carries no count).
  Array<Integer, 0, kPositions> parent_counts;
  Array<Integer, 0, kPositions> row_counts;
  // Running remainders per block and part (32-bit: blocks of any length).
  Array<Array<Integer, 1, build.q>, 1, build.nmax> block_rest;
  Array<Array<Integer, 1, build.q>, 1, build.nmax> parent_rest;
  // Odometer value of every free position.
  Array<Integer, 1, kPositions> value;
  // The row being filled (template: input columns and label).
  ext_matrix_row candidate_row;
  bool has_parent_record;
  bool natural;
  bool go_on;
  Integer weight_index;  // w: the row must have weight weight_list[w]
  Integer mm;            // max_multiplicity[fixed_rows + 1]
  bool use_table;        // q^fixed_rows <= max_codewords
  std::FILE* solution_file;   // the new .PAP file; none for the natural row (no step reads it)
  std::FILE* candidate_file;  // "b.res"
};

extern length_step_state step;
// Runs of equal added columns over rows 1..fixed_rows and over rows 1..fixed_rows - 1.
extern column_blocks step_blocks;
extern column_blocks parent_blocks;
// Records in the new partial-solution file; natural-row candidates of this step.
extern Integer records_written;
extern Integer natural_written;
// Nonzero codewords of the completed rows in codeword_table.
extern Integer codeword_count;

// Fills table rows 1..q^rows - 1, columns 1..columns - 1, with the nonzero combinations of
// matrix rows 1..rows (codeword 1 is row 1) and sets codeword_count.
void EnumerateLengthCodewords(const ext_matrix& matrix, ext_matrix& table, Integer rows, Integer columns);
// One enumeration for the current row, weight index and parent record.
void EnumerateLengthRowCounts();
bool CheckLengthPartialRow(Integer p);
bool CheckLengthCandidateRow();
bool CheckLengthCandidateByGrayWalk(const ext_matrix& matrix, Integer rows, Integer columns);
bool IsSelfOrthogonalRow();
void EmitLengthCandidateRow();
// Appends one candidate record (the code with candidate_row as row fixed_rows + 1).
void WriteLengthExtendedCode(std::FILE* file, const ext_matrix& matrix, const ext_matrix_row& row);

}  // namespace morvane
