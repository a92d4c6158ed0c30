// The dimension-extension program: run settings, menu and run driver.
#pragma once

#include <istream>
#include <string>

#include "build_config.hpp"
#include "canon/store.hpp"
#include "common/stapq_l.hpp"
#include "field/tables.hpp"

namespace morvane {

// Room of the weight list: every weight 1..nmax - 1 fits, so neither the default list nor
// the weights dialog can overrun it.
inline constexpr int kWeightListSize = build.nmax;
// Weight indices of the alive table (its file record is 100 by kmax - 1 bytes).
inline constexpr int kAliveWeights = 100;

// Parameters of the input and output codes; out_k is always in_k + 1.
extern Integer in_n, in_k, in_d;
extern Integer out_n, out_k, out_d;
extern Integer dual_distance;    // least distance required of the dual codes
extern Integer self_orthogonal;  // 0/1, GF(2) build: self-orthogonal codes only
// Permitted nonzero weights of the output codes, entries 1..weight_count.
extern Array<Integer, 1, kWeightListSize> weight_list;
extern Integer weight_count;
// Per dimension d = 1..k': greatest number of searched columns equal over the first d rows.
extern Array<Integer, 1, build.kmax> max_multiplicity;
extern Integer extension_mode;      // 3: extend the input codes; 2: the input is a [k,k,1] code
extern Integer first_added_column;  // in_n - out_k + 2: the first column after the A part
extern Integer level;
extern Array<Integer, 1, build.kmax> level_count;  // codes of level file L still to extend
extern Integer fixed_rows;      // header of the code at hand: rows already fixed
extern Integer record_columns;  // its columns, the row-label column included
extern Integer codes_found;     // codes written to the result file in this run
extern char record_marker;      // '?'
extern ext_matrix input_matrix;
extern ext_matrix work_matrix;
extern ext_matrix backup_matrix;
extern ext_matrix codeword_table;
// alive_table[w][i]: row i may still take the weight of index w (file layout: row-major by w).
extern Array<Array<Byte, 1, build.kmax - 1>, 1, kAliveWeights> alive_table;
// The canonical-form stores of the last level and of the inner levels (the latter unused).
extern store_file_rec last_store_file;
extern store_tables last_store;
extern store_file_rec inner_store_file;
extern store_tables inner_store;
// The previous run's codes are in the candidates of this run already, or there are none.
extern bool temp_merged;
// Entries 2 and 3 of the menu were used since the start or the last change of parameters.
extern bool weights_mark;
extern bool multiplicity_mark;

void InitExtl();
void DoneExtl();
// Main procedure of the program: menu, run, menu, until the user leaves.
void DimensionExtensionMain();

// Decimal text of an integer.
std::string Decimal(long long v);
// The code-file name n "_" k "_" d "." q of the build.
std::string CodeFileName(Integer n, Integer k, Integer d);
// The temporary file of the previous results: "temp." and the work-file extension.
std::string TempFileName();
// Reads input code i into input_matrix from the input file, open in `in` at its start
// (records 1..i): -1 when it holds fewer than i records, 1 otherwise. A record cut short or an
// entry that is no field element is refused ("Error in input file"), a failed read reported
// ("Disk read error"); CheckInputFile(in_code_file_name) follows every read.
int ReadInputRecords(std::istream& in, Integer i);
// Before the result file of a run is begun: the current directory and every working file
// that the run writes or reads there (CheckWorkDirectory); the temporary file only for a run
// that keeps the previous results.
void CheckRunWorkFiles(bool keep_previous);

}  // namespace morvane
