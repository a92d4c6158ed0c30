#include "lengthext/len_filter.hpp"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "build_config.hpp"
#include "canon/v111_hp.hpp"
#include "common/console_helpers.hpp"
#include "common/run_result.hpp"
#include "common/work_files.hpp"
#include "lengthext/extl.hpp"
#include "lengthext/scaled_form.hpp"
#include "weights/dual_code.hpp"
#include "weights/min_tup.hpp"

namespace morvane {

namespace {

void CheckWritten(const std::ostream& f, const std::string& name) {
  if (!f) RunTimeError(kDiskWriteError, "Disk write error", name);
}


// Column caps take effect when some dimension 2..last allows fewer equal added columns than
// there are added columns.
bool CapsRestrictTheSearch(Integer last) {
  for (Integer d = 2; d <= last; ++d)
    if (max_multiplicity[d] < out_n - in_n) return true;
  return false;
}

// The folded code replaced by its basis; every basis row beyond the completed rows gets a
// column of its own (1 in that row, 0 elsewhere, colour 0).
// With column caps, the step on r completed rows bounds the added columns equal over rows
// 1..r and any one later row: the bounds depend on the rows themselves, not only on the code
// they span, and an equivalence that mixes the rows does not keep them. A partial code then
// marks every basis row with a column of a colour of its own, so that two partial codes are
// joined only when a column map carries each row onto the same row of the other.
void ReduceFoldedCode() {
  ExtractBasis(folded_code, basis_code);
  const Integer b = basis_code.k;
  const Integer n = folded_code.n;
  for (Integer r = 1; r <= b; ++r)
    for (Integer t = 1; t <= n; ++t) folded_code.rows[r][t] = basis_code.rows[r][t];
  folded_code.k = b;
  folded_code.comment = basis_code.comment;
  folded_code.q = basis_code.q;
  folded_code.store_words = basis_code.store_words;
  folded_code.code_ok = basis_code.code_ok;
  // (Over GF(2) the cap of dimension k' bounds the columns equal over all rows, which any
  // equivalence keeps.)
  const bool ordered_rows = CapsRestrictTheSearch(out_k - 1);
  const Integer r0 = ordered_rows ? 0 : completed_rows;
  if (b <= completed_rows) return;
  const Integer extra = b - r0;
  if (n + extra > lib_nmax - 1) RunTimeError(kRangeCheckError, "Range check error", "marked basis rows");
  for (Integer i = 1; i <= extra; ++i) {
    for (Integer r = 0; r <= b; ++r) folded_code.rows[r][n + i] = 0;
    folded_code.rows[r0 + i][n + i] = 1;
    // The marks of completed rows and of rows still to fill differ in colour, so codes of
    // different levels never share a form. Otherwise a code whose new row has no nonzero added
    // entry is its parent's very matrix, and the parent's form in the store joins it to the
    // parent, whose subtree it is: its class is lost. With the colours, equal forms mean one
    // column map carrying each row onto the same row, completed onto completed, so every
    // filling of one code is a filling of the other with the same caps counts.
    column_colour[n + i] = ordered_rows ? lib_nmax + 100 + i + (i > completed_rows ? lib_nmax : 0) : 0;
  }
  folded_code.n = n + extra;
}

// A code whose dual distance could not be tested is not written; this line says so.
constexpr const char* kDualUntested = "Code skipped: its dual code is too large for the dual-distance test";

// Dual distance of a complete code. Full rank and q^k below the program's bound: the
// distribution, completed (times q - 1, A_0 = 1) whatever the bound, and reported the code's
// dual distance. Otherwise neither is computed (reported 0) and the required dual distance is
// tested exactly on the code's columns or its dual code. Returns false to drop the code (its
// dual distance is below dd).
bool TestDualDistance(Integer dd, Array<Integer, 0, lib_nmax>& A, Integer& reported, bool& computed) {
  reported = 0;
  computed = false;
  const Integer n = full_code.n;
  const Integer k = full_code.k;
  const Integer q = field_q;
  if (folded_code.k != completed_rows || IntPower(q, completed_rows) >= lib.dual_distance_below)
    return DualDistanceAtLeast(full_code, dd);
  computed = true;
  Integer d = 0;
  std::span<Integer> span(A.at_unchecked(0), static_cast<std::size_t>(n) + 1);
  ProjectiveWeightDistribution(full_code, span, d);
  for (Integer w = 1; w <= n; ++w) A[w] = CheckedMul(A[w], q - 1);
  A[0] = 1;
  reported = DualDistance(span, n, k);
  return reported >= dd;
}

std::string EnumeratorText(const Array<Integer, 0, lib_nmax>& A, Integer n, bool computed, Integer reported) {
  std::string s = "$";
  if (computed) {
    for (Integer w = 0; w <= n; ++w) {
      if (A[w] <= 0) continue;
      if (w != 0) s += "+";
      s += Dec(A[w]) + "z^{" + Dec(w) + "}";
    }
  }
  s += "  ";
  if (reported > 0) s += "dd-" + Dec(reported);
  s += "$\\\\";
  return s;
}

// The previous run's codes (the temporary file) appended to the candidate file, once per
// run. An empty temporary file appends nothing.
void AppendPreviousResults() {
  temp_merged = true;
  std::ifstream temp(kTempFileName, std::ios::binary);
  if (!temp) RunTimeError(kFileNotFound, "File not found", kTempFileName);
  WorkFile& file = run_files[kCandidateFileName];
  std::FILE* candidates = file.Extend();
  char buffer[4096];
  for (;;) {
    temp.read(buffer, sizeof buffer);
    const std::streamsize got = temp.gcount();
    if (got > 0 && std::fwrite(buffer, 1, static_cast<std::size_t>(got), candidates) != static_cast<std::size_t>(got))
      RunTimeError(kDiskWriteError, "Disk write error", kCandidateFileName);
    if (!temp) break;
  }
  if (temp.bad()) RunTimeError(kReadBeyondEnd, "Disk read error", kTempFileName);
  file.Flush();
}

// The last level's filter. The call that takes the previous run's codes in is where a carried
// record that the reader refuses stops the run: its new result file goes then, and the result
// file keeps the previous results.
void ClassifyLastLevel(const std::string& next_level_name, Integer& reps, bool with_carried_codes) {
  try {
    ClassifyLengthCandidates(last_store_file, last_store, kCandidateFileName, next_level_name, RunResultName(), reps,
                             codes_found, dual_distance, 0);
  } catch (const RunTimeFailure&) {
    if (with_carried_codes) {
      run_result_file.Close();
      AbandonRunResult();
    }
    throw;
  }
}

}  // namespace

void ClassifyPreviousResultsLeft() {
  if (temp_merged) return;
  run_files[kCandidateFileName].Rewrite();
  run_files[kCandidateFileName].Flush();
  AppendPreviousResults();
  Integer reps = 0;
  ClassifyLastLevel(LevelFileName(out_k), reps, true);
}

void WriteRepresentative(std::ostream& f, const genmat& M) {
  f << code_marker << M.k << ' ' << completed_rows << ' ' << M.n + 1 << ' ' << '\n';
  for (Integer r = 1; r <= M.k; ++r) {
    std::string row;
    for (Integer c = 1; c <= M.n; ++c) row.push_back(EntryChar(M.rows[r][c]));
    row.push_back(static_cast<char>(48 + r));
    f << row << '\n';
  }
}

void WriteClassifiedCode(std::ostream& f, const genmat& M, Integer ordinal) {
  f << code_marker << M.k << ' ' << M.n << ' ' << field_q << ' ' << M.comment << ' ' << ordinal << '\n';
  for (Integer r = 1; r <= M.k; ++r) {
    std::string row;
    for (Integer c = 1; c <= M.n; ++c) row += EntryChar(M.rows[r][c]);
    f << row << '\n';
  }
  f << "AUT: " << GroupOrderText(incidence_matrix) << ' ';
}

void ClassifyLengthCandidates(store_file_rec& store, store_tables& tables, const std::string& candidate_name,
                              const std::string& next_level_name, const std::string& result_name, Integer& reps,
                              Integer& found_codes, Integer dd, Integer input_columns) {
  static Array<Integer, 0, lib_nmax> enumerator;
  SetFilterSearchSettings();
  reps = 0;
  // The result file of the run stays open for the run; any other is opened for this call.
  const bool held_result = run_result_file.Holds(result_name);
  std::FILE* result_stream = held_result ? run_result_file.Stream() : std::fopen(result_name.c_str(), "ab");
  if (result_stream == nullptr) RunTimeError(kFileAccessDenied, "File access denied", result_name);
  struct ResultCloser {
    std::FILE* f;
    bool held;
    ~ResultCloser() {
      if (!held && f != nullptr) std::fclose(f);
    }
  } result_closer{result_stream, held_result};
  StreamWriter result_writer(result_stream);
  std::ostream result(&result_writer);
  WorkFile& next_file = run_files[next_level_name];
  StreamWriter next_writer(next_file.Rewrite());
  std::ostream next(&next_writer);
  WorkFileInput candidate_input(run_files, candidate_name);
  std::istream& candidates = candidate_input.Stream();
  for (int ch = candidates.get(); ch != EOF; ch = candidates.get()) {
    if (ch != code_marker) continue;
    Integer marked = 0;
    ReadCodeFoldColumns(candidates, folded_code, full_code, input_columns, marked, build.q);
    const bool complete = full_code.k == completed_rows;
    // Over GF(q), q > 2, the caps count equal columns, and an equivalence may scale a column
    // (the reader folds proportional columns into one), which makes equal columns merely
    // proportional: with caps, the cap of the last dimension too, partial codes are joined by
    // the scaled form instead, which scales no column of a partial code.
    const bool by_scaled_form = build.q > 2 && CapsRestrictTheSearch(out_k);
    if (!complete && by_scaled_form) {
      if (FoundByScaledForm(store, tables, found_codes, true)) continue;
      reps = CheckedAdd(reps, 1);
      WriteRepresentative(next, full_code);
      CheckWritten(next, next_level_name);
      continue;
    }
    // A complete code that such a map carries onto an earlier one is equivalent to it: it
    // needs neither a dual-distance test nor a canonical form of its own. That holds with or
    // without caps; over GF(q >= 4) every run joins complete codes so (GF(3) runs without caps
    // keep their stores as they were).
    if (complete && (by_scaled_form || build.q >= 4) && FoundByScaledForm(store, tables, found_codes, by_scaled_form))
      continue;
    ReduceFoldedCode();
    Integer reported = 0;
    bool computed = false;
    // In capped runs a complete code's dual distance is tested only once its class is new
    // (equivalent codes share it; their stores may hold the forms of codes so refused).
    const bool test_when_new = complete && by_scaled_form;
    if (complete && !test_when_new && !TestDualDistance(dd, enumerator, reported, computed)) continue;
    const Integer q = folded_code.q;
    if (IntPower(q, folded_code.k) < lib.spanning_full_enumeration_below)
      CollectSpanningWordsExhaustive(folded_code, incidence_matrix);
    else
      CollectSpanningMinWeightWords(folded_code, incidence_matrix);
    incidence_matrix.comment = folded_code.comment;
    SpreadColumnColours(folded_code.n, q);
    const Integer hash = CanonicalFormOfCode(folded_code.n, q, store_bucket_count);
    canonical_form.ordinal = found_codes;
    bool found = false;
    LookupOrInsertCanonical(store, tables, found, hash, found_codes);
    if (found) continue;
    if (test_when_new && !TestDualDistance(dd, enumerator, reported, computed)) continue;
    reps = CheckedAdd(reps, 1);
    WriteRepresentative(next, full_code);
    CheckWritten(next, next_level_name);
    if (complete) {
      found_codes = CheckedAdd(found_codes, 1);
      WriteClassifiedCode(result, full_code, found_codes);
      result << EnumeratorText(enumerator, full_code.n, computed, reported) << '\n';
      CheckWritten(result, result_name);
    }
  }
  if (candidates.bad()) RunTimeError(kReadBeyondEnd, "Disk read error", candidate_name);
  CheckWritten(next, next_level_name);
  next_file.Flush();
  CheckWritten(result, result_name);
  if (held_result) {
    run_result_file.Flush();
  } else {
    result_closer.f = nullptr;
    if (std::fclose(result_stream) != 0) RunTimeError(kDiskWriteError, "Disk write error", result_name);
  }
}

void ClassifyLengthLevel() {
  const Integer L = level;
  Integer reps = 0;
  const std::string next_level_name = LevelFileName(L);
  if (L == out_k) {
    const bool with_carried_codes = !temp_merged;
    if (with_carried_codes) AppendPreviousResults();
    ClassifyLastLevel(next_level_name, reps, with_carried_codes);
  } else {
    ClassifyLengthCandidates(inner_store_file, inner_store, kCandidateFileName, next_level_name,
                             RunResultName(), reps, codes_found, dual_distance, in_n);
    if (reps != 0) level_count[L] = reps;
  }
}

}  // namespace morvane
