// Row search of the dimension program: the codewords of the fixed rows, the enumeration of
// count vectors over the blocks of equal columns, the partial and full tests, and the
// records of accepted rows.
#include <string>

#include "build_config.hpp"
#include "dimext/dim_level.hpp"
#include "dimext/extl.hpp"
#include "field/u111p.hpp"

namespace morvane {

namespace {

// Searches, count by count, for a row to add to fixed rows. Each position of a block of equal
// columns holds how many of the block's columns take one symbol. EnumerateDimensionRowCounts walks
// these counts depth first. CheckDimensionPartialRow prunes each prefix by the rests left in the
// block and its parent. CheckDimensionCandidateRow builds the row from full counts and tests its
// weight and distances, against codeword_table up to step.codeword_count (which
// EnumerateDimensionCodewords sets) or against a Gray walk for large steps.
// EmitDimensionCandidateRow records each accepted row.
constexpr Integer q = build.q;
constexpr bool kBinary = build.q == 2;

// Distance of the candidate row from lambda times the walk's running sum.
Integer DistanceFromSum(const ext_matrix_row& row, Byte lambda, const ext_matrix_row& sum, Integer n) {
  Integer d = 0;
  for (Integer c = 1; c <= n; ++c) d += row[c] != gf_mul[lambda][sum[c]];
  return d;
}

// A distance passes only inside 1..build.nmax and when marked in step.weight_allowed, so a
// distance of 0, a row equal to a codeword, is rejected.
bool WeightAllowed(Integer d) { return d >= 1 && d <= build.nmax && step.weight_allowed[d] == 1; }

}  // namespace

// Stores the q - 1 nonzero multiples of each running sum the walk hands over, from table index 1
// on; with q = 3 a walk handing over 7 sums leaves step.codeword_count at 14.
void EnumerateDimensionCodewords(const ext_matrix& matrix, ext_matrix& table, Integer rows, Integer columns) {
  const Integer n = columns - 1;
  step.codeword_count = 0;
  GrayWalk(rows, n, [&](Integer j) -> const ext_matrix_row& { return matrix[j]; }, [&](const ext_matrix_row& sum) {
    for (Integer lambda = 1; lambda <= q - 1; ++lambda) {
      ++step.codeword_count;
      ext_matrix_row& out = table[step.codeword_count];
      for (Integer c = 1; c <= n; ++c) out[c] = gf_mul[lambda][sum[c]];
    }
    return true;
  });
}

// Updates the rests of p's block and parent for p's new value. A false return with go_on cleared
// means a rest went negative, so every larger value at p fails too and the enumerator backs up. A
// false return with go_on still set (a rest above mm) may be cured by a larger value. Example:
// block length 5 with values 2 and 1 at parts 1 and 2 leaves rests 3 and 2.
bool CheckDimensionPartialRow(Integer p) {
  dimension_step_state& s = step;
  s.go_on = true;
  const Integer b = s.position_block[p];
  const Integer t = s.position_part[p];
  const block_record& rec = s.block_records[b];
  // Block b + 1 is the last block inside the parent of b.
  const bool next_is_last =
      b + 1 <= s.blocks.count && s.block_records[b + 1].blocks_in_parent != -1;
  if (s.position_kind[p] == kPositionFree) {
    s.block_rest[b][t] = (t == 1 ? s.position_length[p] : s.block_rest[b][t - 1]) - s.value[p];
    if (s.block_rest[b][t] < 0) {
      s.go_on = false;
      return false;
    }
    if (s.has_parent_record) {
      const Integer before =
          rec.ordinal == 1 ? s.parent_counts[q * (rec.parent_block - 1) + t] : s.parent_rest[b - 1][t];
      s.parent_rest[b][t] = before - s.value[p];
      if (s.parent_rest[b][t] < 0) {
        s.go_on = false;
        return false;
      }
      if (next_is_last && s.parent_rest[b][t] > s.mm) return false;
    }
  }
  // The block's remainder position takes whatever its free parts left, stored in row_counts at
  // once.
  if (p + 1 <= s.position_count && s.position_kind[p + 1] == kPositionRemainder && s.position_block[p + 1] == b) {
    const Integer rest = s.block_rest[b][q - 1];
    s.row_counts[p + 1] = rest;
    if (rest > s.mm) return false;
    if (s.has_parent_record) {
      const Integer before =
          rec.ordinal == 1 ? s.parent_counts[q * (rec.parent_block - 1) + q] : s.parent_rest[b - 1][q];
      s.parent_rest[b][q] = before - rest;
      if (s.parent_rest[b][q] < 0) return false;
      if (next_is_last && s.parent_rest[b][q] > s.mm) return false;
    }
  }
  return true;
}

// Used for large steps instead of the codeword table. The fixed rows are walked in reverse order,
// and every nonzero multiple of each running sum must lie at an allowed distance from the row. In
// the binary self-orthogonal case the row's weight, its overlap with each sum and its distance
// from the sum must all be even.
bool CheckDimensionCandidateByGrayWalk(const ext_matrix& matrix, Integer rows, Integer columns) {
  const ext_matrix_row& row = step.candidate_row;
  const Integer n = columns - 1;
  const bool parity = kBinary && self_orthogonal == 1;
  if (parity) {
    Integer ones = 0;
    for (Integer c = 1; c <= n; ++c) ones += row[c] == 1;
    if (ones % 2 != 0) return false;
  }
  return GrayWalk(rows, n, [&](Integer j) -> const ext_matrix_row& { return matrix[rows + 1 - j]; },
                  [&](const ext_matrix_row& sum) {
    if (parity) {
      Integer overlap = 0;
      for (Integer c = 1; c <= n; ++c) overlap += row[c] == 1 && sum[c] == 1;
      if (overlap % 2 != 0 || DistanceFromSum(row, 1, sum, n) % 2 != 0) return false;
    }
    for (Integer lambda = 1; lambda <= q - 1; ++lambda)
      if (!WeightAllowed(DistanceFromSum(row, static_cast<Byte>(lambda), sum, n))) return false;
    return true;
  });
}

bool CheckDimensionCandidateRow() {
  dimension_step_state& s = step;
  // Counts of every position.
  for (Integer p = 1; p <= s.position_count; ++p) {
    const Integer b = s.position_block[p];
    const Integer t = s.position_part[p];
    Integer count = 0;
    switch (s.position_kind[p]) {
      case kPositionFree:
        count = s.value[p];
        break;
      case kPositionRemainder:
        count = s.block_rest[b][q - 1];
        break;
      case kPositionLastSubBlock:
        count = s.parent_rest[b - 1][t];
        break;
      default:
        count = s.parent_counts[q * (s.block_records[b].parent_block - 1) + t];
        break;
    }
    if (count > s.mm || count < 0) return false;
    s.row_counts[p] = count;
  }
  // The A columns of the row from the counts: in every block part 1 first, then part 2, ...
  ext_matrix_row& row = s.candidate_row;
  Integer column = 1;
  // Position p writes its count of the symbol p % q, so with q = 3 position 4 writes 1s; counts
  // that overrun the block's run, or leave columns unfilled after its part q, reject the row.
  for (Integer p = 1; p <= s.position_count; ++p) {
    const Integer b = s.position_block[p];
    if (column + s.row_counts[p] > s.blocks.runs[b].last + 1) return false;  // counts exceed the block
    for (Integer i = 0; i < s.row_counts[p]; ++i) row[column++] = p % q;
    if (s.position_part[p] == q && column != s.blocks.runs[b].last + 1) return false;  // or fall short
  }
  // Weight.
  const Integer n = out_n;
  Integer weight = 0;
  for (Integer c = 1; c <= n; ++c) weight += row[c] != 0;
  // The weight must equal the one chosen for this step before any distance is computed.
  if (weight != weight_list[s.weight_index]) return false;
  if (s.large) return CheckDimensionCandidateByGrayWalk(backup_matrix, fixed_rows, record_columns);
  const bool parity = kBinary && self_orthogonal == 1;
  if (parity && (weight % 2 != 0 || !WeightAllowed(weight))) return false;
  for (Integer i = s.codeword_count; i >= 1; --i) {
    const ext_matrix_row& word = codeword_table[i];
    Integer d = 0;
    for (Integer c = 1; c <= n; ++c) d += row[c] != word[c];
    if (!WeightAllowed(d)) return false;
    if (parity) {
      Integer overlap = 0;
      for (Integer c = 1; c <= n; ++c) overlap += row[c] == 1 && word[c] == 1;
      if (overlap % 2 != 0 || d % 2 != 0) return false;
    }
  }
  return true;
}

// Writes one candidate record in a single write. A header (marker, out_k, h + 1, record_columns,
// tag) is followed by the matrix with row h + 1 replaced by the candidate; with h = 2 and out_k =
// 4 that is matrix rows 1 and 2, the candidate, then matrix row 4.
void WriteDimensionExtendedCode(dim_file& file, const ext_matrix& matrix, const ext_matrix_row& row) {
  const Integer h = fixed_rows;
  std::string text = std::string(1, record_marker) + Decimal(out_k) + " " + Decimal(h + 1) + " " +
                     Decimal(record_columns) + " " + code_tag + "_" + Decimal(h + 1) + "\n";
  auto AddRow = [&](const ext_matrix_row& r) {
    for (Integer c = 1; c <= record_columns; ++c) text += EntryChar(r[c]);
    text += '\n';
  };
  for (Integer r = 1; r <= h; ++r) AddRow(matrix[r]);
  AddRow(row);
  for (Integer r = h + 2; r <= out_k; ++r) AddRow(matrix[r]);
  file.Write(text);
}

// Before the last step a row that isn't natural goes to the partial file as kPartialRecordBytes of
// its counts, the file opened on first use, while a natural row is only counted. At the last step
// a natural row is written as a full code.
void EmitDimensionCandidateRow() {
  dimension_step_state& s = step;
  if (!s.last_step) {
    ++s.records_written;
    if (!s.natural) {
      if (s.partial_file.f == nullptr) OpenPartialFile();
      s.partial_file.WriteBytes(s.row_counts.data(), kPartialRecordBytes);
    }
    if (s.natural) ++s.natural_written;
  }
  EmptyStep();
  if (s.last_step) {
    if (s.natural) {
      ++s.natural_written;
      WriteDimensionExtendedCode(s.candidate_file, work_matrix, s.candidate_row);
    }
    // The natural row's partial solutions are never read: counted, not stored.
    ++s.records_written;
  }
}

// Free positions act as an odometer: each starts at -1 so its first increment gives 0, the last
// one tests every value, and a failed prefix or a value at its cap backs up; index 0 ends the
// walk. With two free positions of cap 1 whose checks pass, (0,0), (0,1), (1,0), (1,1) are tested.
void EnumerateDimensionRowCounts() {
  dimension_step_state& s = step;
  if (s.last_free == 0) {
    if (CheckDimensionCandidateRow()) EmitDimensionCandidateRow();
    return;
  }
  for (Integer p = 1; p <= s.position_count; ++p) s.value[p] = 0;
  Integer steps = 0;
  Integer index = 1;  // index of the current free position in free_positions
  Integer f = s.free_positions[1];
  s.value[f] = -1;
  while (index != 0) {
    f = s.free_positions[index];
    s.value[f] += 1;
    if (++steps % 100000 == 0) EmptyStep();
    const bool is_last = f == s.last_free;
    if (is_last && CheckDimensionPartialRow(f) && CheckDimensionCandidateRow()) EmitDimensionCandidateRow();
    if (s.value[f] > s.position_cap[f]) {
      s.value[f] = 0;
      --index;
    } else if (!is_last && CheckDimensionPartialRow(f)) {
      ++index;
      s.value[s.free_positions[index]] = -1;
    } else if (s.value[f] == s.position_cap[f] || !s.go_on) {
      --index;
    }
  }
}

}  // namespace morvane
