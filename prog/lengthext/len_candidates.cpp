/*
 * The length program's row search enumerates the counts of the free block positions with an
 * odometer. Each partial count vector is tested against block lengths, the parent record and the
 * cap mm. A surviving vector is laid out as the added columns of candidate_row and tested for
 * weight, for its distances to the code of the completed rows and for self-orthogonality. Accepted
 * rows go to the partial solution file, and natural rows also go to the candidate file. All state
 * lives in `step`. When use_table is set, EnumerateLengthCodewords must have filled codeword_table
 * first.
 */
#include "lengthext/len_candidates.hpp"

#include <algorithm>
#include <string>

#include "field/u111p.hpp"
#include "lengthext/extl.hpp"

namespace morvane {

length_step_state step;
column_blocks step_blocks;
column_blocks parent_blocks;
Integer records_written;
Integer natural_written;
Integer codeword_count;

namespace {

constexpr Integer q = build.q;

// The sum is built with the gf_add/gf_mul tables over columns 1..n, so the result is a field
// element and 0 means orthogonal.
Integer InnerProduct(const Integer* a, const Integer* b, Integer n) {
  Byte s = 0;
  for (Integer c = 1; c <= n; ++c) s = gf_add[s][gf_mul[a[c]][b[c]]];
  return s;
}

// Pointer to entry 0 of a row (columns 0..nmax); callers index columns 1..out_n only.
const Integer* RowData(const ext_matrix_row& row) { return row.data(); }

// True when the row being filled is row out_k, the last row of the code.
bool AtLastStep() { return fixed_rows == out_k - 1; }

}  // namespace

void EnumerateLengthCodewords(const ext_matrix& matrix, ext_matrix& table, Integer rows, Integer columns) {
  codeword_count = 0;
  const Integer n = columns - 1;
  // Each sum the walk passes is stored together with its q - 1 nonzero multiples. That is why the
  // table reaches q^rows - 1 rows, e.g. 8 for q = 3 and rows = 2.
  GrayWalk(rows, n, [&](Integer j) -> const ext_matrix_row& { return matrix[j]; },
           [&](const ext_matrix_row& sum) {
             for (Integer lambda = 1; lambda <= q - 1; ++lambda) {
               codeword_count = CheckedAdd(codeword_count, 1);
               ext_matrix_row& target = table[codeword_count];
               for (Integer c = 1; c <= n; ++c) target[c] = gf_mul[lambda][sum[c]];
             }
             return true;
           });
}

// block_rest[b][t] is the block length minus the counts of parts 1..t, and parent_rest the
// parent's count minus what the blocks inside it have taken. A rest below 0 clears go_on, because
// a larger value at p only lowers it further. Example: length 5, part counts 2 then 4 give rests 3
// and -1.
bool CheckLengthPartialRow(Integer p) {
  length_step_state& S = step;
  S.go_on = true;
  const Integer b = S.position_block[p];
  const Integer t = S.position_part[p];
  if (S.position_kind[p] == kFreePosition) {
    const Integer rest = (t == 1 ? S.position_length[p] : S.block_rest[b][t - 1]) - S.value[p];
    S.block_rest[b][t] = rest;
    if (rest < 0) {
      S.go_on = false;
      return false;
    }
    if (S.has_parent_record) {
      // The first block of a parent starts from the parent record's count, and later blocks start
      // from the previous block's remainder.
      const Integer from = S.ordinal[b] == 1 ? S.parent_counts[q * (S.parent_block[b] - 1) + t] : S.parent_rest[b - 1][t];
      const Integer prest = from - S.value[p];
      S.parent_rest[b][t] = prest;
      if (prest < 0) {
        S.go_on = false;
        return false;
      }
      // This leaves go_on set, since a larger value at p lowers prest and may pass.
      if (b < step_blocks.count && S.blocks_in_parent[b + 1] != -1 && prest > S.mm) return false;
    }
  }
  // When the next position is this block's part q, its count follows now from what parts 1..q-1
  // left, and it must not exceed mm.
  if (p < S.position_count && S.position_kind[p + 1] == kRemainderPosition && S.position_block[p + 1] == b) {
    const Integer remainder = S.block_rest[b][q - 1];
    S.row_counts[p + 1] = remainder;
    if (remainder > S.mm) return false;
    if (S.has_parent_record) {
      const Integer from = S.ordinal[b] == 1 ? S.parent_counts[q * (S.parent_block[b] - 1) + q] : S.parent_rest[b - 1][q];
      const Integer prest = from - remainder;
      S.parent_rest[b][q] = prest;
      if (prest < 0) return false;
      if (b < step_blocks.count && S.blocks_in_parent[b + 1] != -1 && prest > S.mm) return false;
    }
  }
  return true;
}

// The row must be orthogonal to itself and to every stored codeword. Codeword 1, row 1, must also
// be self-orthogonal.
bool IsSelfOrthogonalRow() {
  const Integer n = out_n;
  const Integer* row = RowData(step.candidate_row);
  if (InnerProduct(row, row, n) != 0) return false;
  if (codeword_count >= 1) {
    const Integer* first = RowData(codeword_table[1]);
    if (InnerProduct(first, first, n) != 0) return false;
  }
  for (Integer i = 1; i <= codeword_count; ++i)
    if (InnerProduct(row, RowData(codeword_table[i]), n) != 0) return false;
  return true;
}

// This is used when no codeword table is kept: the combinations of the completed rows are visited
// by GrayWalk instead. all_ones_met records whether the all-ones word has been met, for the
// self-complementary test.
bool CheckLengthCandidateByGrayWalk(const ext_matrix& matrix, Integer rows, Integer columns) {
  const Integer n = columns - 1;
  const Integer* row = RowData(step.candidate_row);
  bool all_ones_met = false;
  Integer weight = 0;
  for (Integer c = 1; c <= n; ++c)
    if (row[c] != 0) ++weight;
  if (weight == n) all_ones_met = true;
  if (self_orthogonal == 1) {
    if constexpr (q == 2) {
      if (weight % 2 != 0) return false;
    } else {
      if (InnerProduct(row, row, n) != 0) return false;
      const Integer* first = RowData(matrix[1]);
      if (InnerProduct(first, first, n) != 0) return false;
    }
  }
  bool pass = true;
  GrayWalk(rows, n, [&](Integer j) -> const ext_matrix_row& { return matrix[rows + 1 - j]; },
           [&](const ext_matrix_row& sum) {
             const Integer* s = sum.data();  // s[c] for c = 1..n
             if (self_orthogonal == 1) {
               if constexpr (q == 2) {
                 Integer distance = 0, overlap = 0;
                 for (Integer c = 1; c <= n; ++c) {
                   distance += row[c] != s[c];
                   overlap += row[c] & s[c];
                 }
                 // Over GF(2) the checks are even distance and even overlap. A failure sets pass
                 // to false and hands false back to the walk.
                 if (distance % 2 != 0 || overlap % 2 != 0) return pass = false;
               } else {
                 if (InnerProduct(row, s, n) != 0) return pass = false;
               }
             }
             for (Integer lambda = 1; lambda <= q - 1; ++lambda) {
               Integer distance = 0;
               for (Integer c = 1; c <= n; ++c) distance += row[c] != gf_mul[lambda][s[c]];
               // The distance equals the weight of the codeword row - lambda*s. It must be a
               // permitted weight, and 0 would put the row inside the span of the completed rows.
               if (distance == 0 || weight_allowed[distance] != 1) return pass = false;
               if (q == 2 && distance == n) all_ones_met = true;
             }
             if (q == 2 && !all_ones_met) {
               Integer ones = 0;
               for (Integer c = 1; c <= n; ++c) ones += s[c];
               if (ones == n) all_ones_met = true;
             }
             return true;
           });
  if (!pass) return false;
  if constexpr (q == 2) {
    if (AtLastStep() && self_complementary == 1 && !all_ones_met) return false;
  }
  return true;
}

bool CheckLengthCandidateRow() {
  length_step_state& S = step;
  // Counts of every position.
  for (Integer p = 1; p <= S.position_count; ++p) {
    const Integer b = S.position_block[p];
    const Integer t = S.position_part[p];
    Integer count = 0;
    switch (S.position_kind[p]) {
      case kFreePosition: count = S.value[p]; break;
      case kRemainderPosition: count = S.block_rest[b][q - 1]; break;
      // The last block of a parent takes what the earlier blocks of that parent left.
      case kLastSubBlock: count = S.parent_rest[b - 1][t]; break;
      default: count = S.parent_counts[q * (S.parent_block[b] - 1) + t]; break;
    }
    if (count > S.mm || count < 0) return false;
    S.row_counts[p] = count;
  }
  S.row_counts[0] = 0;
  // The added columns from the counts: in every block part 1 first, ..., part q (zeros) last.
  const Integer added = first_input_column - 1;
  Integer column = 0;
  for (Integer p = 1; p <= S.position_count; ++p) {
    // Position q(i - 1) + t gives entry t mod q, so part q writes zeros. For q = 3, positions 1,
    // 2, 3 write 1, 2, 0.
    const Integer entry = p % q;
    for (Integer i = 1; i <= S.row_counts[p]; ++i) {
      if (++column > added) return false;
      S.candidate_row[column] = entry;
    }
  }
  // The counts must fill the added columns exactly, neither more nor fewer.
  if (column != added) return false;
  const Integer n = out_n;
  const Integer* row = RowData(S.candidate_row);
  Integer weight = 0;
  for (Integer c = 1; c <= n; ++c)
    if (row[c] != 0) ++weight;
  // The weight covers all out_n columns, including the input columns already in the template.
  if (weight != weight_list[S.weight_index]) return false;
  bool all_ones_met = weight == n;
  // Column out_n - in_n is the last added column, and in these modes it must stay 0.
  if (!same_dimension && (extension_mode == 2 || extension_mode == 3) && row[out_n - in_n] != 0) return false;
  // Row 1 is never searched: its weight must be permitted as well.
  if (fixed_rows == 1) {
    Integer first_weight = 0;
    for (Integer c = 1; c <= n; ++c)
      if (work_matrix[1][c] != 0) ++first_weight;
    if (first_weight < 1 || first_weight > build.nmax || weight_allowed[first_weight] != 1) return false;
  }
  // Without a table, the distances are checked by walking backup_matrix.
  if (!S.use_table) return CheckLengthCandidateByGrayWalk(backup_matrix, fixed_rows, record_columns);
  if constexpr (q != 2) {
    if (self_orthogonal == 1 && !IsSelfOrthogonalRow()) return false;
  }
  const bool parity = q == 2 && self_orthogonal == 1;
  if (parity && weight % 2 != 0) return false;
  for (Integer i = codeword_count; i >= 1; --i) {
    const Integer* word = RowData(codeword_table[i]);
    Integer distance = 0, overlap = 0;
    for (Integer c = 1; c <= n; ++c) {
      distance += row[c] != word[c];
      if (parity) overlap += row[c] & word[c];
    }
    // The distance equals the weight of the codeword row - word; zero or a forbidden weight
    // refuses the row.
    if (distance == 0 || weight_allowed[distance] != 1) return false;
    if (q == 2 && distance == n) all_ones_met = true;
    if (parity && (overlap % 2 != 0 || distance % 2 != 0)) return false;
  }
  if constexpr (q == 2) {
    if (AtLastStep() && self_complementary == 1 && !all_ones_met) {
      // The all-ones word may also lie among the words of the completed rows.
      for (Integer i = 1; i <= codeword_count && !all_ones_met; ++i) {
        const Integer* word = RowData(codeword_table[i]);
        Integer ones = 0;
        for (Integer c = 1; c <= n; ++c) ones += word[c];
        all_ones_met = ones == n;
      }
      if (!all_ones_met) return false;
    }
  }
  return true;
}

// The record header gives out_k, the completed rows r + 1 and record_columns, which include the
// label column. The candidate replaces row r + 1, and the rows above and below it are copied from
// matrix.
void WriteLengthExtendedCode(std::FILE* file, const ext_matrix& matrix, const ext_matrix_row& row) {
  const Integer r = fixed_rows;
  std::string text;
  text += code_marker;
  text += Dec(out_k) + " " + Dec(r + 1) + " " + Dec(record_columns) + " " + code_tag + "_" + Dec(r + 1) + "\n";
  auto put_row = [&](const ext_matrix_row& m) {
    for (Integer c = 1; c <= record_columns; ++c) text.push_back(EntryChar(m[c]));
    text.push_back('\n');
  };
  for (Integer i = 1; i <= r; ++i) put_row(matrix[i]);
  put_row(row);
  for (Integer i = r + 2; i <= out_k; ++i) put_row(matrix[i]);
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size())
    RunTimeError(kDiskWriteError, "Disk write error", kCandidateFileName);
}

void EmitLengthCandidateRow() {
  length_step_state& S = step;
  records_written = CheckedAdd(records_written, 1);
  // The whole row_counts array, entry 0 included, is written as one fixed-size record.
  if (S.solution_file != nullptr && std::fwrite(S.row_counts.data(), sizeof(S.row_counts), 1, S.solution_file) != 1)
    RunTimeError(kDiskWriteError, "Disk write error", "partial solution file");
  if (S.natural) {
    natural_written = CheckedAdd(natural_written, 1);
    WriteLengthExtendedCode(S.candidate_file, work_matrix, S.candidate_row);
  }
}

// Values are counted up from -1 so that the first increment yields 0. An accepted non-last
// position moves on to the next free position. A value at its cap, or a cleared go_on, moves back
// to the previous one, and the walk ends when it falls back past the first free position.
void EnumerateLengthRowCounts() {
  length_step_state& S = step;
  // With no free positions, every count is fixed and there is exactly one candidate.
  if (S.last_free == 0) {
    if (CheckLengthCandidateRow()) EmitLengthCandidateRow();
    return;
  }
  for (Integer p = 1; p <= S.position_count; ++p) S.value[p] = 0;
  Integer steps = 0;
  Integer f = S.free_positions[1];
  S.value[f] = -1;
  while (f != 0) {
    S.value[f] = S.value[f] + 1;
    // EmptyStep is called once every 100000 odometer steps.
    if (++steps == 100000) {
      EmptyStep();
      steps = 0;
    }
    const Integer index = S.free_index[f];
    const Integer previous = index > 1 ? S.free_positions[index - 1] : 0;
    const bool last = f == S.last_free;
    // A value above the cap always fails a test (rest below 0 or count above mm); it ends
    // the position without being tested.
    if (S.value[f] > S.position_cap[f]) {
      S.value[f] = 0;
      f = previous;
      continue;
    }
    if (last && CheckLengthPartialRow(f) && CheckLengthCandidateRow()) EmitLengthCandidateRow();
    if (!last && CheckLengthPartialRow(f)) {
      f = S.free_positions[index + 1];
      S.value[f] = -1;
    } else if (S.value[f] == S.position_cap[f] || !S.go_on) {
      f = previous;
    }
  }
}

}  // namespace morvane
