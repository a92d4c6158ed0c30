#include "common/work_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ios>

#include "field/tables.hpp"

namespace morvane {

void DeleteFileIfExists(const std::string& name) {
  // Anything but a regular file (or a link to one) is left alone, as is a file that may not be
  // read and written.
  if (!WhyNotWritable(name).empty()) return;
  if (access(name.c_str(), R_OK | W_OK) != 0) return;
  if (unlink(name.c_str()) != 0 && errno != ENOENT) RunTimeError(kFileAccessDenied, "File access denied", name);
}

bool FileExists(const std::string& name) {
  struct stat st {};
  return stat(name.c_str(), &st) == 0;
}

void RemoveBeforeCreate(const std::string& name) {
  CheckFileToWrite(name);
  // A failure is left to the creation that follows: where the name cannot be deleted (a
  // directory without write permission) the file is truncated as before.
  (void)unlink(name.c_str());
}

std::FILE* CreateFileAnew(const std::string& name) {
  RemoveBeforeCreate(name);
  return std::fopen(name.c_str(), "wb");
}

std::FILE* CreateAbsentFile(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "wbx");
  if (f == nullptr && errno == EEXIST) f = CreateFileAnew(name);
  return f;
}

void DeleteOwnFile(const std::string& name) {
  if (!WhyNotWritable(name).empty()) return;  // not what the run made: left alone
  if (unlink(name.c_str()) != 0 && errno != ENOENT) RunTimeError(kFileAccessDenied, "File access denied", name);
}

namespace {

// True for w "sol" r "_" label ".PAP" / ".PAH" with the numbers in range; row count 0 too: no
// step writes it, but the first step reads it as its previous level.
bool IsPartialSolutionName(std::string_view name, Integer weights, Integer rows) {
  return IsPartialSolutionFileName(name, kPartialSolutionExtension, weights, 0, rows) ||
         IsPartialSolutionFileName(name, kPartialHeaderExtension, weights, 0, rows);
}

// Deletes a working file in the directory as DeleteFileIfExists does, without the heap: the
// name stays in the caller's buffer. True when it went.
bool DeleteWorkFileAt(int dir, const char* name) {
  struct stat st {};
  if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    // No run makes a link: one of these names is looked at through the general rule.
    DeleteFileIfExists(name);
    return !FileExists(name);
  }
  if (!S_ISREG(st.st_mode) || faccessat(dir, name, R_OK | W_OK, 0) != 0) return false;
  if (unlinkat(dir, name, 0) == 0) return true;
  if (errno != ENOENT) RunTimeError(kFileAccessDenied, "File access denied", name);
  return false;
}

}  // namespace

void DeletePartialSolutionFiles(Integer weights, Integer rows) {
  // The clean-up at the end of a run must not depend on memory: a run may end with little or
  // none left, and tens of thousands of files would stay behind. The directory is read into a
  // buffer on the stack and every name deleted from there. Entries deleted while the
  // directory is read may shift the rest, so passes are repeated until one deletes nothing.
  const int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) RunTimeError(kFileAccessDenied, "File access denied", "current directory");
  alignas(dirent64) char entries[16384];
  for (bool deleted = true; deleted;) {
    deleted = false;
    if (lseek(dir, 0, SEEK_SET) != 0) {
      close(dir);
      RunTimeError(kFileAccessDenied, "File access denied", "current directory");
    }
    for (;;) {
      const ssize_t got = getdents64(dir, entries, sizeof entries);
      if (got < 0) {
        close(dir);
        RunTimeError(kReadBeyondEnd, "Disk read error", "current directory");
      }
      if (got == 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
        at += entry->d_reclen;
        if (IsPartialSolutionName(entry->d_name, weights, rows) && DeleteWorkFileAt(dir, entry->d_name))
          deleted = true;
      }
    }
  }
  close(dir);
}

void DeleteRunWorkFiles(Integer weights, Integer rows, const char* extension, const WorkFileSet& held) {
  DeletePartialSolutionFiles(weights, rows);
  char name[64];
  const auto remove = [&name, &held] {
    if (!held.Holds(name)) (void)DeleteWorkFileAt(AT_FDCWD, name);
  };
  for (Integer j = 1; j <= rows; ++j) {
    std::snprintf(name, sizeof name, "%d%s", static_cast<int>(j), kLevelFileSuffix);
    remove();
    std::snprintf(name, sizeof name, "%d%s", static_cast<int>(j), kAliveTableSuffix);
    remove();
  }
  std::snprintf(name, sizeof name, "%s", kCandidateFileName);
  remove();
  for (const char* candidate : kOldCandidateFileNames) {
    std::snprintf(name, sizeof name, "%s", candidate);
    remove();
  }
  for (StemFile file : {StemFile::kTemporary, StemFile::kLastStore, StemFile::kInnerStore}) {
    std::snprintf(name, sizeof name, "%s%s", WorkFileStem(file), extension);
    remove();
  }
}

void DeleteWorkFilesOfFailedRun(Integer weights, Integer rows, const char* extension, WorkFileSet& held) {
  DeleteRunWorkFiles(weights, rows, extension, held);
  held.DeleteMade();
}

// The descriptors of the working files held, at most kHeld at once: past that the next one in
// turn whose stream is not in use is closed (its file stays made and is opened again by name
// when next used).
class WorkFileDescriptors {
 public:
  static constexpr int kHeld = 256;
  static void Take(WorkFile& file) {
    for (int tried = 0; held_[next_] != nullptr && held_[next_]->busy_ && tried < kHeld; ++tried)
      next_ = (next_ + 1) % kHeld;
    if (held_[next_] != nullptr) {
      if (held_[next_]->busy_) RunTimeError(kFileAccessDenied, "File access denied", file.name_ + ": too many files");
      held_[next_]->Close();
    }
    held_[next_] = &file;
    file.slot_ = next_;
    next_ = (next_ + 1) % kHeld;
  }
  static void Give(WorkFile& file) {
    if (file.slot_ >= 0 && held_[file.slot_] == &file) held_[file.slot_] = nullptr;
    file.slot_ = -1;
  }

 private:
  static inline WorkFile* held_[kHeld] = {};
  static inline int next_ = 0;
};

namespace {

[[noreturn]] void RefuseChangedName(const std::string& name, const struct stat& st) {
  const char* why = S_ISLNK(st.st_mode)  ? " has become a symbolic link during the run"
                    : !S_ISREG(st.st_mode) ? " is not a regular file"
                                           : " has been replaced by another file during the run";
  RunTimeError(kFileAccessDenied, "File access denied", name + why);
}

}  // namespace

WorkFile::~WorkFile() {
  // At the end of the program: everything the run needed was written out before.
  if (stream_ == nullptr) return;
  WorkFileDescriptors::Give(*this);
  std::fclose(stream_);
}

void WorkFile::Close() {
  busy_ = false;
  if (stream_ == nullptr) return;
  WorkFileDescriptors::Give(*this);
  std::FILE* f = stream_;
  stream_ = nullptr;
  if (std::fclose(f) != 0) RunTimeError(kDiskWriteError, "Disk write error", name_);
}

void WorkFile::Hold(int fd) {
  stream_ = fdopen(fd, "w+b");
  if (stream_ == nullptr) {
    close(fd);
    RunTimeError(kFileAccessDenied, "File access denied", name_);
  }
  if (large_buffer_) {
    if (buffer_.empty()) buffer_.resize(std::size_t{1} << 16);
    std::setvbuf(stream_, buffer_.data(), _IOFBF, buffer_.size());
  }
  WorkFileDescriptors::Take(*this);
}

void WorkFile::Make() {
  Close();
  made_ = false;
  constexpr int kCreate = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = open(name_.c_str(), kCreate, 0666);
  if (fd < 0 && errno == EEXIST) {
    RemoveBeforeCreate(name_);
    fd = open(name_.c_str(), kCreate, 0666);
  }
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) close(fd);
    RunTimeError(kFileAccessDenied, "File access denied", name_);
  }
  device_ = st.st_dev;
  inode_ = st.st_ino;
  made_ = true;
  Hold(fd);
}

bool WorkFile::Reopen() {
  const int fd = open(name_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    struct stat st {};
    if (lstat(name_.c_str(), &st) != 0) return false;
    RefuseChangedName(name_, st);
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != device_ || st.st_ino != inode_) {
    close(fd);
    RefuseChangedName(name_, st);
  }
  Hold(fd);
  return true;
}

bool WorkFile::NameIsTheFile() {
  struct stat st {};
  if (lstat(name_.c_str(), &st) != 0) {
    if (errno != ENOENT) RunTimeError(kFileAccessDenied, "File access denied", name_);
    return false;
  }
  if (!S_ISREG(st.st_mode) || st.st_dev != device_ || st.st_ino != inode_) RefuseChangedName(name_, st);
  return true;
}

std::FILE* WorkFile::Rewrite() {
  const bool there = made_ && (stream_ != nullptr ? NameIsTheFile() : Reopen());
  if (!there) Make();
  // The seek hands on what the stream still buffers; an error of an earlier write stays.
  if (std::fseek(stream_, 0, SEEK_SET) != 0 || std::ferror(stream_) || ftruncate(fileno(stream_), 0) != 0)
    RunTimeError(kDiskWriteError, "Disk write error", name_);
  written_ = true;
  busy_ = true;
  return stream_;
}

std::FILE* WorkFile::Extend() {
  if (!written_ || !(stream_ != nullptr ? NameIsTheFile() : Reopen())) return Rewrite();
  if (std::fseek(stream_, 0, SEEK_END) != 0) RunTimeError(kDiskWriteError, "Disk write error", name_);
  busy_ = true;
  return stream_;
}

std::FILE* WorkFile::Reread() {
  if (!written_ || !(stream_ != nullptr ? NameIsTheFile() : Reopen())) return nullptr;
  if (std::fseek(stream_, 0, SEEK_SET) != 0 || std::ferror(stream_))
    RunTimeError(kDiskWriteError, "Disk write error", name_);
  busy_ = true;
  return stream_;
}

void WorkFile::Flush() {
  busy_ = false;
  if (stream_ != nullptr && std::fflush(stream_) != 0) RunTimeError(kDiskWriteError, "Disk write error", name_);
}

void WorkFile::DeleteIfMade() {
  if (!made_) return;
  struct stat st {};
  if (lstat(name_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == device_ && st.st_ino == inode_ &&
      unlink(name_.c_str()) != 0 && errno != ENOENT)
    RunTimeError(kFileAccessDenied, "File access denied", name_);
}

void WorkFile::Release(bool delete_file) {
  Close();
  if (delete_file) DeleteIfMade();
  made_ = false;
  written_ = false;
}

WorkFile& WorkFileSet::operator[](const std::string& name) {
  auto it = files_.find(name);
  if (it == files_.end()) it = files_.emplace(name, std::make_unique<WorkFile>(name)).first;
  return *it->second;
}

WorkFile* WorkFileSet::Find(const std::string& name) {
  const auto it = files_.find(name);
  return it == files_.end() ? nullptr : it->second.get();
}

std::FILE* WorkFileSet::OpenToRead(const std::string& name, WorkFile*& own) {
  own = Find(name);
  if (own != nullptr) return own->Reread();
  return std::fopen(name.c_str(), "rb");
}

void WorkFileSet::DoneReading(std::FILE* f, WorkFile* own) {
  if (own == nullptr)
    std::fclose(f);
  else
    own->Idle();
}

void WorkFileSet::ReleaseAll(bool delete_all) {
  for (auto& [name, file] : files_) file->Release(delete_all || !file->Written());
  files_.clear();
}

HeldAppendFile::~HeldAppendFile() {
  if (stream_ != nullptr) std::fclose(stream_);
}

void HeldAppendFile::Open(const std::string& name) {
  Close();
  name_ = name;
  stream_ = std::fopen(name.c_str(), "ab");
  if (stream_ == nullptr) RunTimeError(kFileAccessDenied, "File access denied", name);
}

void HeldAppendFile::Flush() {
  if (stream_ != nullptr && std::fflush(stream_) != 0) RunTimeError(kDiskWriteError, "Disk write error", name_);
}

void HeldAppendFile::Close() {
  std::FILE* f = stream_;
  stream_ = nullptr;
  if (f != nullptr && std::fclose(f) != 0) RunTimeError(kDiskWriteError, "Disk write error", name_);
}

namespace {

std::FILE* OpenOrRaise(WorkFileSet& files, const std::string& name, WorkFile*& own) {
  std::FILE* f = files.OpenToRead(name, own);
  if (f == nullptr) RunTimeError(kFileNotFound, "File not found", name);
  return f;
}

}  // namespace

WorkFileInput::WorkFileInput(WorkFileSet& files, const std::string& name)
    : file_(OpenOrRaise(files, name, own_)), reader_(file_), in_(&reader_) {}

StreamReader::int_type StreamReader::underflow() {
  const std::size_t got = std::fread(buffer_, 1, sizeof buffer_, f_);
  if (got == 0) {
    if (std::ferror(f_)) throw std::ios_base::failure("read");
    return traits_type::eof();
  }
  setg(buffer_, buffer_, buffer_ + got);
  return traits_type::to_int_type(buffer_[0]);
}

StreamWriter::int_type StreamWriter::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  return std::fputc(traits_type::to_char_type(c), f_) == EOF ? traits_type::eof() : c;
}

std::streamsize StreamWriter::xsputn(const char* s, std::streamsize n) {
  return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<std::size_t>(n), f_));
}

}  // namespace morvane
