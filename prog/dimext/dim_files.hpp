// Small file wrappers of the dimension program's engine: every failed open, write or close
// raises the run-time error report with the file's name.
#pragma once

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/console_helpers.hpp"
#include "common/work_files.hpp"
#include "field/runtime.hpp"

namespace morvane {

struct dim_file {
  std::FILE* f = nullptr;
  std::string name;
  std::vector<char> buffer;  // the stream's buffer after UseLargeBuffer, kept for reuse
  WorkFile* held = nullptr;  // the working file of the run whose stream f is (not closed here)
  bool borrowed = false;     // f is a stream that another owner closes (the result file's)

  dim_file() = default;
  dim_file(const dim_file&) = delete;
  dim_file& operator=(const dim_file&) = delete;
  ~dim_file() {
    if (held != nullptr)
      held->Idle();
    else if (f != nullptr && !borrowed)
      std::fclose(f);
  }

  // Writes to a stream that stays open with its owner, whatever happens here: a failure
  // part way leaves the owner to close it, once.
  void Borrow(std::FILE* stream, const std::string& file_name) {
    if (f != nullptr) Close();
    f = stream;
    name = file_name;
    borrowed = true;
  }
  void GiveBack() {
    f = nullptr;
    borrowed = false;
  }

  // The stream of a working file of the run (made once, emptied in place): mode 'w' empties
  // it, 'a' goes to its end, 'r' to its start (false when it holds nothing the run wrote).
  bool Use(WorkFile& file, char mode) {
    if (f != nullptr) Close();
    name = file.Name();
    f = mode == 'w' ? file.Rewrite() : mode == 'a' ? file.Extend() : file.Reread();
    held = f != nullptr ? &file : nullptr;
    return f != nullptr;
  }

  // Opens with the C mode; false when it does not open. A file opened for writing is made
  // anew: deleted first, never truncated in place.
  bool TryOpen(const std::string& file_name, const char* mode) {
    if (f != nullptr) Close();
    name = file_name;
    if (mode[0] == 'w') RemoveBeforeCreate(file_name);
    f = std::fopen(file_name.c_str(), mode);
    return f != nullptr;
  }
  // Creates the file for writing (binary) or raises the report. A name known to be absent is
  // created exclusively, without deleting it first; any other is deleted, then created.
  void Create(const std::string& file_name, bool known_absent) {
    if (f != nullptr) Close();
    name = file_name;
    f = known_absent ? CreateAbsentFile(file_name) : CreateFileAnew(file_name);
    if (f == nullptr) RunTimeError(kFileAccessDenied, "File access denied", file_name);
  }
  // A buffer of 64 KiB for a file of many records (before its first read or write): fewer
  // system calls than the default of one block.
  void UseLargeBuffer() {
    if (held != nullptr) return;  // a stream used before keeps its buffer
    if (buffer.empty()) buffer.resize(std::size_t{1} << 16);
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
  }
  // No buffer, for a file read or written in one piece (before its first read or write):
  // the piece goes to the system at once, and no buffer is set up for it.
  void Unbuffered() {
    if (held == nullptr) std::setvbuf(f, nullptr, _IONBF, 0);
  }
  // Opens or raises the report (creation failures: access denied; reading: not found).
  void Open(const std::string& file_name, const char* mode) {
    if (!TryOpen(file_name, mode)) {
      if (mode[0] == 'r' && errno != EACCES)
        RunTimeError(kFileNotFound, "File not found", file_name);
      else
        RunTimeError(kFileAccessDenied, "File access denied", file_name);
    }
  }
  void Write(std::string_view text) {
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), f) != text.size())
      RunTimeError(kDiskWriteError, "Disk write error", name);
  }
  void WriteBytes(const void* data, std::size_t size) {
    if (size != 0 && std::fwrite(data, 1, size, f) != size) RunTimeError(kDiskWriteError, "Disk write error", name);
  }
  void Close() {
    std::FILE* g = f;
    WorkFile* file = held;
    f = nullptr;
    held = nullptr;
    if (file != nullptr) {
      if (std::ferror(g)) RunTimeError(kDiskWriteError, "Disk write error", name);
      file->Flush();
    } else if (g != nullptr && std::fclose(g) != 0) {
      RunTimeError(kDiskWriteError, "Disk write error", name);
    }
  }
};

}  // namespace morvane
