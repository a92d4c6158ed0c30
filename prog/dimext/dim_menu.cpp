#include "dimext/dim_menu.hpp"

#include <algorithm>
#include <fstream>
#include <vector>

#include "build_config.hpp"
#include "common/code_records.hpp"
#include "common/console_helpers.hpp"
#include "common/run_result.hpp"
#include "common/work_files.hpp"
#include "dimext/dim_files.hpp"
#include "dimext/extl.hpp"
#include "field/file_access.hpp"

namespace morvane {

namespace {

constexpr bool kBinary = build.q == 2;

void Line(const std::string& s) { WriteConsole(s + "\n"); }

// Reads three integers, blanks and line ends between them, the rest of the last line
// dropped; false when a token does not parse.
bool ReadThreeIntegers(Integer& a, Integer& b, Integer& c) {
  std::vector<Integer> values;
  while (values.size() < 3) {
    const std::string line = ReadInputLine("console input of the code parameters");
    std::size_t pos = 0;
    while (values.size() < 3) {
      while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r')) ++pos;
      if (pos >= line.size()) break;
      std::size_t end = pos;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
      Integer v = 0;
      if (!ParseIntegerToken(std::string_view(line).substr(pos, end - pos), v)) return false;
      values.push_back(v);
      pos = end;
    }
  }
  a = values[0];
  b = values[1];
  c = values[2];
  return true;
}

// The temporary file from the code records of the previous result file. Each record is
// '?' k ' ' k ' ' n + 1, then k rows of n digits.
void CarryPreviousResults(std::istream& result) {
  dim_file temp;
  temp.Open(TempFileName(), "wb");
  CodeRecordReader reader(result, out_code_file_name, record_marker);
  while (reader.NextRecord()) {
    Integer k = 0, n = 0;
    if (!reader.HeaderNumbers(k, n))
      RunTimeError(kInvalidNumericFormat, "Invalid numeric format", RecordPlace(out_code_file_name, reader.record()) + ": header");
    // A code of another length or dimension is no result of this run's kind: carried, it
    // would sit among the run's codes and be counted with them.
    if (k != out_k || n != out_n) RefuseForeignRecord(out_code_file_name, reader.record(), k, n, out_k, out_n);
    // Carried, a record is counted with the run's codes: it must be one, k rows of exactly n
    // entries, of rank k and with no word lighter than the d of the result's name.
    reader.ReadRows(k, n, true);
    RefuseUnlessCodeOfRun(reader, k, n, out_d);
    std::string record(1, '?');
    record += Decimal(k);
    record += ' ';
    record += Decimal(k);
    record += ' ';
    record += Decimal(n + 1);
    record += '\n';
    for (Integer r = 1; r <= k; ++r) {
      for (Integer c = 1; c <= n; ++c) record += EntryChar(reader.Entry(r, c));
      record += '\n';
    }
    temp.Write(record);
  }
  temp.Close();
}

// The previous results carried to the temporary file, the result file begun and its header.
void BeginRun(bool keep, Integer count) {
  if (!keep) {
    temp_merged = true;
  } else {
    CheckResultFileToKeep(out_code_file_name);
    std::ifstream result(out_code_file_name, std::ios::binary);
    if (!result) RunTimeError(kFileAccessDenied, "File access denied", out_code_file_name);
    temp_merged = false;
    CarryPreviousResults(result);
  }
  BeginRunResult(out_code_file_name, keep);
  dim_file result;
  // Made anew and empty by BeginRunResult, and held by this run: written in place.
  result.Open(RunResultName(), "ab");
  std::string header = std::string("\nExtension:\n[") + Decimal(in_n) + "," + Decimal(in_k) + "," + Decimal(in_d) + "] to [" +
                       Decimal(out_n) + "," + Decimal(out_k) + "," + Decimal(out_d) + "]\n" +
                       "Number of the matrices for extension:" + Decimal(count) + "\n";
  if (kBinary && self_orthogonal == 1) header += "{self-orthogonal}:1\n";
  DimensionWeightsDialog(3, &header);
  DimensionColumnMultiplicityDialog(3, &header);
  result.Write(header);
  DualDistanceDialog(3, dual_distance, result.f);
  std::string rule = "\n";
  rule.append(44, '=');
  rule += '\n';
  result.Write(rule);
  result.Close();
}

// Leaving the menu: the previous results and the run header.
void LeaveMenu(Integer count) {
  // Before the result name is claimed: a claim may delete a stale ".new", which may lead to
  // the input.
  CheckResultIsNotInput(out_code_file_name, in_code_file_name);
  CheckRunResultName(out_code_file_name);
  Line("If you want to delete last calculation for [" + Decimal(out_n) + "," + Decimal(out_k) + "," +
       Decimal(out_d) + "] press \"y\"");
  char answer = AskYesNo();
  bool remove = false;
  if (answer == 'y' || answer == 'Y') {
    Line("Are you sure? press \"y/n\"");
    answer = AskYesNo();
    remove = answer == 'y' || answer == 'Y';
  }
  // The previous results are kept only by a run that does not delete them and finds a result
  // file. Its existence is tested without opening it; a result file that cannot be read stops
  // the program here, before anything is changed.
  const bool keep = !remove && FileExists(out_code_file_name);
  CheckRunWorkFiles(keep);
  try {
    BeginRun(keep, count);
  } catch (...) {
    // The run ends before its search: the result file keeps the previous results, and the
    // temporary file they were carried to goes.
    FailRunResult();
    if (keep) DeleteOwnFile(TempFileName());
    throw;
  }
}

}  // namespace

bool CountRecordMarkers(const std::string& name, Integer& count) {
  NoteInputFile(name);
  dim_file f;
  if (!CanOpenForReading(name) || !f.TryOpen(name, "rb")) return false;
  char buffer[1 << 16];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, f.f);
    for (std::size_t i = 0; i < got; ++i)
      if (buffer[i] == record_marker) ++count;
    if (got < sizeof buffer) break;
  }
  if (std::ferror(f.f)) RunTimeError(kReadBeyondEnd, "Disk read error", name);
  f.Close();
  return true;
}

void SetDefaultWeights() {
  weight_count = 0;
  for (Integer w = std::max<Integer>(out_d, 1); w <= out_n; ++w) weight_list[++weight_count] = w;
}

void DimensionWeightsDialog(Integer mode, std::string* header) {
  if (mode == 1) {
    weight_count = 0;
    Line("Press \"y\" if the following weights are possible for the output codes:");
    for (Integer w = std::max<Integer>(out_d, 1); w <= out_n; ++w) {
      WriteConsole(Decimal(w));
      const char answer = AskYesNo();
      Line(std::string(" -") + answer);
      if (answer == 'y' || answer == 'Y') weight_list[++weight_count] = w;
    }
  } else if (mode == 3 && header != nullptr) {
    *header += "\nWeights:\n";
    for (Integer i = 1; i <= weight_count; ++i) *header += Decimal(weight_list[i]) + " ";
  }
}

void DimensionColumnMultiplicityDialog(Integer mode, std::string* header) {
  if (mode == 1) {
    for (Integer j = 1; j <= out_k; ++j) max_multiplicity[j] = out_n;
    Line("  Maximal number for proportional coordinates in the output codes is:");
    for (Integer j = out_k - 4; j <= out_k; ++j) {
      if (j <= 1) continue;
      WriteConsole("Till dimension " + Decimal(j) + "--");
      ReadIntLine(max_multiplicity[j]);
    }
  } else if (mode == 3 && header != nullptr) {
    *header += "\nMaximal number for proportional coordinates";
    for (Integer j = 1; j <= out_k; ++j)
      *header += std::string("Till dimension ") + Decimal(j) + "--" + Decimal(max_multiplicity[j]) + ";\n";
  }
}

void DimensionParametersDialog(Integer& count) {
  const std::string range_message = std::string("n<") + Decimal(build.nmax) + "or wrong k";
  for (;;) {
    WriteConsole("\nInput codes n, k, d: ");
    Integer n = 0, k = 0, d = 0;
    if (!ReadThreeIntegers(n, k, d)) continue;
    in_n = n;
    in_k = k;
    in_d = d;
    bool wrong = false;
    if (n < k || n < d) {
      Line("n<k  or n<d");
      wrong = true;
    }
    // k < 1 leaves no code to extend; the output dimension k + 1 must stay below kmax.
    if (n > build.nmax - 1 || k > build.kmax - 2 || k < 1) {
      Line(range_message);
      wrong = true;
    }
    if (wrong) continue;
    if (d < 1) {
      Line("n, k and d have to be positive");
      continue;
    }
    // The output codes are longer, and their length stays below nmax.
    if (n > build.nmax - 2) {
      Line("The input codes have to be shorter: n<" + Decimal(build.nmax - 1));
      continue;
    }
    count = 0;
    in_code_file_name = CodeFileName(in_n, in_k, in_d);
    if (!CountRecordMarkers(in_code_file_name, count)) {
      WriteConsole(UncountedInputMessage(in_code_file_name, "There is no file with name:"));
      continue;
    }
    break;
  }
  for (;;) {
    WriteConsole("\nOutput codes n, k, d: ");
    Integer n = 0, k = 0, d = 0;
    if (!ReadThreeIntegers(n, k, d)) continue;
    out_n = n;
    out_k = k;
    out_d = d;
    bool wrong = false;
    if (n < k || n < d || k != in_k + 1) {
      Line("n<k  or n<d");
      wrong = true;
    }
    if (n > build.nmax - 1 || k > build.kmax - 1 || k > in_k + 1 || k < in_k) {
      Line(range_message);
      wrong = true;
    }
    if (wrong) continue;
    if (d < 1) {
      Line("n, k and d have to be positive");
      continue;
    }
    if (n <= in_n) {
      Line("The output codes have to be longer: n>" + Decimal(in_n));
      continue;
    }
    break;
  }
  SetDefaultWeights();
  weights_mark = false;
  for (Integer j = 1; j <= out_k; ++j) max_multiplicity[j] = out_n;
  multiplicity_mark = false;
}

void DimensionExtensionMenu(Integer& count) {
  const Integer exit_entry = kBinary ? 13 : 10;
  for (;;) {
    extension_mode = (in_k == in_n && in_d == 1 && out_k == in_k + 1) ? 2 : 3;
    first_added_column = in_n - out_k + 2;
    std::string menu = "\n      Morvane  ver 0.1  {Dimension}  \n\n";
    menu += std::string("Linear [n,k,d] Codes over GF(") + Decimal(build.q) + ");  n<" + Decimal(build.nmax) + "  k<" +
            Decimal(build.kmax) + "\n";
    menu += "-------\nExtension:\n";
    menu += std::string("(") + Decimal(count) + ")[" + Decimal(in_n) + "," + Decimal(in_k) + "," + Decimal(in_d) + "] to [" +
            Decimal(out_n) + "," + Decimal(out_k) + "," + Decimal(out_d) + "]\n";
    menu += "   1. Start\n";
    menu += std::string(weights_mark ? " * " : "   ") + "2. Restrictions on weights\n";
    menu += std::string(multiplicity_mark ? " * " : "   ") + "3. Column multiplicity  restrictions\n";
    menu += "   4. Change inp --> outp\n";
    menu += std::string(" ") + Decimal(dual_distance) + " 5. Dual distance\n";
    menu += "   6. Show input \n";
    menu += "   7. Show output \n";
    if (kBinary) {
      menu += std::string(self_orthogonal == 1 ? " y " : " n ") + "8. Self-orthogonal \n";
      menu += std::string("   9. Start with all even weights: ") + Decimal(out_d) + "  to " + Decimal(out_n) + "\n";
      menu += "   10. Restrictions on even weights\n";
      menu += "   11. Help\n";
      menu += "   12. About Morvane\n";
      menu += "   13. Exit\n";
    } else {
      menu += "   8. Help\n";
      menu += "   9. About Morvane\n";
      menu += "   10. Exit\n";
    }
    menu += "\n Choose:";
    WriteConsole(menu);
    Integer choice = 0;
    ReadIntLine(choice);
    if (choice == exit_entry) StopProcess(0);
    out_code_file_name = CodeFileName(out_n, out_k, out_d);
    bool start = false;
    switch (choice) {
      case 1:
        start = true;
        break;
      case 2:
        DimensionWeightsDialog(1);
        weights_mark = true;
        break;
      case 3:
        DimensionColumnMultiplicityDialog(1);
        multiplicity_mark = true;
        break;
      case 4:
        DimensionParametersDialog(count);
        break;
      case 5:
        DualDistanceDialog(1, dual_distance);
        break;
      case 6:
        ShowTextFile(in_code_file_name);
        break;
      case 7:
        ShowTextFile(out_code_file_name);
        break;
      default:
        if (kBinary) {
          if (choice == 8) self_orthogonal = 1 - self_orthogonal;
          // Entry 9 starts with the even weights of d'..n', entry 10 only sets them.
          if (choice == 9 || choice == 10) {
            weight_count = 0;
            for (Integer w = std::max<Integer>(out_d, 1); w <= out_n; ++w)
              if (w % 2 == 0) weight_list[++weight_count] = w;
          }
          if (choice == 9) start = true;
          if (choice == 11) ShowHelp(build.q);
          if (choice == 12) AboutScreen();
        } else {
          if (choice == 8) ShowHelp(build.q);
          if (choice == 9) AboutScreen();
        }
        break;
    }
    if (start) break;
  }
  LeaveMenu(count);
}

}  // namespace morvane
