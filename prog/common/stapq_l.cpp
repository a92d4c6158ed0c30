/*
 * Holds the work-file names shared by the programs and column tools for a generator matrix indexed
 * from 1: a power of q, the grouping of equal adjacent columns into runs and, with
 * MORVANE_PROGRAM_DIMEXT, a column sort and a systematic form. Field arithmetic goes through the
 * gf_ tables, and each run records its first and last column.
 */
#include "common/stapq_l.hpp"

#include <utility>

#include "field/u111p.hpp"

namespace morvane {

std::string in_code_file_name;
std::string out_code_file_name;
std::string code_tag;
std::string level_file_name;
std::string next_level_file_name;
std::string alive_file_name;
std::string solution_file_name;
std::string solution_header_name;
std::string number_text_a;
std::string number_text_b;
std::string number_text_c;
std::string scratch_name;

gray_walk_state gray_walk;

void InitStapqL() {}

void DoneStapqL() {
  for (std::string* s : {&in_code_file_name, &out_code_file_name, &code_tag, &level_file_name,
                         &next_level_file_name, &alive_file_name, &solution_file_name,
                         &solution_header_name, &number_text_a, &number_text_b, &number_text_c,
                         &scratch_name}) {
    s->clear();
    s->shrink_to_fit();
  }
}

void EmptyStep() {}

// The base argument is ignored: the result is build.q multiplied in e times through CheckedMul, so
// e <= 0 gives 1, and q = 3, e = 4 gives 81.
Integer PowerOfQ(Integer /*base*/, Integer e) {
  Integer result = 1;
  for (Integer i = 1; i <= e; ++i) result = CheckedMul(result, build.q);
  return result;
}

void GroupEqualColumns(const ext_matrix& M, column_blocks& blocks, Integer /*columns*/, Integer rows,
                       Integer limit) {
  // Columns 1..limit - 1 and rows 1..rows must lie inside the matrix; with them every run
  // fits the record (at most nmax runs).
  if (limit - 1 > build.nmax || rows > build.max_codewords) {
    RunTimeError(kRangeCheckError, "Range check error", "GroupEqualColumns");
  }
  blocks.count = 0;
  if (limit <= 1) return;  // no columns, no runs
  Integer count = 0;
  Integer run = 1;
  Integer c = 0;
  // Column c is compared with c + 1 over rows 1..rows; a difference, or c reaching limit - 1,
  // closes the run ending at c. For limit = 4, with columns 1 and 2 equal and column 3 different,
  // the runs are (1, 2) and (3, 3).
  do {
    ++c;
    bool continues = c + 1 < limit;
    for (Integer r = 1; continues && r <= rows; ++r) {
      if (M[r][c] != M[r][c + 1]) continues = false;
    }
    if (continues) {
      ++run;
    } else {
      ++count;
      blocks.runs[count] = column_run{c - run + 1, c};
      run = 1;
    }
  } while (c + 1 != limit);
  blocks.count = static_cast<Byte>(count);
}

#if MORVANE_PROGRAM_DIMEXT

namespace {

// Scratch of SortColumns: the matrix transposed (column c as row c of k entries).
Array<Array<Integer, 1, build.kmax>, 1, 255> transposed_columns;

}  // namespace

// Sorts columns lo..hi of the first k rows into descending order, comparing entries as unsigned
// bytes with row 1 most significant; other columns keep their places. A permutation over the
// transposed copy is sorted, then every column 1..n is written back.
void SortColumns(Integer k, Integer n, Integer lo, ext_matrix& M, Integer hi) {
  if (n > 255 || k > build.kmax || n > build.nmax) {
    RunTimeError(kRangeCheckError, "Range check error", "SortColumns");
  }
  Array<Byte, 1, 255> perm;
  for (Integer c = 1; c <= n; ++c) perm[c] = static_cast<Byte>(c);
  for (Integer c = 1; c <= n; ++c) {
    for (Integer r = 1; r <= k; ++r) transposed_columns[c][r] = M[r][c];
  }
  // True when column a is not less than column b (row 1 most significant, unsigned bytes).
  auto RowNotLess = [&](Integer a, Integer b) {
    for (Integer r = 1; r <= k; ++r) {
      Byte x = static_cast<Byte>(transposed_columns[a][r]);
      Byte y = static_cast<Byte>(transposed_columns[b][r]);
      if (x != y) return x > y;
    }
    return true;
  };
  auto InsertionSortColumns = [&](Integer from, Integer to) {
    for (Integer i = from + 1; i <= to; ++i) {
      Byte x = perm[i];
      Integer j = i - 1;
      // Equal columns stop the shift, so columns that compare equal keep their order.
      while (j >= from && !RowNotLess(perm[j], x)) {
        perm[j + 1] = perm[j];
        --j;
      }
      perm[j + 1] = x;
    }
  };
  InsertionSortColumns(lo, hi);
  for (Integer c = 1; c <= n; ++c) {
    for (Integer r = 1; r <= k; ++r) M[r][c] = transposed_columns[perm[c]][r];
  }
}

// Brings the last k columns to the front, then applies Gauss-Jordan elimination so that each pivot
// found ends at (i, i) as 1 with zeros elsewhere in its column.
void NormalizedSystematicForm(Integer k, Integer n, ext_matrix& M) {
  // Move the last k columns to the front.
  for (Integer r = 1; r <= k; ++r) {
    for (Integer c = 1; c <= k; ++c) std::swap(M[r][c], M[r][n - k + c]);
  }
  for (Integer i = 1; i <= k; ++i) {
    Integer pr = 0;
    Integer pc = 0;
    // The pivot is the first nonzero entry in rows i..k, searching columns from i upward; moving
    // it to column i by a column swap permutes the columns of the result.
    for (Integer c = i; c <= n && pr == 0; ++c) {
      for (Integer r = i; r <= k; ++r) {
        if (M[r][c] != 0) {
          pr = r;
          pc = c;
          break;
        }
      }
    }
    if (pr == 0) continue;  // dependent rows: the remaining rows are zero
    if (pr != i) {
      for (Integer c = i; c <= n; ++c) std::swap(M[pr][c], M[i][c]);
    }
    if (pc != i) {
      for (Integer r = 1; r <= k; ++r) std::swap(M[r][pc], M[r][i]);
    }
    if (M[i][i] != 1) {
      Byte inverse = gf_inv[M[i][i]];
      for (Integer c = n; c >= i; --c) M[i][c] = gf_mul[M[i][c]][inverse];
    }
    for (Integer r = 1; r <= k; ++r) {
      if (r == i) continue;
      Byte factor = static_cast<Byte>(M[r][i]);
      if (factor == 0) continue;
      for (Integer c = n; c >= i; --c) {
        // Subtracts factor times row i, written as adding its negative, which clears column i
        // outside row i.
        M[r][c] = gf_add[M[r][c]][gf_neg[gf_mul[factor][M[i][c]]]];
      }
    }
  }
  // Scale every column so that its row-1 entry is 0 or 1.
  for (Integer c = 1; c <= n; ++c) {
    if (M[1][c] > 1) {
      Byte inverse = gf_inv[M[1][c]];
      for (Integer r = k; r >= 1; --r) M[r][c] = gf_mul[M[r][c]][inverse];
    }
  }
}

#endif

}  // namespace morvane
