// The file rules of the three programs, in one place: what a file name stands for, the check
// that every file the programs write, replace or delete passes first, and the checks before a
// file is opened to read. Run by the superuser, a program that followed a name to anything but
// a regular file would replace device nodes, FIFOs and sockets as readily as results, or wait
// without end on a FIFO that nobody writes.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace morvane {

// ---- The programs' own files.
// Every file that one of the three programs makes or reads in its current directory, by name.
// The tools program refuses each as its output name; the extension programs check and delete
// their working files by these names. The work-file extension is "TTT" in the tools and the
// length programs and three bytes 0xD2 in the dimension program.

// The lock file that every run holds in its current directory (one run at a time there).
inline constexpr const char* kDirectoryLockName = "morvane.lock";
// The bit-count table, read at start-up.
inline constexpr const char* kBitCountFile = "tabbin.pas";
// The tools program's configuration files; conf1.TTT is written as conf1.TTT.new, then
// renamed.
inline constexpr const char* kConf0Name = "conf0.TTT";
inline constexpr const char* kConf1Name = "conf1.TTT";
inline constexpr const char* kConf1NewName = "conf1.TTT.new";
// The candidate file of the level steps.
inline constexpr const char* kCandidateFileName = "b.res";
// Candidate files that no run makes any more; every run deletes what is left of them.
inline constexpr const char* kOldCandidateFileNames[] = {"b", "b.pap", "bb.pap"};
// Matrix files n "_" j ".mat" and ".w" that no run makes any more; every extension run deletes
// those of its length and rows.
inline constexpr const char* kOldMatrixExtensions[] = {".mat", ".w"};
// The help file of the matrix format, named by the tools program's main menu.
inline constexpr const char* kExamplesFileName = "Examples.hlp";
inline constexpr const char* kWorkExtensions[] = {"TTT", "\xD2\xD2\xD2"};
// Level file L "b", alive table L "bulf", partial-solution file w "sol" r "_" label ".PAP"
// and its header ".PAH".
inline constexpr const char* kLevelFileSuffix = "b";
inline constexpr const char* kAliveTableSuffix = "bulf";
inline constexpr const char* kPartialSolutionExtension = ".PAP";
inline constexpr const char* kPartialHeaderExtension = ".PAH";

// The files named by a fixed stem and the work-file extension of the program.
enum class StemFile {
  kSummary,     // "ADD_INF.": the summary block of the last run
  kInnerStore,  // "onefres.": canonical-form store (the tools program's, or an inner level's)
  kLastStore,   // "oneff.": canonical-form store of the last level
  kTemporary,   // "temp.": the previous results of a keep-run
};
// The stem alone, for callers that may not use the heap.
const char* WorkFileStem(StemFile file);
std::string WorkFileName(StemFile file, std::string_view extension);
// The help file of an extension build over GF(q): "table" q "." extension.
std::string HelpFileName(long q, std::string_view extension);
// j followed by suffix: the level file j "b", the alive table j "bulf".
std::string NumberedFileName(long j, const char* suffix);
// n "_" j followed by extension (".mat" or ".w").
std::string OldMatrixFileName(long n, long j, const char* extension);
// w "sol" r "_" label followed by extension (".PAP" or ".PAH").
std::string PartialSolutionFileName(long w, long r, long label, const char* extension);
// True for j followed by suffix, with j in first..last (decimal, without leading zeros).
bool IsNumberedFileName(std::string_view name, std::string_view suffix, long first, long last);
// True for w "sol" r "_" label followed by extension, with w in 1..weights, r in
// least_rows..rows and label in 1..rows (decimal, without leading zeros).
bool IsPartialSolutionFileName(std::string_view name, std::string_view extension, long weights, long least_rows,
                               long rows);

// True when the name, taken as a file name without its directory, is one of the programs'
// files: a fixed name, a fixed stem with either work-file extension, a help file of q in
// 2..5, or a level, alive-table, partial-solution or old matrix file of any numbers.
bool IsProgramFileName(std::string_view name);
// The program's file that the name is or leads to, or "" for none: its own name without the
// directory, that of the file its symbolic links lead to, or, for a file with more than one
// name, a program file's name by which the same file (device and inode) stands in the current
// directory, the name's own or that of the file its links lead to.
std::string ProgramFileOf(const std::string& name);

// What a name stands for, symbolic links followed: nothing (no such name, a link that leads
// nowhere), a regular file, or anything else (a directory, a FIFO, a socket, a device).
enum class FileKind { kNone, kRegular, kOther };
FileKind KindOfFile(const std::string& name);

// The name a symbolic link leads to (a relative target taken from the link's directory),
// followed through a chain of links; any other name as it is. The one resolution of links of
// the programs: the input check and the claim of a result file name the same file by it.
std::string FollowLinks(const std::string& name);

// True when the name, or the file its links lead to, is called morvane.lock: a lock file of
// some directory.
bool IsLockFileName(const std::string& name);
// True when the name is a lock file as far as can be told: IsLockFileName, or a name that
// leads (through symbolic links, or as a hard link: the same device and inode) to the lock
// file of the current directory, of the directory that holds the name, or of the directory
// that holds the file its links lead to. A hard link under another name in some other
// directory to the lock of a third one is not recognised.
bool IsLockFile(const std::string& name);

// Why the name may not be written, replaced or deleted, or "" when it may: a name that does
// not exist, or a regular file, may; a symbolic link only when it leads to a regular file.
// Everything else (a directory, a FIFO, a socket, a device, a link that leads nowhere or
// round in a loop) may not, nor may a lock file. Nothing is opened.
std::string WhyNotWritable(const std::string& name);
// Before a file is written, replaced or deleted: a name that may not be is refused with the
// run-time error report ("File access denied", the name and why), before anything changes.
void CheckFileToWrite(const std::string& name);

// True when both names lead (through symbolic links, or as hard links) to one existing file:
// the same device and inode.
bool IsSameFile(const std::string& a, const std::string& b);
// Before a run that reads input_name writes its results to result_name: a result name, or
// the new file beside the file it leads to (the result name followed by ".new"), that is the
// input file is refused with the run-time error report ("File access denied") before
// anything changes. Written, it would destroy the codes the run reads.
void CheckResultIsNotInput(const std::string& result_name, const std::string& input_name);

// Before a run makes its working files in the current directory, and before it changes
// anything else: a directory in which the user may not make files, and any entry of it that
// is_work_file names and that may not be written or replaced (CheckFileToWrite), is refused
// with the run-time error report ("File access denied"). Found only when the run reaches the
// file, either would end it after its result file had been begun.
void CheckWorkDirectory(const std::function<bool(std::string_view)>& is_work_file);

// ---- Reading.

// True when the name stands for a regular file (links followed) that opens for reading.
// Nothing else is opened: a FIFO, a device, a socket or a directory does not count.
bool CanOpenForReading(const std::string& name);
// True when the name (links followed) stands for something that is neither a regular file
// nor a directory: a FIFO, a socket or a device.
bool IsSpecialFile(const std::string& name);
// Before a file is read whose name the program did not just ask for: a name that stands for
// something other than a regular file (a FIFO, which would wait for a writer; a device, which
// may never end) gets "The file <name> cannot be read" on the console and the run-time error
// report (status 1), before it is opened. A missing name, and a directory (which opens at
// once and reads nothing), are left to the caller, which handles both as a missing file.
void RefuseUnreadableFile(const std::string& name);
// A read that got less than it needed raises the run-time error report: "Disk read error"
// when the read itself failed (io_error: ferror, a bad stream, read() < 0), "Read beyond end
// of file" when the file ended first.
[[noreturn]] void RaiseReadFailure(bool io_error, const std::string& name);
// Reads bytes into buffer from f; a read that gets fewer raises the report as
// RaiseReadFailure does.
void ReadBytesOrFail(std::FILE* f, void* buffer, std::size_t bytes, const std::string& name);
// Before a data file of the program itself is read: a name that stands for anything but a
// regular file (a directory included) is refused with the run-time error report ("File
// access denied", the name and that it is not a regular file). A missing name is left to the
// caller.
void CheckDataFileToRead(const std::string& name);

}  // namespace morvane
