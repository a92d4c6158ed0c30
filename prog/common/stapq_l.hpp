// Helpers of the two extension programs: the shared file-name strings, the Integer matrices,
// powers of q, runs of equal consecutive columns and, in the dimension program, the
// normalised systematic form and the column sort of an input code.
#pragma once

#include <string>

#include "build_config.hpp"
#include "field/tables.hpp"
#include "field/u111p.hpp"

namespace morvane {

// Rows 1..max_codewords, columns 0..nmax (column 0 unused here): the work, backup, codeword
// and input matrices of the extension programs. Entries are field elements or row labels.
using ext_matrix_row = Array<Integer, 0, build.nmax>;
using ext_matrix = Array<ext_matrix_row, 1, build.max_codewords>;

// One run of equal consecutive columns, first..last.
struct column_run {
  Integer first;
  Integer last;
};

// Runs of equal consecutive columns, filled by GroupEqualColumns: count runs in column order.
// Runs after count keep whatever an earlier call left.
struct column_blocks {
  Byte count;
  Array<column_run, 1, build.nmax> runs;
  Array<Integer, 1, build.nmax> unused;
};

// The twelve shared name strings of the extension programs: input and result file names, the
// tag of the code at hand and scratch strings from which working file names are built.
extern std::string in_code_file_name;
extern std::string out_code_file_name;
extern std::string code_tag;
extern std::string level_file_name;
extern std::string next_level_file_name;
extern std::string alive_file_name;
extern std::string solution_file_name;
extern std::string solution_header_name;
extern std::string number_text_a;
extern std::string number_text_b;
extern std::string number_text_c;
extern std::string scratch_name;

void InitStapqL();
void DoneStapqL();

// Called at intervals by the row enumerations; does nothing.
void EmptyStep();

// q^e for the build's q (base is not used; callers pass q); 1 when e <= 0. An overflow of
// 32 bits raises the run-time error report.
Integer PowerOfQ(Integer base, Integer e);

// Runs of equal consecutive columns among columns 1..limit - 1 of M, two columns being equal
// when they agree in rows 1..rows. columns is not used. More runs than the record holds, or a
// column outside the matrix, raise the run-time error report.
void GroupEqualColumns(const ext_matrix& M, column_blocks& blocks, Integer columns, Integer rows,
                       Integer limit);

// State of the modular q-ary Gray walk over the projective points of GF(q)^rows: digits,
// countdowns and focus pointers of the digits, and the running sum over columns 1..n.
struct gray_walk_state {
  Array<Integer, 0, build.kmax + 1> digit;
  Array<Integer, 0, build.kmax + 1> countdown;
  Array<Integer, 0, build.kmax + 1> focus;
  ext_matrix_row sum;
};
extern gray_walk_state gray_walk;

// Visits one vector of every one-dimensional subspace of the span of rows row_of(1) ..
// row_of(rows) (digit j attached to row row_of(j)): each step adds a multiple of one row to
// the running sum over columns 1..n and hands the sum to visit, which returns false to stop
// the walk. Returns false when a visit did.
template <class RowOf, class Visit>
bool GrayWalk(Integer rows, Integer n, RowOf row_of, Visit visit) {
  constexpr Integer q = build.q;
  gray_walk_state& w = gray_walk;
  for (Integer j = 1; j <= rows; ++j) {
    w.digit[j] = 0;
    w.countdown[j] = 1;
    w.focus[j] = j + 1;
  }
  w.focus[0] = 1;
  for (Integer c = 1; c <= n; ++c) w.sum[c] = 0;
  Integer j = 1;
  while (j <= rows) {
    const Integer old = w.digit[j];
    w.digit[j] = (old + 1) % q;
    const Byte delta = gf_add[w.digit[j]][gf_neg[old]];
    const ext_matrix_row& row = row_of(j);
    for (Integer c = 1; c <= n; ++c) w.sum[c] = gf_add[w.sum[c]][gf_mul[delta][row[c]]];
    if (!visit(static_cast<const ext_matrix_row&>(w.sum))) return false;
    w.countdown[j] -= 1;
    w.focus[0] = 1;
    if (w.countdown[j] == 0) {
      w.focus[j - 1] = w.focus[j];
      w.focus[j] = j + 1;
      w.countdown[j] = q - 1;
    }
    j = w.focus[0];
  }
  return true;
}

#if MORVANE_PROGRAM_DIMEXT
// Sorts columns lo..hi of the k x n matrix M into descending lexicographic order (row 1 most
// significant, entries as unsigned bytes); equal columns keep their order. n <= 255.
void SortColumns(Integer k, Integer n, Integer lo, ext_matrix& M, Integer hi);

// Row operations and column exchanges bring the k x n matrix M to [I_k | A] (after moving
// its last k columns to the front), then every column is scaled so that row 1 holds only 0
// and 1. Dependent rows end as zero rows without an identity entry.
void NormalizedSystematicForm(Integer k, Integer n, ext_matrix& M);
#endif

}  // namespace morvane
