#include "dimext/extl.hpp"

#include <fstream>
#include <string>

#include "build_config.hpp"
#include "common/code_records.hpp"
#include "common/console_helpers.hpp"
#include "common/run_result.hpp"
#include "common/work_files.hpp"
#include "dimext/dim_files.hpp"
#include "dimext/dim_filter.hpp"
#include "dimext/dim_level.hpp"
#include "dimext/dim_menu.hpp"
#include "field/file_access.hpp"
#include "field/u111p.hpp"
#include "weights/block_enum.hpp"
#include "weights/info_sets.hpp"

namespace morvane {

static_assert(build.program == constants::Program::dimension);

Integer in_n, in_k, in_d;
Integer out_n, out_k, out_d;
Integer dual_distance;
Integer self_orthogonal;
Array<Integer, 1, kWeightListSize> weight_list;
Integer weight_count;
Array<Integer, 1, build.kmax> max_multiplicity;
Integer extension_mode;
Integer first_added_column;
Integer level;
Array<Integer, 1, build.kmax> level_count;
Integer fixed_rows;
Integer record_columns;
Integer codes_found;
char record_marker = '?';
ext_matrix input_matrix;
ext_matrix work_matrix;
ext_matrix backup_matrix;
ext_matrix codeword_table;
Array<Array<Byte, 1, build.kmax - 1>, 1, kAliveWeights> alive_table;
store_file_rec last_store_file;
store_tables last_store;
store_file_rec inner_store_file;
store_tables inner_store;
bool temp_merged;
bool weights_mark;
bool multiplicity_mark;

std::string Decimal(long long v) { return std::to_string(v); }

std::string CodeFileName(Integer n, Integer k, Integer d) {
  return Decimal(n) + "_" + Decimal(k) + "_" + Decimal(d) + "." + Decimal(build.q);
}

std::string TempFileName() { return WorkFileName(StemFile::kTemporary, lib.work_extension); }

void CheckRunWorkFiles(bool keep_previous) {
  const std::string ext = lib.work_extension;
  const std::string summary = SummaryFileName(), temp = TempFileName();
  CheckWorkDirectory([&](std::string_view name) {
    return name == WorkFileName(StemFile::kLastStore, ext) || name == WorkFileName(StemFile::kInnerStore, ext) ||
           name == kCandidateFileName || name == summary || (keep_previous && name == temp) ||
           IsNumberedFileName(name, kLevelFileSuffix, 1, out_k) ||
           IsNumberedFileName(name, kAliveTableSuffix, 2, out_k) ||
           IsPartialSolutionFileName(name, kPartialSolutionExtension, weight_count, 1, out_k);
  });
}

namespace {

// Reads input code i (records 1..i from the start of the file) into input_matrix.
// Returns 0 when the file does not open, -1 when it holds fewer than i records, 1 otherwise.
// A file that is no longer the one whose codes were counted stops the run (CheckInputFile).
int ReadInputCode(Integer i) {
  RefuseUnreadableFile(in_code_file_name);
  std::ifstream in(in_code_file_name, std::ios::binary);
  if (!in) return 0;
  return ReadInputRecords(in, i);
}

}  // namespace

int ReadInputRecords(std::istream& in, Integer i) {
  // A file that changed under the read is reported as such, before any fault of its records.
  CodeRecordReader reader(in, in_code_file_name, record_marker, [] { CheckInputFile(in_code_file_name); });
  for (Integer found = 0; found < i; ++found) {
    if (!reader.NextRecord()) return -1;
    reader.ReadRows(in_k, in_n, false);  // the header is not used
  }
  CheckInputFile(in_code_file_name);
  for (Integer r = 1; r <= in_k; ++r)
    for (Integer col = 1; col <= in_n; ++col) input_matrix[r][col] = reader.Entry(r, col);
  return 1;
}

namespace {

// Why the input code (in normalised systematic form in input_matrix) cannot be extended within
// the run's restrictions, or "" when it can. Its words are words of every output code, and no
// level step tests them: its rows must be independent, under the self-orthogonal option it
// must be self-orthogonal, and every nonzero word must have a permitted weight.
std::string InputCodeFault() {
  for (Integer r = 1; r <= in_k; ++r)
    if (input_matrix[r][r] == 0) return "rows linearly dependent";  // a zero row: see the form
  if (build.q == 2 && self_orthogonal == 1) {
    for (Integer a = 1; a <= in_k; ++a)
      for (Integer b = a; b <= in_k; ++b) {
        Integer overlap = 0;
        for (Integer c = 1; c <= in_n; ++c) overlap += input_matrix[a][c] & input_matrix[b][c];
        if (overlap % 2 != 0) return "not self-orthogonal";
      }
  }
  static Array<bool, 0, build.nmax> permitted;
  for (Integer w = 0; w <= build.nmax; ++w) permitted[w] = false;
  for (Integer i = 1; i <= weight_count; ++i)
    if (weight_list[i] >= 1 && weight_list[i] <= build.nmax) permitted[weight_list[i]] = true;
  // The usual list, every weight from some a up to n: the words need only be at least as
  // heavy as a, which the information-set enumeration tests without visiting every word.
  Integer least = in_n + 1;
  while (least > 1 && permitted[least - 1]) --least;
  bool gap = least > in_n;
  for (Integer w = 1; w < least; ++w) gap = gap || permitted[w];
  if (least == 1) return "";  // every weight 1..n permitted
  if (!gap) {
    static genmat code;
    code.k = in_k;
    code.n = in_n;
    code.q = build.q;
    for (Integer r = 1; r <= in_k; ++r)
      for (Integer c = 1; c <= in_n; ++c) code.rows[r][c] = static_cast<Byte>(input_matrix[r][c]);
    if (HasNoWordLighterThan(code, least, scratch_list)) return "";
    // A lighter word exists: the message names the least weight.
    PrepareInformationSets(code, code.block_count);
    code.code_ok = 1;
    Integer d = 0;
    Integer count = 0;
    MinimumDistance(code, d, count, scratch_list);
    return "weight " + Decimal(d) + " not permitted";
  }
  // One word of every one-dimensional subspace: its multiples have the same weight.
  Integer refused = 0;
  GrayWalk(in_k, in_n, [](Integer j) -> const ext_matrix_row& { return input_matrix[j]; },
           [&](const ext_matrix_row& word) {
             Integer weight = 0;
             for (Integer c = 1; c <= in_n; ++c) weight += word[c] != 0;
             if (permitted[weight]) return true;
             refused = weight;
             return false;
           });
  if (refused != 0) return "weight " + Decimal(refused) + " not permitted";
  return "";
}

void DeleteWorkFiles(bool with_alive_files) { DeleteDimensionWorkFiles(with_alive_files); }

// n' "_" j ".mat" and ".w" are deleted by the first input code of a run: nothing writes them.
bool foreign_names_deleted = false;

std::string MatrixRowText(const ext_matrix_row& row, Integer columns) {
  std::string text;
  for (Integer c = 1; c <= columns; ++c) text += EntryChar(row[c]);
  return text;
}

// The search of input code i. False when the input file has gone.
bool ExtendInputCode(Integer count, Integer i) {
  const Integer n1 = out_n;
  const Integer k1 = out_k;
  for (Integer r = 1; r <= kAliveWeights; ++r)
    for (Integer c = 1; c <= build.kmax - 1; ++c) alive_table[r][c] = 1;
  for (Integer j = 1; j <= k1 && !foreign_names_deleted; ++j) {
    for (const char* extension : kOldMatrixExtensions) DeleteFileIfExists(OldMatrixFileName(n1, j, extension));
  }
  foreign_names_deleted = true;
  // Start matrix: zero rows with their labels, the identity block, the added columns of row k'.
  for (Integer r = 1; r <= k1; ++r) {
    for (Integer c = 1; c <= n1; ++c) work_matrix[r][c] = 0;
    work_matrix[r][n1 + 1] = r;
    work_matrix[r][n1 - k1 + r] = 1;
  }
  if (extension_mode == 3)
    for (Integer c = first_added_column; c <= n1 - k1; ++c) work_matrix[k1][c] = 1;
  const int read = ReadInputCode(i);
  if (read == 0) StopRunWithoutInput(in_code_file_name);
  if (read < 0) return true;  // fewer records than counted: nothing more to extend
  fixed_rows = 1;
  record_columns = n1 + 1;
  code_tag = Decimal(i);
  NormalizedSystematicForm(in_k, in_n, input_matrix);
  const std::string fault = InputCodeFault();
  if (!fault.empty()) {
    // Skipped with a line on the console and in the result file; the run goes on.
    const std::string message = "Input code " + Decimal(i) + " skipped: " + fault;
    WriteConsole("\n" + message);
    dim_file f;
    f.Borrow(dim_result_file.Stream(), RunResultName());
    f.Write("\n" + message + "\n");
    f.GiveBack();
    dim_result_file.Flush();
    return true;
  }
  SortColumns(in_k, in_n, in_k + 1, input_matrix, in_n);
  for (Integer r = 1; r <= in_k; ++r)
    for (Integer c = in_k + 1; c <= in_n; ++c) work_matrix[r][c - in_k] = input_matrix[r][c];
  level = 1;
  level_count[1] = 1;
  DeleteWorkFiles(true);
  {
    dim_file f;
    f.Use(dim_run_files["1b"], 'w');
    std::string text = std::string(1, record_marker) + Decimal(fixed_rows) + " " + Decimal(k1) + " " +
                       Decimal(record_columns) + " " + code_tag + "\n";
    for (Integer r = 1; r <= k1; ++r) text += MatrixRowText(work_matrix[r], record_columns) + "\n";
    f.Write(text);
    f.Close();
  }
  {
    dim_file f;
    f.Borrow(dim_result_file.Stream(), RunResultName());
    std::string text = std::string("\nStart matrix\n") + Decimal(fixed_rows) + " " + Decimal(k1) + " " + Decimal(n1) + " " +
                       code_tag + "\n";
    for (Integer r = 1; r <= k1; ++r) text += MatrixRowText(work_matrix[r], n1) + "\n";
    f.Write(text);
    f.GiveBack();
    dim_result_file.Flush();
  }
  // "1bulf" went with the work files above; nothing makes it.
  while (level != 0) {
    if (level_count[level] == 0) {
      --level;
      continue;
    }
    std::string progress = std::string("\n") + Decimal(count) + "- " + Decimal(i) + "   " + Decimal(codes_found) + "-s ";
    for (Integer j = 1; j <= level; ++j) progress += std::string(" ") + Decimal(level_count[j]) + " ";
    WriteConsole(progress);
    ExtendDimensionLevel();
    HandOffDimensionLevel();
  }
  return true;
}

void OpenStores() {
  const std::string ext = lib.work_extension;
  ClearStoreTables(last_store);
  CloseStoreFile(last_store_file);
  CreateStoreFile(last_store_file, WorkFileName(StemFile::kLastStore, ext));
  ClearStoreTables(inner_store);
  CloseStoreFile(inner_store_file);
  CreateStoreFile(inner_store_file, WorkFileName(StemFile::kInnerStore, ext));
}

// One run over the input codes. False when the input file has gone (the program ends).
bool RunInputCodes(Integer count) {
  OpenStores();
  BeginDimensionWorkFiles();
  dim_result_file.Open(RunResultName());
  foreign_names_deleted = false;
  for (Integer r = 1; r <= out_k; ++r) {
    for (Integer c = 1; c <= out_n; ++c) work_matrix[r][c] = 0;
    work_matrix[r][out_n + 1] = r;
  }
  // An output length of at most n leaves no room for the row to be added: nothing to extend.
  if (out_n > in_n) {
    for (Integer i = 1; i <= count; ++i)
      if (!ExtendInputCode(count, i)) return false;
  }
  // Codes of the previous run not merged yet (no input code reached the last level).
  MergePreviousResultsAtEnd();
  WriteConsole("\nFINISH\n");
  dim_result_file.Close();
  TallyEnumerators(RunResultName());
  EndRunResult();
  DeleteWorkFiles(false);
  EndDimensionWorkFiles();
  CloseStoreFile(last_store_file);
  CloseStoreFile(inner_store_file);
  return true;
}

// RunInputCodes. A run that ends by a failure leaves no working file behind, nor a new result
// file that it has not named: the result file of a run that keeps the previous results holds
// them as before.
bool RunExtension(Integer count) {
  try {
    return RunInputCodes(count);
  } catch (...) {
    FailRunResult();
    DeleteWorkFilesOfFailedRun(weight_count, out_k, lib.work_extension, dim_run_files);
    throw;
  }
}

}  // namespace

void InitExtl() { record_marker = '?'; }

void DoneExtl() {
  enumerator_tally = st_string_type{};
  CloseStoreFile(last_store_file);
  CloseStoreFile(inner_store_file);
}

void DimensionExtensionMain() {
  SetFieldTables(build.q);
  dual_distance = 2;
  in_n = 7;
  in_k = 3;
  in_d = 2;
  out_n = 8;
  out_k = 4;
  out_d = 2;
  SetDefaultWeights();
  weights_mark = false;
  multiplicity_mark = false;
  Integer count = 0;
  in_code_file_name = CodeFileName(in_n, in_k, in_d);
  if (!CountRecordMarkers(in_code_file_name, count))
    WriteConsole(UncountedInputMessage(in_code_file_name, "There is no file with name:") + "\n\n");
  for (;;) {
    for (Integer d = 1; d <= out_k; ++d) max_multiplicity[d] = out_n;
    codes_found = 0;
    self_orthogonal = 0;
    DimensionExtensionMenu(count);
    in_code_file_name = CodeFileName(in_n, in_k, in_d);
    if (!RunExtension(count)) return;
  }
}

}  // namespace morvane
