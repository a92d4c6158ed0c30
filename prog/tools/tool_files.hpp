// The tools program's file handling: the configuration files conf0.TTT/conf1.TTT, the name
// prompts, opening the input and output files for a tool, the walk over the code records of
// the input, the summary block, and the timed and untimed frames every tool runs in.
// Tool drivers may work on C files (std::FILE*) or on file streams; both are served.
#pragma once

#include <cstdio>
#include <fstream>
#include <istream>
#include <string>
#include <string_view>

#include "common/console_helpers.hpp"
#include "field/tables.hpp"
#include "tools/tool_time.hpp"

namespace morvane {

// Clock readings of the timed tools (fractions of a day) and the last elapsed time as text.
extern double start_time, stop_time, elapsed_time;
extern std::string time_text;
// Tally of distinct result lines for the summary block.
extern st_string_type structure_tally;

// The input and output names keep their first 30 characters.
inline constexpr std::size_t kFileNameLength = 30;
std::string CutFileName(std::string_view name);
// True when the two names are equal or name the same existing file.
bool SameFile(const std::string& a, const std::string& b);

// Loads in_file_name and out_file_name from conf1.TTT, else from conf0.TTT with the output
// name derived as the input name + "_" + suffix. A conf1.TTT that is empty, cut short or
// cannot be read counts as absent, and one console line says so. Neither readable: a
// message, a wait for Enter and the end of the process with status 1.
void LoadConfig(char suffix);
// Writes conf1.TTT: the input name, the output name and the code marker, through a new file
// "conf1.TTT.new" renamed over it, so that conf1.TTT is never left half written.
void SaveConfig();
// The name prompts. The output name is never allowed to name the input file, a lock file or
// any other of the programs' own files (ProgramFileOf): such a name is refused with a console
// line, the output name stays as it was, and the prompt asks again.
void ChangeInFileName();
void ChangeOutFileName();
// Before a tool opens its files: an output name that names the input file, a lock file or
// another of the programs' own files is refused with a message and asked again (conf1.TTT is
// rewritten with the new name).
void EnsureDistinctOutFileName();

// Opens in_file_name for reading; on failure writes "ERROR", waits for Enter and returns
// false with the file left closed.
bool OpenInFile(std::FILE*& f);
bool OpenInFile(std::ifstream& f);
// Opens out_file_name for a tool (new, emptied or appended on the user's answer) and writes
// the line "ok"; a name that may not be written or replaced (CheckFileToWrite) is refused
// with the run-time error report before the question. A file that cannot be created or
// appended raises the run-time error report, and so does, before anything is written, a file
// to be appended to that the run cannot read when it reads its output again (reads_output:
// the summary block).
void OpenOutFile(std::FILE*& f, bool reads_output = true);
void OpenOutFile(std::ofstream& f, bool reads_output = true);
// Closes a tool file if it is open; a failed close of an output file raises the report.
void CloseToolFile(std::FILE*& f);
void CloseToolFile(std::ifstream& f);
void CloseToolFile(std::ofstream& f);

// Reads the input up to and including the next code_marker: true when a record starts there,
// false at the end of the input (or when the file is not open).
bool NextRecord(std::FILE* in);
bool NextRecord(std::istream& in);

// Tallies the result line of every record of the named file (the line after its rows),
// appends the summary block to it and writes the block alone to ADD_INF.TTT.
void WriteAdditionalInfo(const std::string& name);

// The driver loop: handle(in, out) for every record of the input; handle returns false for
// a record its reader rejected, which ends the walk at once (both files closed, no summary).
// At the end of the input both files are closed and, with summary, WriteAdditionalInfo is
// called with out_file_name. Returns true when the whole input was walked.
template <class In, class Out, class Handle>
bool WalkRecords(In& in, Out& out, Handle handle, bool summary = true) {
  while (NextRecord(in)) {
    if (!handle(in, out)) {
      CloseToolFile(in);
      CloseToolFile(out);
      return false;
    }
  }
  CloseToolFile(in);
  CloseToolFile(out);
  if (summary) WriteAdditionalInfo(out_file_name);
  return true;
}

// Opens both files for a tool. When the input does not open, a tool that reads its input is
// not run (false: the output file is left untouched); a tool that reads nothing from it
// (reads_input false) runs with the input closed. An input that is not a regular file ends a
// tool that reads it before anything is opened (RefuseUnreadableFile); an output that may not
// be written or replaced ends every tool (CheckFileToWrite in OpenOutFile). reads_output: the
// run reads its output file again for the summary block.
template <class In, class Out>
bool PrepareToolFiles(In& in, Out& out, bool reads_input, bool reads_output = true) {
  EnsureDistinctOutFileName();
  if (reads_input) RefuseUnreadableFile(in_file_name);
  if (!OpenInFile(in) && reads_input) return false;
  OpenOutFile(out, reads_output);
  return true;
}

// Ends a timed run: stop_time, elapsed_time and time_text, then an empty line and
// "Computational time is " + time_text on the console.
void ReportElapsedTime();

enum class ToolEnd {
  kTimeLine,                // weight tools
  kTimeLineAndWait,         // covering-radius tools
  kTimeLineWaitAndSummary,  // classification tools: their drivers write no summary
};

// The timed frame: open both files, start the clock, run driver(in, out), report the time,
// then wait and summarise as end says. Files the driver left open are closed.
template <class In, class Out, class Driver>
void TimedAction(Driver driver, ToolEnd end, bool reads_input = true) {
  In in{};
  Out out{};
  if (!PrepareToolFiles(in, out, reads_input)) return;
  start_time = CurrentTime();
  driver(in, out);
  CloseToolFile(in);
  CloseToolFile(out);
  ReportElapsedTime();
  if (end != ToolEnd::kTimeLine) WaitForEnter();
  if (end == ToolEnd::kTimeLineWaitAndSummary) WriteAdditionalInfo(out_file_name);
}

// The untimed frame of the utility tools: open both files, run driver(in, out).
template <class In, class Out, class Driver>
void UntimedAction(Driver driver, bool reads_input = true, bool reads_output = true) {
  In in{};
  Out out{};
  if (!PrepareToolFiles(in, out, reads_input, reads_output)) return;
  driver(in, out);
  CloseToolFile(in);
  CloseToolFile(out);
}

}  // namespace morvane
