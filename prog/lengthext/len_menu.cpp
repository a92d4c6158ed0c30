/*
 * Runs the length program's console menu and its dialogs, which fill shared globals: input and
 * output parameters, the weight list, column multiplicities, switches and the file names.
 * `LengthExtensionMenu` recomputes the extension mode and the output file name on every pass, then
 * acts on the choice; only Start, or the binary even-weights start, leaves the loop. `LeaveMenu`
 * then checks the result name, may delete the previous results, or carries them to the temporary
 * file, and writes the run header into the run's result file. Binary builds show three extra
 * entries, so the Help, About and Exit numbers shift.
 */
#include "lengthext/len_menu.hpp"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "build_config.hpp"
#include "common/code_records.hpp"
#include "common/console_helpers.hpp"
#include "common/run_result.hpp"
#include "common/work_files.hpp"
#include "field/file_access.hpp"
#include "lengthext/extl.hpp"

namespace morvane {

namespace {

// Binary builds insert entries 11 to 13 (even weights, even-weight restrictions,
// self-complementary), which moves Help, About and Exit up by three.
constexpr Integer kHelpEntry = build.q == 2 ? 14 : 11;
constexpr Integer kAboutEntry = build.q == 2 ? 15 : 12;
constexpr Integer kExitEntry = build.q == 2 ? 16 : 13;

std::string CodeFileName(Integer n, Integer k, Integer d) {
  // For example, n = 10, k = 3, d = 4 over GF(2) gives "10_3_4.2".
  return Dec(n) + "_" + Dec(k) + "_" + Dec(d) + "." + Dec(build.q);
}

std::string Mark(bool set) { return set ? " * " : "   "; }
std::string Switch(Integer on) { return on == 1 ? " y " : " n "; }

void ShowMenu(Integer count) {
  std::ostringstream s;
  s << '\n'
    << "      Morvane  ver 0.1  {Length}   " << '\n'
    << '\n'
    << "Linear [n,k,d] Codes over GF(" << build.q << ");  n<" << build.nmax << "  k<" << build.kmax << '\n'
    << "-------" << '\n'
    << "Extension:" << '\n'
    << '(' << count << ")  [" << in_n << ',' << in_k << ',' << in_d << "] to [" << out_n << ',' << out_k
    << ',' << out_d << ']' << '\n'
    << "   1. Start" << '\n'
    << Mark(weights_mark) << "2. Restrictions on weights" << '\n'
    << Mark(multiplicity_mark) << "3. Column multiplicity  restrictions" << '\n'
    << "   4. Change inp --> outp" << '\n'
    << ' ' << dual_distance << ' ' << "5. Dual distance" << '\n'
    << (output_form_mark ? " o " : " c ")
    << "6. Form of the output matrices (c-convenient for extension, o-ordinary)" << '\n'
    << Switch(self_orthogonal) << "7. Self orthogonal " << '\n'
    << "   8. Number of ones to add in the first row " << "(Now :" << Integer{ones_in_first_row} << ')' << '\n'
    << "   9. Show input " << '\n'
    << "   10. Show output " << '\n';
  if constexpr (build.q == 2) {
    s << "   11. Start with all even weights: " << out_d << "  to " << out_n << '\n'
      << Mark(even_weights_mark) << "12. Restrictions on even weights" << '\n'
      << Switch(self_complementary) << "13. Self-complementary" << '\n'
      << "   14. Help" << '\n'
      << "   15. About Morvane" << '\n'
      << "   16. Exit" << '\n';
  } else {
    s << "   11. Help" << '\n'
      << "   12. About Morvane" << '\n'
      << "   13. Exit" << '\n';
  }
  s << '\n' << " Choose:";
  WriteConsole(s.str());
}

// Reads three integers (blanks and line ends may separate them) and drops the rest of the
// last line; false when a token does not parse (the caller shows its prompt again).
bool ReadThreeIntegers(Integer& a, Integer& b, Integer& c) {
  Integer values[3];
  int got = 0;
  // Lines are read until three tokens arrive; tokens after the third on the last line are ignored.
  while (got < 3) {
    const std::string line = ReadInputLine("console input of the parameters");
    std::istringstream tokens(line);
    std::string token;
    while (got < 3 && tokens >> token) {
      if (!ParseIntegerToken(token, values[got])) return false;
      ++got;
    }
  }
  a = values[0];
  b = values[1];
  c = values[2];
  return true;
}

// Number of '?' characters of a file.
Integer CountRecordMarkers(const std::string& name) {
  NoteInputFile(name);
  std::ifstream f(name, std::ios::binary);
  if (!f) RunTimeError(kFileNotFound, "File not found", name);
  Integer count = 0;
  // Every '?' byte in the file counts, whatever its place in a record.
  for (int ch = f.get(); ch != EOF; ch = f.get())
    if (ch == code_marker) count = CheckedAdd(count, 1);
  if (f.bad()) RunTimeError(kReadBeyondEnd, "Disk read error", name);
  return count;
}

void CheckWritten(const std::ostream& f, const std::string& name) {
  if (!f) RunTimeError(kDiskWriteError, "Disk write error", name);
}

// The code records of the previous result file, carried to the temporary file: a header
// '?' k ' ' k ' ' n + 1 and k rows of n entries without a label.
void CarryPreviousResults(std::ifstream& old_results) {
  RemoveBeforeCreate(kTempFileName);
  std::ofstream temp(kTempFileName, std::ios::binary | std::ios::trunc);
  if (!temp) RunTimeError(kFileAccessDenied, "File access denied", kTempFileName);
  CodeRecordReader reader(old_results, out_code_file_name, code_marker);
  while (reader.NextRecord()) {
    Integer k = 0, n = 0;
    // `HeaderNumbers` gives k and n from the record header; n is checked against n', not n' + 1.
    if (!reader.HeaderNumbers(k, n))
      RunTimeError(kInvalidNumericFormat, "Invalid numeric format", RecordPlace(out_code_file_name, reader.record()) + ": header");
    // A code of another length or dimension is no result of this run's kind: carried, it
    // would sit among the run's codes and be counted with them.
    if (k != out_k || n != out_n) RefuseForeignRecord(out_code_file_name, reader.record(), k, n, out_k, out_n);
    // Carried, a record is counted with the run's codes: it must be one, k rows of exactly n
    // entries, of rank k and with no word lighter than the d of the result's name.
    reader.ReadRows(k, n, true);
    RefuseUnlessCodeOfRun(reader, k, n, out_d);
    // The header repeats k as the row count, so the carried codes look complete. The n + 1 columns
    // count a label that the rows do not carry.
    temp << code_marker << k << ' ' << k << ' ' << n + 1 << '\n';
    for (Integer r = 1; r <= k; ++r) {
      std::string row;
      for (Integer c = 1; c <= n; ++c) row += EntryChar(reader.Entry(r, c));
      temp << row << '\n';
    }
  }
  CheckWritten(temp, kTempFileName);
}

// Delete question, previous results and run header; then the run can start.
void LeaveMenu(Integer count) {
  // Before the result name is claimed: a claim may delete a stale ".new", which may lead to
  // the input.
  if (extension_mode == 3) CheckResultIsNotInput(out_code_file_name, in_code_file_name);
  CheckRunResultName(out_code_file_name);
  WriteConsole("If you want to delete last calculation for [" + Dec(out_n) + "," + Dec(out_k) + "," +
               Dec(out_d) + "] press \"y\"\n");
  char answer = AskYesNo();
  bool erase = false;
  if (answer == 'y' || answer == 'Y') {
    WriteConsole("Are you sure? press \"y/n\"\n");
    answer = AskYesNo();
    erase = answer == 'y' || answer == 'Y';
  }
  // The previous results are kept only by a run that does not delete them and finds a result
  // file. Its existence is tested without opening it; a result file that cannot be read stops
  // the program here, before anything is changed.
  const bool keep = !erase && FileExists(out_code_file_name);
  CheckRunWorkFiles(keep);
  try {
    if (!keep) {
      temp_merged = true;
    } else {
      CheckResultFileToKeep(out_code_file_name);
      std::ifstream old_results(out_code_file_name, std::ios::binary);
      if (!old_results) RunTimeError(kFileAccessDenied, "File access denied", out_code_file_name);
      temp_merged = false;
      CarryPreviousResults(old_results);
    }
    BeginRunResult(out_code_file_name, keep);
    // Truncation is done only after `BeginRunResult`, so previous results are already carried to
    // the temporary file when kept.
    std::ofstream result(RunResultName(), std::ios::binary | std::ios::trunc);
    if (!result) RunTimeError(kFileAccessDenied, "File access denied", RunResultName());
    WriteRunHeader(result, count);
    result.close();
    CheckWritten(result, RunResultName());
  } catch (...) {
    // The run ends before its search: the result file keeps the previous results, and the
    // temporary file they were carried to goes.
    FailRunResult();
    if (keep) DeleteOwnFile(kTempFileName);
    throw;
  }
}

void SetEvenWeights() {
  weight_count = 0;
  // For example, d' = 3 and n' = 8 give the list 4, 6, 8.
  for (Integer w = out_d; w <= out_n; ++w)
    if (w % 2 == 0) weight_list[++weight_count] = w;
}

}  // namespace

void ComputeExtensionMode() {
  extension_mode = 3;
  // Modes 1 and 2 need no input file: an input with k = n and d = 1, kept at the same k (1) or
  // given one more row (2). Everything else is mode 3.
  if (in_k == in_n && in_d == 1) {
    if (out_k == in_k) extension_mode = 1;
    if (out_k == in_k + 1) extension_mode = 2;
  }
  // The input columns are the last n columns. For example, n' = 12 and n = 9 make column 4 the
  // first of them.
  first_input_column = out_n - in_n + 1;
}

void LengthWeightsDialog(Integer mode, std::ostream& result) {
  // Mode 3 writes the current list to the result; mode 1 asks for it; any other mode does nothing.
  if (mode == 3) {
    result << '\n' << "Weights:" << '\n';
    for (Integer i = 1; i <= weight_count; ++i) result << weight_list[i] << ' ';
    CheckWritten(result, out_code_file_name);
    return;
  }
  if (mode != 1) return;
  WriteConsole("Divisible by:{ 1 or 2 or ...} ");
  Integer m = 0;
  // Only divisors from 1 to n' - 1 are taken, so the modulo below never divides by zero.
  do ReadIntLine(m);
  while (!(m > 0 && m < out_n));
  // The list is rebuilt from scratch, so an answer of "n" for every weight leaves it empty.
  weight_count = 0;
  WriteConsole("Press \"y\" if the following weights are possible for the output codes:\n");
  for (Integer w = out_d; w <= out_n; ++w) {
    if (w % m != 0) continue;
    WriteConsole(Dec(w));
    const char answer = AskYesNo();
    WriteConsole(std::string(" -") + answer + "\n");
    if (answer == 'y' || answer == 'Y') weight_list[++weight_count] = w;
  }
}

void EvenWeightsDialog() {
  weight_count = 0;
  WriteConsole("Press \"y\" if the following weights are possible for the output codes:\n");
  for (Integer w = out_d; w <= out_n; ++w) {
    if (w % 2 != 0) continue;
    WriteConsole(Dec(w));
    const char answer = AskYesNo();
    WriteConsole(std::string(" -") + answer + "\n");
    if (answer == 'y' || answer == 'Y') weight_list[++weight_count] = w;
  }
}

void LengthColumnMultiplicityDialog(Integer mode, std::ostream& result) {
  if (mode == 3) {
    result << '\n' << "Maximal number for proportional coordinates in the output codes:";
    for (Integer j = 1; j <= out_k; ++j) result << "Till dimension " << j << "--" << max_multiplicity[j] << ';' << '\n';
    CheckWritten(result, out_code_file_name);
    return;
  }
  if (mode != 1) return;
  // All limits start at n', and only the last five dimensions, n' - 4 up to k', are asked.
  // Dimensions up to 1 are skipped, so k' = 3 asks only 2 and 3.
  for (Integer j = 1; j <= out_k; ++j) max_multiplicity[j] = out_n;
  WriteConsole("  Maximal number for proportional coordinates in the output codes:\n");
  for (Integer j = out_k - 4; j <= out_k; ++j) {
    if (j <= 1) continue;
    WriteConsole("Till dimension " + Dec(j) + "--");
    ReadIntLine(max_multiplicity[j]);
  }
}

void FirstRowOnesDialog() {
  for (;;) {
    WriteConsole("\nEnter the number of ones to add in the first row of the generator matrix of the codes: \n");
    const std::string line = ReadInputLine("console input of the number of ones");
    std::istringstream tokens(line);
    std::string token;
    Integer value = 0;
    // A blank line or a non-integer token asks the whole question again.
    if (!(tokens >> token) || !ParseIntegerToken(token, value)) continue;
    // Only 0..n' - n ones fit the added columns; anything else is asked again.
    if (value < 0 || value > out_n - in_n) continue;
    ones_in_first_row = static_cast<Byte>(value);
    return;
  }
}

void LengthParametersDialog(Integer& count) {
  for (;;) {
    WriteConsole("\nInput codes n, k, d: ");
    if (!ReadThreeIntegers(in_n, in_k, in_d)) continue;
    bool refused = false;
    if (in_n < in_k || in_n < in_d) {
      WriteConsole("n<k  or n<d\n");
      refused = true;
    }
    if (in_n > build.nmax - 1 || in_k > build.kmax - 1) {
      WriteConsole("n<" + Dec(build.nmax) + "or wrong k\n");
      refused = true;
    }
    if (!refused && (in_k < 1 || in_d < 1)) {
      WriteConsole("n, k and d have to be positive\n");
      refused = true;
    }
    if (refused) continue;
    in_code_file_name = CodeFileName(in_n, in_k, in_d);
    // A code with k = n and d = 1 is taken as the whole space and needs no file; it counts as one
    // matrix.
    if (in_k == in_n && in_d == 1) {
      count = 1;
      break;
    }
    if (!CanOpenForReading(in_code_file_name)) {
      WriteConsole(UncountedInputMessage(in_code_file_name, "There is not file with name:"));
      continue;
    }
    count = CountRecordMarkers(in_code_file_name);
    break;
  }
  for (;;) {
    WriteConsole("\nOutput codes n, k, d: ");
    if (!ReadThreeIntegers(out_n, out_k, out_d)) continue;
    bool refused = false;
    if (out_n < out_k || out_n < out_d) {
      WriteConsole("n<k  or n<d\n");
      refused = true;
    }
    // k' is limited to k or k + 1, because the extension adds at most one row.
    if (out_n > build.nmax - 1 || out_k > build.kmax - 1 || out_k > in_k + 1 || out_k < in_k) {
      WriteConsole("n<" + Dec(build.nmax) + "or wrong k\n");
      refused = true;
    }
    if (refused) continue;
    // The added columns must exist, and with k' = k the ones added to row 1 (d' - d) must
    // fit them.
    if (out_d < 1) {
      WriteConsole("n, k and d have to be positive\n");
      continue;
    }
    if (out_n <= in_n) {
      WriteConsole("The output codes have to be longer: n>" + Dec(in_n) + "\n");
      continue;
    }
    if (out_k == in_k && (out_d < in_d || out_d - in_d > out_n - in_n)) {
      WriteConsole("With the same k, d has to lie in " + Dec(in_d) + ".." + Dec(in_d + out_n - in_n) + "\n");
      continue;
    }
    break;
  }
  same_dimension = out_k == in_k;
  // The default ones for row 1 are d' - d when k' = k, and n' - n otherwise.
  ones_in_first_row = static_cast<Byte>(same_dimension ? out_d - in_d : out_n - in_n);
  weight_count = 0;
  // A change of parameters resets the weights to all values from d' to n' and every multiplicity
  // limit to n', and clears both marks.
  for (Integer w = out_d; w <= out_n; ++w) weight_list[++weight_count] = w;
  weights_mark = false;
  for (Integer j = 1; j <= out_k; ++j) max_multiplicity[j] = out_n;
  multiplicity_mark = false;
}

void WriteRunHeader(std::ostream& result, Integer count) {
  result << '\n'
         << "Extension:" << '\n'
         << '[' << in_n << ',' << in_k << ',' << in_d << "] to [" << out_n << ',' << out_k << ',' << out_d << ']'
         << '\n'
         << "Number of the matrices for extension:" << count << '\n'
         << (self_orthogonal == 1 ? "{self-orthogonal  yes}" : "{self-orthogonal  no}") << '\n';
  if (build.q == 2 && self_complementary == 1) result << "{Self-complementary}:" << 1 << '\n';
  // The count of ones is recorded only in mode 1.
  if (extension_mode == 1)
    result << "Number of ones  to add in the first row in the generator matrix of the codes: "
           << Integer{ones_in_first_row} << '\n';
  LengthWeightsDialog(3, result);
  LengthColumnMultiplicityDialog(3, result);
  DualDistanceDialog(3, dual_distance, result);
  result << '\n' << std::string(24, '=') << '\n';
  CheckWritten(result, out_code_file_name);
}

void LengthExtensionMenu(Integer& count) {
  for (;;) {
    ComputeExtensionMode();
    ShowMenu(count);
    Integer choice = 0;
    ReadIntLine(choice);
    if (choice == kExitEntry) StopProcess(0);
    // The output name follows the current parameters at each pass, so Show output and the result
    // name match the last parameter dialog.
    out_code_file_name = CodeFileName(out_n, out_k, out_d);
    bool start = false;
    switch (choice) {
      case 1:
        start = true;
        break;
      case 2:
        LengthWeightsDialog(1, std::cout);
        weights_mark = true;
        break;
      case 3:
        LengthColumnMultiplicityDialog(1, std::cout);
        multiplicity_mark = true;
        break;
      case 4:
        LengthParametersDialog(count);
        break;
      case 5:
        DualDistanceDialog(1, dual_distance);
        break;
      case 6:
        output_form_mark = !output_form_mark;
        break;
      case 7:
        self_orthogonal = 1 - self_orthogonal;
        break;
      case 8:
        FirstRowOnesDialog();
        break;
      case 9:
        ShowTextFile(in_code_file_name);
        break;
      case 10:
        ShowTextFile(out_code_file_name);
        break;
      default:
        if (choice == kHelpEntry) {
          ShowHelp(build.q);
        } else if (choice == kAboutEntry) {
          AboutScreen();
        } else if constexpr (build.q == 2) {
          // Entry 11 fills the even-weight list and starts the run at once, without the
          // restriction dialog.
          if (choice == 11) {
            SetEvenWeights();
            start = true;
          } else if (choice == 12) {
            EvenWeightsDialog();
            even_weights_mark = true;
          } else if (choice == 13) {
            self_complementary = 1 - self_complementary;
          }
        }
        break;
    }
    if (start) break;
  }
  ComputeExtensionMode();
  LeaveMenu(count);
}

}  // namespace morvane
