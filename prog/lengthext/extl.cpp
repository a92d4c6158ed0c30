#include "lengthext/extl.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "build_config.hpp"
#include "common/code_records.hpp"
#include "common/console_helpers.hpp"
#include "common/run_result.hpp"
#include "common/work_files.hpp"
#include "field/file_access.hpp"
#include "field/u111p.hpp"
#include "lengthext/len_filter.hpp"
#include "lengthext/len_level.hpp"
#include "lengthext/len_menu.hpp"

namespace morvane {

static_assert(build.program == constants::Program::length);
static_assert(build.kmax - 1 <= kMaxLevels && build.kmax - 1 <= kMaxCapDimensions);
// The weight list holds every weight d'..n' that the dialogs allow (d' >= 1, n' < nmax).
static_assert(build.nmax - 1 <= kMaxWeights);

Integer in_n, in_k, in_d;
Integer out_n, out_k, out_d;
Integer dual_distance;
Integer self_orthogonal;
Integer self_complementary;
Array<Integer, 1, kMaxWeights> weight_list;
Integer weight_count;
Array<Integer, 1, kMaxCapDimensions> max_multiplicity;
Byte ones_in_first_row;
bool same_dimension;
Integer extension_mode;
Integer first_input_column;
bool weights_mark, multiplicity_mark, even_weights_mark, output_form_mark;
bool temp_merged;
Integer level;
Array<Integer, 1, kMaxLevels> level_count;
Integer fixed_rows, record_columns;
Integer codes_found;
ext_matrix work_matrix;
ext_matrix backup_matrix;
ext_matrix codeword_table;
Array<Array<Byte, 1, kAliveRows>, 1, kAliveWeights> alive_table;
Array<Integer, 1, build.nmax> weight_allowed;
store_file_rec last_store_file, inner_store_file;
store_tables last_store, inner_store;
WorkFileSet run_files;
HeldAppendFile run_result_file;

std::string Dec(long long v) { return std::to_string(v); }
std::string LevelFileName(Integer level_number) { return NumberedFileName(level_number, kLevelFileSuffix); }
std::string AliveFileName(Integer level_number) { return NumberedFileName(level_number, kAliveTableSuffix); }
std::string SolutionFileName(Integer weight_index, Integer rows, Integer label) {
  return PartialSolutionFileName(weight_index, rows, label, kPartialSolutionExtension);
}
std::string SolutionHeaderName(Integer weight_index, Integer rows, Integer label) {
  return PartialSolutionFileName(weight_index, rows, label, kPartialHeaderExtension);
}

void CheckRunWorkFiles(bool keep_previous) {
  const std::string summary = SummaryFileName();
  CheckWorkDirectory([&](std::string_view name) {
    return name == kLastStoreName || name == kInnerStoreName || name == kCandidateFileName || name == summary ||
           (keep_previous && name == kTempFileName) || IsNumberedFileName(name, kLevelFileSuffix, 1, out_k) ||
           IsNumberedFileName(name, kAliveTableSuffix, 1, out_k) ||
           IsPartialSolutionFileName(name, kPartialSolutionExtension, weight_count, 1, out_k) ||
           // The first row's step looks for the headers of row 0, which it never makes.
           IsPartialSolutionFileName(name, kPartialHeaderExtension, weight_count, 0, out_k);
  });
}

namespace {

void CheckWritten(const std::ostream& f, const std::string& name) {
  if (!f) RunTimeError(kDiskWriteError, "Disk write error", name);
}

// Defaults of the settings (once, at start-up).
void SetDefaults() {
  dual_distance = 2;
  in_n = 3;
  in_k = 3;
  in_d = 1;
  out_n = 6;
  out_k = 3;
  out_d = 2;
  self_orthogonal = 0;
  self_complementary = 0;
  weight_count = 0;
  for (Integer w = out_d; w <= out_n; ++w) weight_list[++weight_count] = w;
  ones_in_first_row = 1;
  same_dimension = true;
  first_input_column = 4;
  weights_mark = multiplicity_mark = even_weights_mark = false;
  output_form_mark = true;
}

// Both stores emptied and their files created anew (start of a run).
void ClearStore(store_file_rec& file, store_tables& tables, const std::string& name) {
  ClearStoreTables(tables);
  CloseStoreFile(file);
  CreateStoreFile(file, name);
}

void DeleteSolutionFiles() { DeletePartialSolutionFiles(weight_count, out_k); }

void DeleteCandidateFiles() {
  for (const char* name : kOldCandidateFileNames) DeleteFileIfExists(name);
  DeleteFileIfExists(kCandidateFileName);
}

// A working file that a new input code must not find: one the run made is forgotten (it
// stays, to be emptied at its next use), any other deleted.
void ForgetOrDelete(const std::string& name) {
  if (WorkFile* file = run_files.Find(name))
    file->Forget();
  else
    DeleteFileIfExists(name);
}

// Start matrix of modes 1 and 2 (and the frame of mode 3): zero rows with their labels.
void ClearStartMatrix() {
  for (Integer r = 1; r <= out_k; ++r) {
    for (Integer c = 1; c <= out_n; ++c) work_matrix[r][c] = 0;
    work_matrix[r][out_n + 1] = r;
  }
}

void BuildStartMatrix() {
  ClearStartMatrix();
  if (extension_mode == 1) {
    for (Integer c = 1; c <= ones_in_first_row; ++c) work_matrix[1][c] = 1;
    for (Integer r = 1; r <= out_k; ++r) work_matrix[r][out_n - out_k + r] = 1;
  } else if (extension_mode == 2) {
    for (Integer c = 1; c <= out_n - in_n; ++c) work_matrix[1][c] = 1;
    for (Integer r = 2; r <= out_k; ++r) work_matrix[r][out_n - out_k + r] = 1;
  }
}

// Reads input code t of the input file into the input part of the start matrix. False when
// the file cannot be opened or holds fewer records than t (the run ends there). A file that
// is no longer the one whose codes were counted stops the run (CheckInputFile).
bool ReadInputCode(Integer t, bool& file_missing) {
  file_missing = false;
  RefuseUnreadableFile(in_code_file_name);
  std::ifstream f(in_code_file_name, std::ios::binary);
  if (!f) {
    file_missing = true;
    return false;
  }
  return ReadInputRecords(f, t);
}

}  // namespace

bool ReadInputRecords(std::istream& f, Integer t) {
  // A file that changed under the read is reported as such, before any fault of its records.
  CodeRecordReader reader(f, in_code_file_name, code_marker, [] { CheckInputFile(in_code_file_name); });
  for (Integer records = 0; records < t; ++records) {
    if (!reader.NextRecord()) return false;
    reader.ReadRows(in_k, in_n, false);  // the header is not used
  }
  CheckInputFile(in_code_file_name);
  const Integer first_row = same_dimension ? 1 : 2;
  for (Integer r = 1; r <= in_k; ++r)
    for (Integer c = 1; c <= in_n; ++c) work_matrix[first_row + r - 1][first_input_column + c - 1] = reader.Entry(r, c);
  return true;
}

namespace {

// Rows 1..k' of the start matrix with their labels. In the result file no character of the
// start-matrix record may be the record marker, or readers of code records would take row 15
// (label character '?') for a record: there that label is written as '_'.
void WriteMatrixRows(std::ostream& f, bool in_result_file) {
  for (Integer r = 1; r <= out_k; ++r) {
    std::string row;
    for (Integer c = 1; c <= record_columns; ++c) row.push_back(EntryChar(work_matrix[r][c]));
    if (in_result_file)
      for (char& ch : row)
        if (ch == code_marker) ch = '_';
    f << row << '\n';
  }
}

void WriteFirstLevelFile() {
  const std::string name = LevelFileName(1);
  WorkFile& file = run_files[name];
  StreamWriter writer(file.Rewrite());
  std::ostream f(&writer);
  f << code_marker << out_k << ' ' << fixed_rows << ' ' << record_columns << ' ' << code_tag << '\n';
  WriteMatrixRows(f, false);
  CheckWritten(f, name);
  file.Flush();
}

void AppendStartMatrixRecord() {
  StreamWriter writer(run_result_file.Stream());
  std::ostream f(&writer);
  f << '\n' << "Start matrix" << '\n' << fixed_rows << ' ' << record_columns << ' ' << code_tag << '\n';
  WriteMatrixRows(f, true);
  CheckWritten(f, RunResultName());
  run_result_file.Flush();
}

void WriteProgressLine(Integer count, Integer t) {
  std::ostringstream s;
  s << '\n' << count << "- " << t << "   " << codes_found << "-s ";
  for (Integer j = 1; j <= level; ++j) s << ' ' << level_count[j] << ' ';
  WriteConsole(s.str());
}

// One run over the input codes. False when the input file has gone (the program ends).
bool RunInputCodes(Integer count) {
  ClearStore(last_store_file, last_store, kLastStoreName);
  ClearStore(inner_store_file, inner_store, kInnerStoreName);
  run_result_file.Open(RunResultName());
  for (Integer t = 1; t <= count; ++t) {
    for (Integer w = 1; w <= kAliveWeights; ++w)
      for (Integer i = 1; i <= kAliveRows; ++i) alive_table[w][i] = 1;
    for (Integer j = 1; j <= out_k; ++j)
      for (const char* extension : kOldMatrixExtensions) DeleteFileIfExists(OldMatrixFileName(out_n, j, extension));
    fixed_rows = 1;
    record_columns = out_n + 1;
    if (extension_mode == 3) {
      ClearStartMatrix();
      if (!same_dimension)
        for (Integer c = 1; c <= out_n - in_n; ++c) work_matrix[1][c] = 1;
      bool file_missing = false;
      if (!ReadInputCode(t, file_missing)) {
        if (file_missing) StopRunWithoutInput(in_code_file_name);
        break;  // fewer records than counted: the run ends with the codes read
      }
      code_tag = Dec(t);
    } else {
      // The level steps overwrite the work matrix: every input code starts afresh.
      BuildStartMatrix();
      // The tag "E" (assigned as a literal, the compiler's restrict check takes it for an
      // overlapping copy).
      code_tag.assign(1, 'E');
    }
    ClearStore(inner_store_file, inner_store, kInnerStoreName);
    level = 1;
    level_count[1] = 1;
    if (same_dimension)
      for (Integer c = 1; c <= ones_in_first_row; ++c) work_matrix[1][c] = 1;
    // The working files of the input code before: those the run made are forgotten, anything
    // else of their names deleted (the partial solutions, by a look through the directory,
    // only before the first code: later ones the run has made itself or none).
    for (Integer j = 1; j <= out_k; ++j) ForgetOrDelete(AliveFileName(j));
    if (t == 1)
      DeleteSolutionFiles();
    else
      run_files.ForgetIf([](const std::string& name) { return name.ends_with(".PAP") || name.ends_with(".PAH"); });
    for (const char* name : {"b", "b.pap", kCandidateFileName, "bb.pap"}) ForgetOrDelete(name);
    WriteFirstLevelFile();
    AppendStartMatrixRecord();
    ForgetOrDelete(AliveFileName(1));
    if (fixed_rows == out_k) {
      // k' = 1: the start matrix is the code; the last level's filter takes it at once.
      WriteProgressLine(count, t);
      PassCompleteStartCode();
      ClassifyLengthLevel();
      level = 0;
    }
    while (level != 0) {
      if (level_count[level] == 0) {
        --level;
      } else {
        WriteProgressLine(count, t);
        ExtendLengthLevel();
        ClassifyLengthLevel();
      }
    }
  }
  ClassifyPreviousResultsLeft();
  WriteConsole("\nFINISH\n");
  run_result_file.Close();
  TallyEnumerators(RunResultName());
  EndRunResult();
  // The files the run made are given up: the level files and the alive tables it wrote stay,
  // the rest goes.
  run_files.ReleaseAll(false);
  DeleteSolutionFiles();
  DeleteCandidateFiles();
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
    DeleteWorkFilesOfFailedRun(weight_count, out_k, lib.work_extension, run_files);
    throw;
  }
}

}  // namespace

void InitExtl() {}

void DoneExtl() {
  enumerator_tally = st_string_type{};
  CloseStoreFile(last_store_file);
  CloseStoreFile(inner_store_file);
}

void LengthExtensionMain() {
  SetFieldTables(build.q);
  SetDefaults();
  Integer count = 1;
  for (;;) {
    for (Integer d = 1; d <= out_k; ++d) max_multiplicity[d] = out_n;
    codes_found = 0;
    in_code_file_name = Dec(in_n) + "_" + Dec(in_k) + "_" + Dec(in_d) + "." + Dec(build.q);
    LengthExtensionMenu(count);
    if (!RunExtension(count)) return;
  }
}

}  // namespace morvane
