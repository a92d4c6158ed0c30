// Console input, text files and tallies shared by the three programs: line-wise reading of
// characters and integers, the y/n question, file display, deletion and copying, the tally of
// distinct result lines with its summary block, and the About, Help and dual-distance dialogs.
// Every console read ends the program with the run-time error report (status 1) at the end of
// standard input, so no prompt can loop on a closed input.
#pragma once

#include <cstdio>
#include <iosfwd>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "field/file_access.hpp"
#include "field/runtime.hpp"
#include "lib_config.hpp"

namespace morvane {

// Tally of distinct strings in order of first occurrence. names[i] and counts[i] for
// i = 1..n; element 0 is never used. Emptied by setting n to 0 (the next addition also
// resets total and the lookup index).
struct st_string_type {
  std::vector<std::string> names;
  std::vector<Integer> counts;
  Integer n = 0;
  Integer total = 0;
  std::unordered_map<std::string, Integer> index;  // names[i] -> i, for i = 1..n
};

// Parses a whole token as a signed 32-bit integer: optional '+' or '-', then decimal digits,
// or hexadecimal digits after "$", "x", "X", "0x" or "0X". False when it does not parse or fit.
bool ParseIntegerToken(std::string_view token, Integer& value);

// One character from standard input, then the rest of that line dropped. For an empty line
// the result is '\n' and the following line is dropped as well.
char ReadCharLine();
// One integer: the first token of the next line that holds one; a line whose first token does
// not parse is dropped and the next one read, silently. The rest of the line is dropped.
void ReadIntLine(Integer& x);
// ReadCharLine until the answer is 'y', 'Y', 'n' or 'N'.
char AskYesNo();

// The message of a parameter dialog for an input file it cannot count: missing_text and the
// name when no such file exists, else that the file cannot be read. No line end.
std::string UncountedInputMessage(const std::string& name, std::string_view missing_text);
// Shows up to 3000 lines of a text file, then waits for Enter; a missing file gets
// "File <name> not found" and a wait (so does a directory); a FIFO, a socket or a device is
// refused by RefuseUnreadableFile.
void ShowTextFile(const std::string& name);
// A damaged record of a file that a run reads: the report "Error in input file" at the file,
// the record's ordinal, its row and column and the character that is no digit 0..q-1.
[[noreturn]] void RefuseRecordEntry(const std::string& file_name, Integer record, Integer row, Integer column,
                                    char entry, Integer q);
// A record of the previous results whose code has another dimension or length than the codes
// of the run: the report "Error in input file" at the file, the record's ordinal and both
// shapes. Raised while the previous results are carried to the temporary file, before the
// result file changes.
[[noreturn]] void RefuseForeignRecord(const std::string& file_name, Integer record, Integer k, Integer n,
                                      Integer run_k, Integer run_n);
// "<file>, record <ordinal>": the place of a record in the report of a damaged one.
std::string RecordPlace(const std::string& file_name, Integer record);

// Copies a text file byte for byte into a destination made anew.
void CopyTextFile(const std::string& source, const std::string& destination);


// Counts one occurrence of s (byte-exact comparison).
void AddToStringTally(st_string_type& tally, const std::string& s);
// Empties the tally and counts the result line of every code record of a text file: at
// each '?' an integer k, the rest of that line, k row lines, then the next line whole.
// A missing file or a header integer that does not parse raises the run-time error report.
void TallyRecordResultLines(const std::string& file_name, st_string_type& tally);
// The summary block: an empty line, heading n "   ALL CODES: " total, an empty line, then
// one line per entry: its number right-aligned in 5 characters, a blank, the count, a blank,
// the string.
std::string TallyBlockText(const st_string_type& tally, std::string_view heading);
// Appends the block to the named file, then writes it alone to the summary file.
void WriteTallyBlocks(const std::string& file_name, const st_string_type& tally,
                      std::string_view file_heading, const std::string& summary_name);

// The summary file of the program: "ADD_INF." and the work-file extension.
std::string SummaryFileName();

#if !MORVANE_PROGRAM_TOOLS
// The extension programs' tally of distinct "AUT: " lines.
extern st_string_type enumerator_tally;
// Tallies the code records of a result file into enumerator_tally, appends the block with
// "DIFFERENT ENUMERATORS :" to it and writes the block with "DIFFERENT STRUCTURES :" to the
// summary file.
void TallyEnumerators(const std::string& result_name);

// Mode 1: asks the required dual distance into dual_distance. Mode 3: writes it into the run
// header of the result file (an empty line, the text line, then the value without a line end).
void DualDistanceDialog(Integer mode, Integer& dual_distance, std::FILE* result);
void DualDistanceDialog(Integer mode, Integer& dual_distance, std::ostream& result);
void DualDistanceDialog(Integer mode, Integer& dual_distance);  // mode 1 only

// The help file of the build over GF(q): "table" q "." and the work-file extension.
std::string HelpFileName(Integer q);
void ShowHelp(Integer q);
#endif

// A notice about the program, then a wait for Enter.
void AboutScreen();

}  // namespace morvane
