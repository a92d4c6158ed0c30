// The lock of the working directory, the claim of a run on its result file and the identity
// of the input file a run reads.
#pragma once

#include <string>

#include "field/file_access.hpp"
#include "field/runtime.hpp"

namespace morvane {

// The three programs share work files in their current directory, so one run at a time may
// work there. Every run holds an advisory lock on kDirectoryLockName for the life of its
// process; the system releases it when the process ends, however it ends, and the file stays.
// Takes the lock of the current directory. While another run holds it, this one says so on
// the console and ends with the run-time error report (status 1) before touching anything;
// so it does when the lock file is a symbolic link or not a regular file, which is never
// followed or opened.
void LockWorkDirectory();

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
// unfinished run and is deleted. A new file that cannot be deleted, or a symbolic link in its
// place (which no run makes and none can lock), is refused the same way, and left as it is.
// A fresh run where no new file can be made empties the result file only under its lock.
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
// A run that ends by a failure: a run that keeps the previous results gives its new file up
// as AbandonRunResult does, unless the run has said that the codes it found are there
// (StopRunWithoutInput, a changed input file). Needs no memory from the heap.
void FailRunResult();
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

}  // namespace morvane
