#include "field/file_access.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <vector>

#include "field/runtime.hpp"

namespace morvane {

namespace {

bool IsLockBaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return path.substr(slash == std::string_view::npos ? 0 : slash + 1) == kDirectoryLockName;
}

// The text of a link (as written in it) for a message; "" when it cannot be read.
std::string LinkText(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::read_symlink(name, ec);
  return ec ? std::string() : target.string();
}

}  // namespace

std::string FollowLinks(const std::string& name) {
  namespace fs = std::filesystem;
  fs::path path = name;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) break;
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path.string();
}

FileKind KindOfFile(const std::string& name) {
  struct stat st {};
  if (stat(name.c_str(), &st) != 0) return FileKind::kNone;
  return S_ISREG(st.st_mode) ? FileKind::kRegular : FileKind::kOther;
}

bool IsLockFileName(const std::string& name) {
  if (IsLockBaseName(name)) return true;
  struct stat st {};
  return lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && IsLockBaseName(FollowLinks(name));
}

bool IsLockFile(const std::string& name) {
  if (IsLockFileName(name)) return true;
  namespace fs = std::filesystem;
  const auto lock_beside = [](const fs::path& file) { return (file.parent_path() / kDirectoryLockName).string(); };
  return IsSameFile(name, kDirectoryLockName) || IsSameFile(name, lock_beside(name)) ||
         IsSameFile(name, lock_beside(FollowLinks(name)));
}

std::string WhyNotWritable(const std::string& name) {
  if (IsLockBaseName(name)) return " is a lock file";
  struct stat st {};
  // Nothing of that name (or a path that cannot be searched): the creation that follows
  // reports its own failure.
  if (lstat(name.c_str(), &st) != 0) return "";
  if (S_ISREG(st.st_mode)) return "";
  if (!S_ISLNK(st.st_mode)) return " is not a regular file";
  const std::string leads = " leads to " + LinkText(name);
  if (stat(name.c_str(), &st) != 0) return leads + ", which does not exist";
  if (!S_ISREG(st.st_mode)) return leads + ", which is not a regular file";
  if (IsLockBaseName(FollowLinks(name))) return leads + ", a lock file";
  return "";
}

void CheckFileToWrite(const std::string& name) {
  const std::string why = WhyNotWritable(name);
  if (!why.empty()) RunTimeError(kFileAccessDenied, "File access denied", name + why);
}

bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void CheckResultIsNotInput(const std::string& result_name, const std::string& input_name) {
  // The new file of the claim (CheckRunResultName), named as the claim names it.
  const std::string new_name = FollowLinks(result_name) + ".new";
  for (const std::string& name : {result_name, new_name})
    if (IsSameFile(name, input_name))
      RunTimeError(kFileAccessDenied, "File access denied",
                   (name == result_name ? name : result_name + ".new") + " is the input file " + input_name);
}

void CheckWorkDirectory(const std::function<bool(std::string_view)>& is_work_file) {
  if (access(".", W_OK | X_OK) != 0)
    RunTimeError(kFileAccessDenied, "File access denied", "current directory: no file may be made there");
  DIR* dir = opendir(".");
  if (dir == nullptr) RunTimeError(kFileAccessDenied, "File access denied", "current directory");
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir))
    if (is_work_file(entry->d_name)) names.emplace_back(entry->d_name);
  closedir(dir);
  for (const std::string& name : names) CheckFileToWrite(name);
}

bool CanOpenForReading(const std::string& name) {
  // Only a regular file is opened at all: opening a FIFO waits for a writer, and a device may
  // act on being opened. Without waiting, should the name change in between.
  if (KindOfFile(name) != FileKind::kRegular) return false;
  const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  return regular;
}

bool IsSpecialFile(const std::string& name) {
  struct stat st {};
  return stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

void RefuseUnreadableFile(const std::string& name) {
  if (!IsSpecialFile(name)) return;
  WriteConsole("\nThe file " + name + " cannot be read\n");
  RunTimeError(kFileAccessDenied, "File access denied", name + " is not a regular file");
}

void CheckDataFileToRead(const std::string& name) {
  if (KindOfFile(name) == FileKind::kOther)
    RunTimeError(kFileAccessDenied, "File access denied", name + " is not a regular file");
}

}  // namespace morvane
