/*
 * Draws the isomorphism and automorphism submenu and runs its entries. Entries 1 and 2 are the
 * timed code and binary-matrix classifications, each checked afterwards for unclassified records.
 * The other entries open console dialogs or toggle flags in shared settings: local and global
 * invariant complexities per step, orbit shape, general complexity, fixed coordinates and three
 * yes/no options. Each dialog redraws the current state and repeats until the user answers y.
 * Numbers come from ReadNumberStrict, so a non-numeric answer ends the process rather than
 * reprompting.
 */
#include "tools/isomorphism_menu.hpp"

#include <fstream>
#include <string>
#include <string_view>

#include "canon/classify.hpp"
#include "canon/v111_hp.hpp"
#include "tools/main_d.hpp"

namespace morvane {

namespace {

// Made at its first use: a string of this length made before the program block would take
// memory from the heap where a failure to get it cannot be reported.
const std::string& Rule() {
  // Holds 33 '=' characters, used as the rule above every dialog heading.
  static const std::string rule(33, '=');
  return rule;
}

// One integer read without retry: blank lines are passed over, and an answer that is not a
// number ends the process with the run-time error report (invalid numeric format).
Integer ReadNumberStrict(const char* where) {
  // Only blank lines loop. Any other line either returns a number or ends the process.
  for (;;) {
    const std::string line = ReadInputLine(where);
    // The token is the first run of characters other than space, tab and CR; the rest of the line
    // is ignored. For example, "  12 x" yields "12".
    const std::size_t begin = line.find_first_not_of(" \t\r");
    if (begin == std::string::npos) continue;
    const std::size_t end = line.find_first_of(" \t\r", begin);
    const std::string_view token =
        std::string_view(line).substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    Integer value = 0;
    if (!ParseIntegerToken(token, value)) RunTimeError(kInvalidNumericFormat, "Invalid numeric format", where);
    return value;
  }
}

bool AgreeAnswer() {
  WriteConsole("Are you agree y/n :\n");
  // Any answer other than y or Y counts as no, and the calling dialog starts over.
  const char answer = ReadCharLine();
  return answer == 'y' || answer == 'Y';
}

// The step dialogs of the local and the global invariant.
struct StepDialog {
  // Points at the settings array whose entries 1..steps the dialog lists and edits.
  Array<Byte, 1, setting_levels>* complexity;
  const char* heading;
  const char* heading_after;
  Integer steps;
  const char* step_prompt;
};

// Builds one line listing every step, for example " In step 1:3; In step 2:5;" with separator ":"
// for two steps. The list after a change uses ": ".
std::string StepList(const StepDialog& d, const char* separator) {
  std::string line;
  for (Integer s = 1; s <= d.steps; ++s)
    line += " In step " + std::to_string(s) + separator + std::to_string((*d.complexity)[s]) + ";";
  return line + "\n";
}

void RunStepDialog(const StepDialog& d) {
  for (;;) {
    WriteConsole("\n" + Rule() + "\n" + d.heading + "\n\n");
    WriteConsole(StepList(d, ":"));
    Integer step = 0;
    // Repeats until the step lies in 1..steps, so the local dialog accepts 1 to 10 and the global
    // dialog 1 to 5.
    do {
      WriteConsole(std::string("\n\n") + d.step_prompt);
      step = ReadNumberStrict("invariant step");
    } while (step < 1 || step > d.steps);
    Integer value = 0;
    do {
      WriteConsole("\n\nEnter the new complexity  0< and <6 : ");
      value = ReadNumberStrict("invariant complexity");
    } while (value < 1 || value > 5);
    (*d.complexity)[step] = static_cast<Byte>(value);
    WriteConsole(std::string("\n") + d.heading_after + "\n\n");
    WriteConsole(StepList(d, ": "));
    if (AgreeAnswer()) return;
  }
}

void LocalInvariantDialog() {
  // Edits 10 steps of the local complexity array.
  RunStepDialog(StepDialog{&local_invariant_complexity, "Now the local invariant has complexity: ",
                           "Now the local invariant  has complexity: ", 10,
                           "Enter the step in which you will use the invariant  0< and <10 : "});
}

void GlobalInvariantDialog() {
  // Edits 5 steps of the global complexity array.
  RunStepDialog(StepDialog{&global_invariant_complexity, "Now the global invariant  has complexity: ",
                           "Now the global invariant  has complexity: ", 5,
                           "Enter the step in which you will use the invariant  0< and <5 : "});
}

// The orbit shape. A length below 1, a negative number of orbits, or blocks wider than the
// widest structure the search takes are refused, and the settings stay as they were.
void OrbitDialog() {
  for (;;) {
    WriteConsole("\n" + Rule() + "\nNow  situation is: \n\n the length of the orbits is " +
                 std::to_string(orbit_length) + " the numbet of the orbits " + std::to_string(orbit_count) +
                 ";\n\n\n\n");
    Integer length = 0, count = 0;
    WriteConsole("Enter the length of the orbits   < : ");
    ReadIntLine(length);
    WriteConsole("\n\nEnter the number of orbits < : ");
    ReadIntLine(count);
    // The product is taken in long long, so a large length times count cannot wrap before the
    // comparison. Length 3 with count 5 covers 15 columns.
    const long long covered = static_cast<long long>(length) * count;
    if (length < 1 || length > lib_nmax || count < 0 || covered > lib_nmax) {
      WriteConsole("\nThe length of the orbits must be 1 or more, the number of orbits 0 or more, and their "
                   "product at most " + std::to_string(lib_nmax) + "\n");
      continue;
    }
    // Assigned only after every check passes, so a refused entry leaves both settings unchanged.
    orbit_length = length;
    orbit_count = count;
    WriteConsole("Now  situation is: \n\n the length of orbits is " + std::to_string(orbit_length) +
                 " number of orbits " + std::to_string(orbit_count) + "\n");
    if (AgreeAnswer()) return;
  }
}

// Reads m coordinates into entries of class class_of (or 10 + entry number when class_of
// is 0). Refuses a number of coordinates beyond the list and coordinates beyond the longest
// code or matrix the readers take.
void ReadCoordinates(Integer class_of) {
  fixed_coordinates_rec& F = fixed_coordinates;
  WriteConsole("Enter the number of coordinates:");
  const Integer m = ReadNumberStrict("number of fixed coordinates");
  // Written as a subtraction so that F.count + m cannot overflow. A zero or negative m passes and
  // reads no coordinates.
  if (m > max_fixed_coordinates - F.count) {
    WriteConsole("\nAt most " + std::to_string(max_fixed_coordinates) + " coordinates can be fixed\n");
    return;
  }
  constexpr Integer kLastColumn = lib_nmax - 1;
  for (Integer i = 1; i <= m; ++i) {
    Integer x = 0;
    for (;;) {
      WriteConsole("enter   coordinate " + std::to_string(i) + "  ");
      x = ReadNumberStrict("fixed coordinate");
      if (x >= 1 && x <= kLastColumn) break;
      WriteConsole("\nA coordinate lies in 1.." + std::to_string(kLastColumn) + "\n");
    }
    // Entries are 1-based, so the count is raised before it is used as the index.
    ++F.count;
    // With class_of 0, each coordinate gets its own class of 10 plus its entry number; the third
    // entry gets 13. Otherwise all m coordinates share one class.
    F.class_of[F.count] = class_of == 0 ? F.count + 10 : class_of;
    F.column[F.count] = x;
  }
}

void FixedCoordinatesDialog() {
  fixed_coordinates_rec& F = fixed_coordinates;
  // Each opening of the dialog starts from an empty list.
  F.count = 0;
  for (;;) {
    WriteConsole("\n\n" + Rule() + "\nNow the folowing coordinates are fixed: \n\n" +
                 (F.count == 0 ? std::string("No fixed coordinates") : FixedCoordinateSetsText()) + "\n\n");
    WriteConsole("        1. Enter  coordinates (for stabilaizer of coordinates)\n"
                 "        2. Enter  coordinates (for stabilaizer of a set coordinates)\n"
                 "        3. No fixed coordinates\n"
                 "        4. Now is OK -exit\n"
                 "\n"
                 "        Choos: ");
    const Integer choice = ReadNumberStrict("fixed coordinates choice");
    switch (choice) {
      case 1: ReadCoordinates(0); break;
      // A set gets the class one above the last entry's class, or 10 when the list is empty. After
      // an entry of class 12, the set gets 13.
      case 2: ReadCoordinates(F.count == 0 ? 10 : F.class_of[F.count] + 1); break;
      case 3: F.count = 0; break;
      case 4:
        // Leaving with at least one fixed coordinate switches real automorphisms on. An empty list
        // leaves the flag as it was.
        if (F.count > 0) real_automorphisms = true;
        return;
      default: break;
    }
  }
}

void GeneralInvariantDialog() {
  WriteConsole("\n" + Rule() + "\nNow the general invariant  has complexity: " +
               std::to_string(general_invariant_complexity) + "\n\n\n\n");
  Integer value = 0;
  do {
    WriteConsole("Enter the new complexity  0< and <6 : ");
    value = ReadNumberStrict("general invariant complexity");
  } while (value < 1 || value > 5);
  general_invariant_complexity = value;
  // Overwrites every level of the global complexity array, including the per-step values set by
  // entry 4.
  for (Integer level = 1; level <= setting_levels; ++level)
    global_invariant_complexity[level] = static_cast<Byte>(value);
}

// A star marks entries 3 to 5 once their flags are set in ActIsomorphismMenu.
std::string Mark(Integer i) { return changed_marks[i] ? "   * " : "     "; }
std::string YesNo(bool on) { return on ? " Yes " : " No  "; }

void DrawIsomorphismMenu() {
  WriteSubMenuHead("                Morvane Tools -authomorphism,isomorphism");
  WriteConsole("     1. Codes \n"
               "     2. Binary Matrices \n" +
               Mark(1) + "3. Change the complexity local invariant\n" +
               Mark(2) + "4. Change the complexity global invariant\n" +
               Mark(3) + "5. Automorphisms with f. ord.\n" +
               "   " + std::to_string(general_invariant_complexity) + " 6. General invariant\n" +
               YesNo(type_isomorphism_info) + "7. Type additional information for isomorphisms\n" +
               YesNo(type_generators) + "8. Type generating authomorphisms in the file\n" +
               YesNo(real_automorphisms) + "9. Real_automorphisms\n" +
               " " + std::to_string(fixed_coordinates.count) + "  10. Fixed coordinates\n" +
               FileNameEntry("    11. Change the infilename : \"", in_file_name) +
               FileNameEntry("    12. Change the outfilename : \"", out_file_name) +
               FileNameEntry("    13. Show infile \"", in_file_name) +
               FileNameEntry("    14. Show outfile\"", out_file_name) +
               "    15. Main menu\n");
  WriteMenuPrompt();
}

// After the summary of a classification run: records left unclassified end the process with
// the run-time error report.
void ReportUnclassifiedRecords() {
  const Integer count = UnclassifiedRecords();
  if (count == 0) return;
  // The reason supplies the error code and name of the report.
  const UnclassifiedReason reason = UnclassifiedRecordsReason();
  RunTimeError(reason.code, reason.name,
               std::to_string(count) + (count == 1 ? " record" : " records") + " not classified");
}

void ActIsomorphismMenu(Integer choice) {
  switch (choice) {
    case 1:
      TimedAction<std::ifstream, std::ofstream>(
          [](std::ifstream& in, std::ofstream& out) { ClassifyCodes(in, out); },
          ToolEnd::kTimeLineWaitAndSummary);
      // Runs after TimedAction has returned, so the summary and the wait come before any error
      // report.
      ReportUnclassifiedRecords();
      break;
    case 2:
      TimedAction<std::ifstream, std::ofstream>(
          [](std::ifstream& in, std::ofstream& out) { ClassifyBinaryMatrices(in, out); },
          ToolEnd::kTimeLineWaitAndSummary);
      ReportUnclassifiedRecords();
      break;
    case 3:
      changed_marks[1] = true;
      LocalInvariantDialog();
      break;
    case 4:
      changed_marks[2] = true;
      GlobalInvariantDialog();
      break;
    case 5:
      changed_marks[3] = true;
      OrbitDialog();
      break;
    case 6: GeneralInvariantDialog(); break;
    // Entries 7 to 9 only flip their flag. The menu shows the new state as Yes or No when it is
    // redrawn.
    case 7: type_isomorphism_info = !type_isomorphism_info; break;
    case 8: type_generators = !type_generators; break;
    case 9: real_automorphisms = !real_automorphisms; break;
    case 10: FixedCoordinatesDialog(); break;
    default: break;
  }
}

}  // namespace

void IsomorphismMenu() {
  // The frame numbers are: exit 15, name entries 11 and 12, show entries 13 and 14. All choices 1
  // to 15 save the configuration.
  RunMenu(MenuFrame{15, 11, 12, 13, 14, 15, DrawIsomorphismMenu, ActIsomorphismMenu});
}

}  // namespace morvane
