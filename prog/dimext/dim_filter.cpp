/*
 * Filters the candidate codes of the last level, keeping one per equivalence class.
 * ClassifyDimensionCandidates reads each marked record and reduces it to a basis. It then colours
 * the columns from spanning words, takes a canonical form with its hash, drops codes below the
 * required dual distance and looks the form up in the store. Each new class goes as a
 * representative to the next level file and, with its enumerator, to the result file.
 * HandOffDimensionLevel and MergePreviousResultsAtEnd first append the temporary file to the
 * candidate file, at most once while temp_merged stays set.
 */
#include "dimext/dim_filter.hpp"

#include <cstdio>
#include <istream>
#include <span>

#include "build_config.hpp"
#include "canon/v111_hp.hpp"
#include "common/console_helpers.hpp"
#include "common/run_result.hpp"
#include "dimext/dim_files.hpp"
#include "dimext/dim_level.hpp"
#include "dimext/extl.hpp"
#include "field/u111p.hpp"
#include "weights/dual_code.hpp"
#include "weights/min_tup.hpp"

namespace morvane {

namespace {

constexpr const char* kCandidateName = kCandidateFileName;

void Fail(dim_file& f) {
  if (std::ferror(f.f)) RunTimeError(kDiskWriteError, "Disk write error", f.name);
}

void WriteText(std::FILE* f, const std::string& text) {
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), f) != text.size())
    RunTimeError(kDiskWriteError, "Disk write error", "result file");
}

// Appends the whole of source to destination, byte for byte.
void AppendFile(const std::string& source, const std::string& destination) {
  dim_file in;
  in.Open(source, "rb");
  dim_file out;
  out.Use(dim_run_files[destination], 'a');
  char buffer[1 << 16];
  // A short read ends the loop; a source whose size is a multiple of the buffer ends on a read of
  // 0 bytes, which WriteBytes skips.
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, in.f);
    out.WriteBytes(buffer, got);
    if (got < sizeof buffer) break;
  }
  if (std::ferror(in.f)) RunTimeError(kReadBeyondEnd, "Disk read error", source);
  in.Close();
  out.Close();
}

// The next record marker of the candidate file; false at its end.
bool NextMarker(std::istream& input) {
  using traits = std::istream::traits_type;
  // Leaves the stream just past the marker, where the record's data begins.
  for (auto c = input.get(); c != traits::eof(); c = input.get())
    if (c == traits::to_int_type(record_marker)) return true;
  if (input.bad()) RunTimeError(kReadBeyondEnd, "Disk read error", kCandidateName);
  return false;
}

std::span<Integer> Distribution(Integer n) {
  return std::span<Integer>(weight_distribution.at_unchecked(0), static_cast<std::size_t>(n) + 1);
}

// Dual distance of the complete code in full_code (r rows): false when it is below dd.
// Below the enumerator's bound weight_distribution then holds the full enumerator (A_0 = 1)
// and reported the code's dual distance; above it neither is computed (reported 0) and the
// required dual distance is tested exactly on the code's columns or its dual code.
bool DualDistanceOfCode(Integer dd, Integer& reported, bool& computed) {
  const Integer n = full_code.n;
  const Integer k = full_code.k;
  const Integer q = build.q;
  reported = 0;
  // The enumerator is computed only when the basis kept all completed_rows rows and
  // q^completed_rows is below the library's bound; with q = 2 and 10 rows that is 1024 words.
  computed = folded_code.k == completed_rows && IntPower(q, completed_rows) < lib.dual_distance_below;
  if (!computed) return DualDistanceAtLeast(full_code, dd);
  field_q = q;
  field_q2 = q;
  SetFieldTables(q);
  Integer d = 0;
  ProjectiveWeightDistribution(full_code, Distribution(n), d);
  // The projective distribution counts one word per class of nonzero multiples, so each weight is
  // scaled by q - 1: with q = 3, 5 classes of weight 4 stand for 10 words.
  for (Integer w = 1; w <= n; ++w) weight_distribution[w] = CheckedMul(weight_distribution[w], q - 1);
  weight_distribution[0] = 1;
  reported = DualDistance(Distribution(n), n, k);
  return reported >= dd;
}

}  // namespace


// Each row ends with the character '0' + r, an extra column numbering the rows, which is why the
// header gives n + 1 columns.
void WriteRepresentative(std::FILE* f, const genmat& M) {
  std::string text = std::string("?") + Decimal(M.k) + " " + Decimal(completed_rows) + " " + Decimal(M.n + 1) + " \n";
  for (Integer r = 1; r <= M.k; ++r) {
    for (Integer c = 1; c <= M.n; ++c) text += EntryChar(M.rows[r][c]);
    text += static_cast<char>('0' + r);
    text += '\n';
  }
  WriteText(f, text);
}

void WriteClassifiedCode(std::FILE* f, const genmat& M, Integer ordinal) {
  std::string text = std::string("?") + Decimal(M.k) + " " + Decimal(M.n) + " " + Decimal(field_q) + " " + M.comment + " " +
                     Decimal(ordinal) + "\n";
  for (Integer r = 1; r <= M.k; ++r) {
    for (Integer c = 1; c <= M.n; ++c) text += EntryChar(M.rows[r][c]);
    text += '\n';
  }
  // The group order ends with a space and no newline, so the enumerator written next continues
  // this line.
  text += "AUT: " + GroupOrderText(incidence_matrix) + " ";
  WriteText(f, text);
}

std::string EnumeratorText(Integer n, Integer reported_dual_distance) {
  std::string text = "$";
  for (Integer w = 0; w <= n; ++w) {
    if (weight_distribution[w] <= 0) continue;
    if (w != 0) text += "+";
    text += Decimal(weight_distribution[w]) + "z^{" + Decimal(w) + "}";
  }
  text += "  ";
  if (reported_dual_distance > 0) text += "dd-" + Decimal(reported_dual_distance);
  text += "$\\\\\n";
  return text;
}

void ClassifyDimensionCandidates(store_file_rec& store_file, store_tables& tables,
                                 const std::string& candidate_name, const std::string& next_level_name,
                                 const std::string& result_name, Integer& reps, Integer& found_count,
                                 Integer dd, Integer input_columns) {
  reps = 0;
  // The result file of the run stays open for the run; any other is opened for this call.
  dim_file result;
  const bool held_result = dim_result_file.Holds(result_name);
  if (held_result) {
    result.Borrow(dim_result_file.Stream(), result_name);
  } else {
    result.Open(result_name, "ab");
  }
  dim_file next_level;
  next_level.Use(dim_run_files[next_level_name], 'w');
  WorkFileInput candidate_input(dim_run_files, candidate_name);
  std::istream& candidates = candidate_input.Stream();
  while (NextMarker(candidates)) {
    ReadCodeFoldColumns(candidates, folded_code, full_code, input_columns, build.q);
    if (full_code.k != completed_rows) {
      // A partial code (a foreign or damaged file): reported and passed over.
      PrintLine("ERROR");
      WaitForEnter();
      WaitForEnter();
      continue;
    }
    // folded_code.k becomes the basis size, which DualDistanceOfCode compares with completed_rows.
    ExtractBasis(folded_code, basis_code);
    for (Integer r = 1; r <= basis_code.k; ++r)
      for (Integer t = 1; t <= basis_code.n; ++t) folded_code.rows[r][t] = basis_code.rows[r][t];
    folded_code.k = basis_code.k;
    folded_code.n = basis_code.n;
    const Integer q = build.q;
    const Integer n = folded_code.n;
    if (IntPower(q, completed_rows) < lib.spanning_full_enumeration_below)
      CollectSpanningWordsExhaustive(folded_code, incidence_matrix);
    else
      CollectSpanningMinWeightWords(folded_code, incidence_matrix);
    incidence_matrix.comment = folded_code.comment;
    SpreadColumnColours(n, q);
    SetFilterSearchSettings();
    const Integer hash = CanonicalFormOfCode(n, q, store_bucket_count);

    Integer reported = 0;
    bool computed = false;
    // The dual distance test comes before the store lookup, so a code below dd never reaches the
    // store.
    if (!DualDistanceOfCode(dd, reported, computed)) continue;

    // This is found_count before its increment below, one less than the number the result file
    // shows for the same code.
    canonical_form.ordinal = found_count;
    bool found = false;
    LookupOrInsertCanonical(store_file, tables, found, hash, found_count);
    if (found) continue;
    ++reps;
    WriteRepresentative(next_level.f, full_code);
    ++found_count;
    WriteClassifiedCode(result.f, full_code, found_count);
    // Without a computed enumerator the distribution is cleared, so the enumerator line has no
    // terms and, with reported 0, no dual distance.
    if (!computed)
      for (Integer w = 0; w <= full_code.n; ++w) weight_distribution[w] = 0;
    WriteText(result.f, EnumeratorText(full_code.n, reported));
  }
  if (candidates.bad()) RunTimeError(kReadBeyondEnd, "Disk read error", candidate_name);
  Fail(next_level);
  next_level.Close();
  Fail(result);
  // A borrowed result stream is handed back and flushed through its owner, not closed here.
  if (held_result) {
    result.GiveBack();
    dim_result_file.Flush();
  } else {
    result.Close();
  }
}

void HandOffDimensionLevel() {
  Integer reps = 0;
  const Integer L = level;
  const std::string next_name = Decimal(L) + "b";
  // Below the final level nothing is classified; the level is counted as holding one record.
  if (L != out_k) {
    // The pass-through step wrote its record straight into the next level file.
    level_count[L] = 1;
    return;
  }
  if (!temp_merged) {
    temp_merged = true;
    AppendFile(TempFileName(), kCandidateName);
  }
  ClassifyDimensionCandidates(last_store_file, last_store, kCandidateName, next_name, RunResultName(), reps,
                              codes_found, dual_distance, 0);
}

void MergePreviousResultsAtEnd() {
  if (temp_merged) return;
  temp_merged = true;
  dim_file empty;
  // Unlike HandOffDimensionLevel, the candidate file is emptied first, so only the temporary
  // file's codes are classified.
  empty.Use(dim_run_files[kCandidateName], 'w');
  empty.Close();
  AppendFile(TempFileName(), kCandidateName);
  Integer reps = 0;
  ClassifyDimensionCandidates(last_store_file, last_store, kCandidateName, Decimal(out_k) + "b",
                              RunResultName(), reps, codes_found, dual_distance, 0);
}

}  // namespace morvane
