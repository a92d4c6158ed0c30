// The length-extension program: run settings, work matrices and the run driver. The menu
// (len_menu), the level step (len_level, len_candidates) and the filter (len_filter) read
// and write the globals declared here.
#pragma once

#include <istream>
#include <string>

#include "build_config.hpp"
#include "canon/store.hpp"
#include "common/stapq_l.hpp"
#include "common/work_files.hpp"
#include "field/tables.hpp"

namespace morvane {

// Room of the run settings: weights, dimensions of the column caps, levels of the search.
inline constexpr int kMaxWeights = 250;
inline constexpr int kMaxCapDimensions = 130;
inline constexpr int kMaxLevels = 30;
// Weight indices of the alive table (its file record is 100 * (kmax - 1) bytes). Weight
// indices above it are never marked dead: their rows are searched at every level, which
// finds nothing where a mark would have skipped the search.
inline constexpr int kAliveWeights = 100;
inline constexpr int kAliveRows = build.kmax - 1;

// Parameters of the input and output codes; k' = k or k + 1.
extern Integer in_n, in_k, in_d;
extern Integer out_n, out_k, out_d;
// Least distance of the dual codes; self-orthogonal / self-complementary codes only (0/1).
extern Integer dual_distance;
extern Integer self_orthogonal;
extern Integer self_complementary;
// Permitted nonzero weights of the output codes, 1..weight_count.
extern Array<Integer, 1, kMaxWeights> weight_list;
extern Integer weight_count;
// Per dimension d: most added columns that may be equal over the first d rows.
extern Array<Integer, 1, kMaxCapDimensions> max_multiplicity;
// Ones in the added part of row 1 when k' = k.
extern Byte ones_in_first_row;
extern bool same_dimension;
// 1: input [k,k,1], k' = k; 2: input [k,k,1], k' = k + 1; 3: codes of the input file.
extern Integer extension_mode;
// n' - n + 1: the added columns are 1..first_input_column - 1.
extern Integer first_input_column;
// Marks of the menu entries 2, 3 and 12, and the "o"/"c" mark of entry 6.
extern bool weights_mark, multiplicity_mark, even_weights_mark, output_form_mark;
// The previous results have been merged into the candidates of this run, or there are none.
extern bool temp_merged;

// The search: current level and the codes of each level file still to be extended.
extern Integer level;
extern Array<Integer, 1, kMaxLevels> level_count;
// Header of the code at hand: completed rows, columns with the label column.
extern Integer fixed_rows, record_columns;
// Codes written to the result file in this run.
extern Integer codes_found;

// The start matrix / code at hand (column out_n + 1 holds the row label), its copy for the
// row search and the table of the codewords of the completed rows.
extern ext_matrix work_matrix;
extern ext_matrix backup_matrix;
extern ext_matrix codeword_table;
// alive_table[w][i] = 1 while row i may still take weight weight_list[w].
extern Array<Array<Byte, 1, kAliveRows>, 1, kAliveWeights> alive_table;
// weight_allowed[w] = 1 when w is a permitted weight (rebuilt by every level step).
extern Array<Integer, 1, build.nmax> weight_allowed;

// Canonical-form stores of the last level and of the inner levels; the previous results of a
// keep-run. The candidate file is kCandidateFileName.
inline const std::string kLastStoreName = WorkFileName(StemFile::kLastStore, lib.work_extension);
inline const std::string kInnerStoreName = WorkFileName(StemFile::kInnerStore, lib.work_extension);
inline const std::string kTempFileName = WorkFileName(StemFile::kTemporary, lib.work_extension);
extern store_file_rec last_store_file, inner_store_file;
extern store_tables last_store, inner_store;
// The working files of the run (level files, alive tables, partial solutions, "b.res"), each
// made once in the run, and its result file, open for the run.
extern WorkFileSet run_files;
extern HeldAppendFile run_result_file;

// Decimal text of a number.
std::string Dec(long long v);
// Level file L "b", alive table file L "bulf", partial solution files w "sol" r "_" label
// ".PAP" / ".PAH".
std::string LevelFileName(Integer level_number);
std::string AliveFileName(Integer level_number);
std::string SolutionFileName(Integer weight_index, Integer rows, Integer label);
std::string SolutionHeaderName(Integer weight_index, Integer rows, Integer label);

// Reads input code t from the input file, open in `f` at its start (records 1..t), into the
// start matrix: false when the file holds fewer than t records. A record cut short or a row
// that is no row of entries is refused ("Error in input file"), a failed read reported ("Disk
// read error"); CheckInputFile(in_code_file_name) follows every read.
bool ReadInputRecords(std::istream& f, Integer t);
// Before the result file of a run is begun: the current directory and every working file
// that the run writes or reads there (CheckWorkDirectory); the temporary file only for a run
// that keeps the previous results.
void CheckRunWorkFiles(bool keep_previous);

void InitExtl();
void DoneExtl();
// Main procedure of the program: menu, run, menu, until the user leaves.
void LengthExtensionMain();

}  // namespace morvane
