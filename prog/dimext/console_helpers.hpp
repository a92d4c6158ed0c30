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

// The three programs share work files in their current directory, so one run at a time may
// work there. Every run holds an advisory lock on kDirectoryLockName for the life of its
// process; the system releases it when the process ends, however it ends, and the file stays.
// Takes the lock of the current directory. While another run holds it, this one says so on
// the console and ends with the run-time error report (status 1) before touching anything;
// so it does when the lock file is a symbolic link or not a regular file, which is never
// followed or opened.
void LockWorkDirectory();

// Deletes the file when it is a regular file (or a link to one, which goes) that may be read
// and written; otherwise leaves it alone. Nothing is opened.
void DeleteFileIfExists(const std::string& name);
// Copies a text file byte for byte into a destination made anew.
void CopyTextFile(const std::string& source, const std::string& destination);

// Work files. A file made anew is deleted first and then created, never truncated in place:
// on a disk file system truncating a file that holds data makes the next close write it out,
// and a run that remakes its work files thousands of times would wait on the disk.
// True when something of that name exists; nothing is opened.
bool FileExists(const std::string& name);
// Deletes a file of that name, if any, so that the name can be created anew; a name that may
// not be replaced (CheckFileToWrite) is refused with the run-time error report instead.
void RemoveBeforeCreate(const std::string& name);
// Creates the file anew for writing (binary); nullptr when it cannot be created.
std::FILE* CreateFileAnew(const std::string& name);
// Creates for writing (binary) a file that the caller knows not to exist: exclusively, so the
// name is neither tested nor deleted first. When something of that name is there after all, it
// is deleted and the file created anew. nullptr when it cannot be created.
std::FILE* CreateAbsentFile(const std::string& name);
// Deletes a file that the run made itself; a name already gone is no error, and anything
// there that the run cannot have made (not a regular file) is left alone.
void DeleteOwnFile(const std::string& name);
// Deletes every partial-solution file w "sol" r "_" label ".PAP" and ".PAH" with w in
// 1..weights and r, label in 1..rows, in passes over the current directory. It needs no
// memory from the heap, so that a run that has used all it may have still cleans up.
void DeletePartialSolutionFiles(Integer weights, Integer rows);
// True for w "sol" r "_" label followed by extension, with w in 1..weights, r in
// least_rows..rows and label in 1..rows (numbers without leading zeros).
bool IsPartialSolutionFileName(std::string_view name, std::string_view extension, Integer weights, Integer least_rows,
                               Integer rows);
// True for j followed by suffix, with j in first..last (without leading zeros): the level file
// j "b", the alive table j "bulf".
bool IsNumberedFileName(std::string_view name, std::string_view suffix, Integer first, Integer last);

// The file a run of an extension program writes its results to. A run that keeps the
// previous results writes a new file, the result name followed by ".new", and renames it over
// the result file at its end: until then the result file holds the previous results, whatever
// happens to the run. A run that starts afresh writes the result file itself. A result name
// that is a symbolic link to a regular file stands for that file: it is written or replaced,
// and the link stays.
// One run at a time writes the results of one file, even where result names in several
// directories lead to it: every run makes the new file beside that file exclusively and locks
// it for the run (a fresh run then locks the result file it makes instead). A run that finds
// either held by another run says so on the console and ends with the run-time error report
// (status 1) before anything is changed; a new file that no run holds was left by an
// unfinished run and is deleted.
// Before anything of a run is written: the result name, and the new file beside the file it
// leads to, must pass CheckFileToWrite; otherwise the run-time error report ends the program.
// Then the run claims the result file as above; a claim that holds no codes of the run goes
// when the program ends.
void CheckRunResultName(const std::string& result_name);
// BeginRunResult makes the file the run will write anew, empty (and, for a fresh start, gives
// up the new file); the caller writes it. It claims the result file when CheckRunResultName
// has not.
void BeginRunResult(const std::string& result_name, bool keep_previous);
const std::string& RunResultName();
// Before a run keeps the previous results of the named file: a directory, or a file the user
// may not read or write, is refused with the run-time error report ("File access denied")
// before anything is changed.
void CheckResultFileToKeep(const std::string& result_name);
// End of a run: the new file, given the permission bits of the result file, replaces it, if it
// still is the file this run made; otherwise the result file stays and the run-time error
// report ends the program. The claim of the run ends.
void EndRunResult();
// A run that keeps the previous results and is refused for them: its new file goes, the
// result file keeps them.
void AbandonRunResult();
// The input file has gone while a run was due to read it: says so on the console and ends
// the program with the run-time error report (status 1). A run that keeps the previous
// results leaves them in the result file.
[[noreturn]] void StopRunWithoutInput(const std::string& input_name);
// The input file of a run: NoteInputFile, called when its code records are counted, notes
// its device, inode, size, modification time and change time. CheckInputFile, called after
// every read of a run, stops the run as StopRunWithoutInput does when the file has gone, and
// with the message that it has changed when it is no longer the file that was counted (cut
// short, replaced or rewritten): the count and the codes read would not belong together. A
// file that was not counted is noted at its first check.
void NoteInputFile(const std::string& input_name);
void CheckInputFile(const std::string& input_name);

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
