// Working files of the extension programs in their current directory: tests of names, files
// made anew, deletion of what a run made, and the clean-up of partial-solution files.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <map>
#include <memory>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "field/file_access.hpp"
#include "field/runtime.hpp"

namespace morvane {

// Deletes the file when it is a regular file (or a link to one, which goes) that may be read
// and written; otherwise leaves it alone. Nothing is opened.
void DeleteFileIfExists(const std::string& name);
// Work files. A file made anew is deleted first and then created, never truncated by name: a
// name that may not be replaced is refused, and a hard link to the old file keeps what it
// held. A run makes each of its working files once and uses it again through the descriptor
// it holds (WorkFile below): emptied in place, its data still in the page cache, a file costs
// no directory update, where deleting and creating it at every use would cost one each time.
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

// A working file that a run makes once and then uses again and again through a descriptor
// that it holds: every new content empties it in place (truncated through the descriptor).
// What a file made anew guards against still holds: at every use one lstat of the name is
// compared with the file held, and a name that has become a symbolic link, a FIFO or another
// file is refused with the run-time error report ("File access denied"), never followed nor
// written. A name that has gone is made anew for writing and reads as missing.
// The descriptors held are bounded: past the bound one whose stream is not in use is closed,
// and its file is opened again by name (never through a link) when next used, as long as it
// is still the file the run made. A stream handed out is in use until Flush or Idle.
class WorkFile {
 public:
  explicit WorkFile(std::string name) : name_(std::move(name)) {}
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;
  ~WorkFile();

  const std::string& Name() const { return name_; }
  // The file emptied for writing, its stream at the start. The first use makes the file:
  // deleted first when something of that name may be replaced (CheckFileToWrite), then
  // created exclusively.
  std::FILE* Rewrite();
  // The stream at the end of what was written, for more (Rewrite when nothing was).
  std::FILE* Extend();
  // The stream at the start of what was written, for reading; nullptr when the run has
  // written nothing there since it made or forgot the file, or the name has gone.
  std::FILE* Reread();
  // Hands what the stream buffers to the system ("Disk write error" when that fails): after
  // it the file holds what a closed file would. The stream is no longer in use.
  void Flush();
  // The reader is done with the stream for now.
  void Idle() { busy_ = false; }
  // A buffer of 64 KiB for a file of many records, from the next time the file is opened
  // (call it before the first use): fewer system calls than the default of one block.
  void UseLargeBuffer() { large_buffer_ = true; }
  // True while the file holds what the run wrote (it has not forgotten it).
  bool Written() const { return written_; }
  // What the file holds is no longer needed: Reread finds nothing until the next Rewrite.
  void Forget() { written_ = false; }
  // The run is done with the file: the descriptor is closed; with delete_file the name is
  // deleted too, when it still is the file the run made (anything else is left alone).
  void Release(bool delete_file);
  // The name is deleted when it still is the file the run made; the stream stays open.
  void DeleteIfMade();

 private:
  friend class WorkFileDescriptors;
  // The name still is the file held: true; gone: false; anything else is refused.
  bool NameIsTheFile();
  // Opens the file the run made again by name: false when the name has gone.
  bool Reopen();
  void Make();
  void Hold(int fd);
  void Close();

  std::string name_;
  std::FILE* stream_ = nullptr;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool made_ = false;     // the run made the file (its device and inode are known)
  bool written_ = false;  // it holds what the run wrote
  int slot_ = -1;         // its place among the descriptors held
  bool busy_ = false;     // its stream is in use
  bool large_buffer_ = false;
  std::vector<char> buffer_;  // the stream's buffer after UseLargeBuffer
};

// The working files of a run by name, each made at its first use.
class WorkFileSet {
 public:
  WorkFile& operator[](const std::string& name);
  // The file of that name when the run has made it, or nullptr.
  WorkFile* Find(const std::string& name);
  // True when the run has made a file of that name (found without the heap).
  bool Holds(std::string_view name) const { return files_.find(name) != files_.end(); }
  // Every file forgotten (see WorkFile::Forget) whose name the predicate takes.
  template <class Predicate>
  void ForgetIf(Predicate take) {
    for (auto& [name, file] : files_)
      if (take(name)) file->Forget();
  }
  // A working file for reading: what the run wrote there or, under a name the run has not
  // made, a file found there (for the readers' tests, which write them); nullptr when there
  // is none. A file the run made and forgot reads as missing. `own` is the run's file (its
  // stream stays open), nullptr when the stream is the caller's to close: DoneReading does.
  std::FILE* OpenToRead(const std::string& name, WorkFile*& own);
  static void DoneReading(std::FILE* f, WorkFile* own);
  // The end of the run: every file given up; those that hold nothing the run wrote (it forgot
  // them, as a run deletes such files) are deleted, or all when delete_all.
  void ReleaseAll(bool delete_all);
  // A run that ends by a failure: every file the run made is deleted while its name still is
  // that file (one that became a link or another file stays). The streams stay open, for the
  // holders that may still use them until the process ends.
  void DeleteMade() {
    for (auto& [name, file] : files_) file->DeleteIfMade();
  }

 private:
  std::map<std::string, std::unique_ptr<WorkFile>, std::less<>> files_;
};

// The working files of a run that ends by a failure: the level files j "b" and alive tables
// j "bulf" for j in 1..rows, the partial-solution files (as DeletePartialSolutionFiles), the
// candidate files "b", "b.pap", "b.res" and "bb.pap", the temporary file and the two stores
// ("temp.", "oneff." and "onefres." followed by extension). Each goes as DeleteFileIfExists
// would delete it, without memory from the heap: a run that has used up its memory leaves
// none of them behind either. A name that the run holds in `held` is left to its release,
// which deletes it only while it still is the file the run made: a name that became a link
// or another file during the run stays as it is.
void DeleteRunWorkFiles(Integer weights, Integer rows, const char* extension, const WorkFileSet& held);
// A run that ends by a failure: DeleteRunWorkFiles, then every file the run holds that still is
// the file it made (WorkFileSet::DeleteMade).
void DeleteWorkFilesOfFailedRun(Integer weights, Integer rows, const char* extension, WorkFileSet& held);

// A file that a run appends to from many places (its result file), opened once for the run.
class HeldAppendFile {
 public:
  HeldAppendFile() = default;
  HeldAppendFile(const HeldAppendFile&) = delete;
  HeldAppendFile& operator=(const HeldAppendFile&) = delete;
  ~HeldAppendFile();
  // Opens the file to append ("File access denied" when it does not open).
  void Open(const std::string& name);
  // True while the file of that name is open.
  bool Holds(const std::string& name) const { return stream_ != nullptr && name == name_; }
  std::FILE* Stream() const { return stream_; }
  // What the stream buffers goes to the file, as at a close ("Disk write error" otherwise).
  void Flush();
  void Close();

 private:
  std::FILE* stream_ = nullptr;
  std::string name_;
};

// Reads a stream through a buffer of its own, for the readers that take a std::istream: a
// failed read sets the bad bit of the istream.
class StreamReader : public std::streambuf {
 public:
  explicit StreamReader(std::FILE* f) : f_(f) {}

 protected:
  int_type underflow() override;

 private:
  std::FILE* f_;
  char buffer_[8192];
};

// A working file read as a std::istream (WorkFileSet::OpenToRead), handed back to the set when
// it goes; a name with nothing to read is "File not found".
class WorkFileInput {
 public:
  WorkFileInput(WorkFileSet& files, const std::string& name);
  WorkFileInput(const WorkFileInput&) = delete;
  WorkFileInput& operator=(const WorkFileInput&) = delete;
  ~WorkFileInput() { WorkFileSet::DoneReading(file_, own_); }
  std::istream& Stream() { return in_; }

 private:
  WorkFile* own_ = nullptr;
  std::FILE* file_;
  StreamReader reader_;
  std::istream in_;
};

// Writes to a stream, for the writers that take a std::ostream: a failed write sets the bad
// bit of the ostream.
class StreamWriter : public std::streambuf {
 public:
  explicit StreamWriter(std::FILE* f) : f_(f) {}

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  std::FILE* f_;
};

}  // namespace morvane
