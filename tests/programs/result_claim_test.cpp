// One result file, many directories: result names in two directories (each with its own lock)
// that lead by links to one file. While a run writes the results of that file, a run started
// on it from the other directory says so and ends with status 1, changing nothing, and the
// first one ends complete; a run killed on the way blocks nobody. The first run is held
// between the start of its run and its end by its console: its standard output is a FIFO that
// the test has filled, so that it stops at its first progress line until the test reads.
// The races of the claim itself are taken in their moment: the run stops itself just before
// a call on the file (pause_preload), and the test does then what another run could do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "support/test_support.hpp"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using test::DirectoryFiles;
using test::ReadFile;
using test::RunDeliverable;
using test::TempDir;
using test::WriteFile;

// A run of an extension program that stops itself (pause_preload) just before its first call
// `call` ("open" for writing, or "unlink") on the file `paused_at`, so that the test acts in
// that moment; "" for a run that is not paused. Standard input a file, standard output and
// error files apart. As an ordinary user where `ordinary_user` is set: the superuser may make
// and delete files everywhere, which a race on a directory of another user needs.
class PausedRun {
 public:
  PausedRun(const std::string& program, const fs::path& dir, const std::string& input, const std::string& call,
            const fs::path& paused_at, bool ordinary_user = false) {
    WriteFile(io_ / "stdin", input);
    const std::string path = std::string(MORVANE_BIN_DIR) + "/" + program;
    const std::string in = (io_ / "stdin").string(), out = (io_ / "stdout").string(), err = (io_ / "stderr").string();
    pid_ = fork();
    if (pid_ == 0) {
      const int i = open(in.c_str(), O_RDONLY), o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (i < 0 || o < 0 || e < 0 || chdir(dir.c_str()) != 0) _exit(126);
      if (ordinary_user && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(kNoOrdinaryUser);
      if (access(path.c_str(), X_OK) != 0) _exit(kNoOrdinaryUser);
      dup2(i, 0);
      dup2(o, 1);
      dup2(e, 2);
#if defined(__SANITIZE_ADDRESS__)
      // The sanitizer's run-time library comes after the preloaded one, which is no fault here.
      setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
#endif
      setenv("LD_PRELOAD", MORVANE_PAUSE_PRELOAD, 1);
      setenv("MORVANE_PAUSE_CALL", call.c_str(), 1);
      setenv("MORVANE_PAUSE_PATH", paused_at.c_str(), 1);
      execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PausedRun() {
    if (!ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  PausedRun(const PausedRun&) = delete;
  PausedRun& operator=(const PausedRun&) = delete;

  // Waits until the run stops at that moment (true) or ends without reaching it (false).
  bool Paused() {
    if (waitpid(pid_, &status_, WUNTRACED) != pid_) return false;
    ended_ = !WIFSTOPPED(status_);
    return !ended_;
  }
  // Lets a paused run go on and waits for its end: the exit status, -1 after a signal.
  int Finish() {
    if (!ended_) {
      kill(pid_, SIGCONT);
      waitpid(pid_, &status_, 0);
      ended_ = true;
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }
  std::string Out() const { return ReadFile(io_ / "stdout"); }
  std::string Err() const { return ReadFile(io_ / "stderr"); }

  // Exit status of a run for which no ordinary user can be taken, or whose program that user
  // cannot start: the test is skipped.
  static constexpr int kNoOrdinaryUser = 125;

 private:
  TempDir io_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

// A run of an extension program whose console the test holds: standard input a pipe,
// standard output a FIFO that the test reads (and may fill, so that the next write of the
// program waits), standard error a file apart.
class HeldRun {
 public:
  HeldRun(const std::string& program, const fs::path& dir) {
    const fs::path fifo = io_ / "stdout";
    if (mkfifo(fifo.c_str(), 0600) != 0) ADD_FAILURE() << "no FIFO";
    // Open for reading without waiting for the writer; the child's open then finds a reader.
    output_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int in[2] = {-1, -1};
    if (pipe(in) != 0) ADD_FAILURE() << "no pipe";
    signal(SIGPIPE, SIG_IGN);
    const std::string path = std::string(MORVANE_BIN_DIR) + "/" + program;
    const std::string err = (io_ / "stderr").string();
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      const int out = open(fifo.c_str(), O_WRONLY);
      const int error = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || error < 0) _exit(126);
      dup2(in[0], 0);
      dup2(out, 1);
      dup2(error, 2);
      close(in[1]);
      execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    input_ = in[1];
  }
  ~HeldRun() {
    if (input_ >= 0) close(input_);
    if (!ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
  }
  HeldRun(const HeldRun&) = delete;
  HeldRun& operator=(const HeldRun&) = delete;

  void Type(const std::string& lines) {
    ASSERT_EQ(write(input_, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  }
  // Reads the console until it shows text; false when the program ends first or takes a minute.
  bool ReadUntil(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (console_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline || !ReadSome()) return false;
    }
    return true;
  }
  // Fills the FIFO to the last byte: the program's next write to its console waits.
  void FillConsole() {
    const int fd = open((io_ / "stdout").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string block(4096, '#');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    while (write(fd, "#", 1) > 0) {
    }
    close(fd);
  }
  // Waits until the condition holds while the program runs (held at its console).
  bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline || Ended()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Types the last lines, reads the console to its end and returns the exit status.
  int Finish(const std::string& lines) {
    Type(lines);
    close(input_);
    input_ = -1;
    while (ReadSome()) {
    }
    if (!ended_) waitpid(pid_, &status_, 0);
    ended_ = true;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }
  void Kill() {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
    ended_ = true;
  }
  const std::string& Console() const { return console_; }

 private:
  bool Ended() {
    if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return ended_;
  }
  // Reads what the console holds, waiting up to a tenth of a second; false once the program
  // has ended and everything it wrote has been read. (Before the program has opened the FIFO
  // a read finds no writer and returns nothing, as it does at the end.)
  bool ReadSome() {
    pollfd p{output_, POLLIN, 0};
    (void)poll(&p, 1, 100);
    char buffer[65536];
    const ssize_t got = read(output_, buffer, sizeof buffer);
    if (got > 0) {
      console_.append(buffer, static_cast<std::size_t>(got));
      return true;
    }
    if (Ended()) {
      for (ssize_t more; (more = read(output_, buffer, sizeof buffer)) > 0;)
        console_.append(buffer, static_cast<std::size_t>(more));
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  }

  TempDir io_;
  int output_ = -1;
  int input_ = -1;
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
  std::string console_;
};

// A program, how it makes the input file and the previous results, and its runs.
struct Program {
  const char* name;
  const char* result;
  std::string setup;  // run in a directory of its own: makes the input file and the previous results
  std::string start;  // to the delete question
  std::string exit;
};

const Program kLength{"lengthext2", "6_3_2.2", "4\n3 3 1\n6 3 2\n1\ny\ny\n16\n", "4\n3 3 1\n6 3 2\n1\n", "16\n"};
const Program kDimension{"dimext2", "8_4_2.2", "4\n7 3 2\n8 4 2\n1\ny\ny\n13\n", "4\n7 3 2\n8 4 2\n1\n", "13\n"};

const char kInput72[] = "?3 7 2 simplex\n0001111\n0110011\n1010101\n";

// The answers to the delete question: keep the previous results, or start afresh.
struct Answers {
  const char* what;
  std::string first;  // up to the last question
  std::string question;  // the console line of the last question
  std::string last;
};
const Answers kKeep{"keeps", "", "If you want to delete last calculation", "n\n"};
const Answers kFresh{"starts afresh", "y\n", "Are you sure? press", "y\n"};

// A directory with the bit-count table, the input file and the previous results.
void Prepare(const Program& p, const fs::path& dir) {
  test::CopyBitCountTable(dir);
  WriteFile(dir / "7_3_2.2", kInput72);
  const auto r = RunDeliverable(p.name, dir, p.setup);
  ASSERT_EQ(r.status, 0) << r.err;
  fs::remove(dir / "morvane.lock");
}

// The result file of the run alone, from the previous results.
std::string ResultAlone(const Program& p, const Answers& a) {
  TempDir dir;
  Prepare(p, dir.path());
  const auto r = RunDeliverable(p.name, dir.path(), p.start + a.first + a.last + p.exit);
  EXPECT_EQ(r.status, 0) << r.err;
  return ReadFile(dir / p.result);
}

// Directories A and B, each with the input file and a link to the one result file in S
// (relative from A, absolute from B).
struct SharedResult {
  TempDir root;
  fs::path a = root / "A", b = root / "B", s = root / "S";
  explicit SharedResult(const Program& p) {
    for (const fs::path& d : {a, b, s}) fs::create_directory(d);
    Prepare(p, s);
    for (const fs::path& d : {a, b}) {
      test::CopyBitCountTable(d);
      WriteFile(d / "7_3_2.2", kInput72);
      WriteFile(d / "morvane.lock", "");  // as every program leaves it
    }
    fs::create_symlink(fs::path("..") / "S" / p.result, a / p.result);
    fs::create_symlink(s / p.result, b / p.result);
  }
};

// Starts the run in A and holds it at its first progress line, once the file it writes holds
// the start matrix of its first input code (and, unlike the previous results, no summary).
void HoldAtFirstProgressLine(HeldRun& run, const Program& p, const Answers& a, const fs::path& written) {
  run.Type(p.start + a.first);
  ASSERT_TRUE(run.ReadUntil(a.question)) << run.Console();
  run.FillConsole();
  run.Type(a.last);
  ASSERT_TRUE(run.WaitFor([&] {
    std::error_code ec;
    if (!fs::exists(written, ec)) return false;
    const std::string text = ReadFile(written);
    return text.find("Start matrix") != std::string::npos && text.find("ALL CODES") == std::string::npos;
  })) << run.Console();
}

TEST(SharedResultFile, ASecondRunOnAResultFileBeingWrittenIsRefusedAndTheFirstEndsComplete) {
  for (const Program* p : {&kLength, &kDimension}) {
    for (const Answers* first : {&kKeep, &kFresh}) {
      for (const Answers* second : {&kKeep, &kFresh}) {
        SCOPED_TRACE(std::string(p->name) + ": the first run " + first->what + ", the second " + second->what);
        SharedResult shared(*p);
        const fs::path result = shared.s / p->result;
        HeldRun run(p->name, shared.a);
        HoldAtFirstProgressLine(run, *p, *first, first == &kKeep ? fs::path(result.string() + ".new") : result);
        const auto files_b = DirectoryFiles(shared.b);
        const auto files_s = DirectoryFiles(shared.s);
        const auto refused = RunDeliverable(p->name, shared.b, p->start + second->first + second->last + p->exit, 20);
        EXPECT_EQ(refused.status, 1) << refused.out;
        const std::string held = first == &kKeep ? result.string() + ".new" : result.string();
        EXPECT_NE(refused.out.find("Another Morvane run is writing the results of " + std::string(p->result) +
                                   " (it holds " + held + "): this one does not start."),
                  std::string::npos)
            << refused.out;
        EXPECT_EQ(refused.err, "Runtime error 5: File access denied\n  at " + held + " is held by another run\n");
        EXPECT_EQ(DirectoryFiles(shared.b), files_b);
        EXPECT_EQ(DirectoryFiles(shared.s), files_s);
        // Read on, the first run ends complete.
        EXPECT_EQ(run.Finish(p->exit), 0) << run.Console();
        EXPECT_EQ(ReadFile(result), ResultAlone(*p, *first));
        EXPECT_FALSE(fs::exists(result.string() + ".new"));
        // With the first one ended the second one runs.
        const auto later = RunDeliverable(p->name, shared.b, p->start + second->first + second->last + p->exit, 20);
        EXPECT_EQ(later.status, 0) << later.err;
        EXPECT_FALSE(fs::exists(result.string() + ".new"));
      }
    }
  }
}

// A run killed while it writes its new file leaves that file unlocked; the next run from the
// other directory deletes it and keeps the previous results, which the killed run never
// touched.
TEST(SharedResultFile, ANewFileLeftByAKilledRunBlocksNobody) {
  for (const Program* p : {&kLength, &kDimension}) {
    SCOPED_TRACE(p->name);
    SharedResult shared(*p);
    const fs::path result = shared.s / p->result;
    const fs::path new_file = result.string() + ".new";
    {
      HeldRun run(p->name, shared.a);
      HoldAtFirstProgressLine(run, *p, kKeep, new_file);
      run.Kill();
    }
    ASSERT_TRUE(fs::exists(new_file));
    const auto next = RunDeliverable(p->name, shared.b, p->start + kKeep.last + p->exit, 20);
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(ReadFile(result), ResultAlone(*p, kKeep));
    EXPECT_FALSE(fs::exists(new_file));
  }
}

// ---- Races of the claim, each taken in its moment: the run stops itself there (PausedRun)
// and the test does what another run could do then.

// A file kept open and locked by the test, as a run holds its claim.
class HeldFile {
 public:
  explicit HeldFile(const fs::path& name, int flags) : fd_(open(name.c_str(), flags | O_CLOEXEC, 0666)) {
    EXPECT_GE(fd_, 0) << name;
    EXPECT_EQ(flock(fd_, LOCK_EX | LOCK_NB), 0) << name;
  }
  ~HeldFile() {
    if (fd_ >= 0) close(fd_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  // True while the name leads to the file held.
  bool StillAt(const fs::path& name) const {
    struct stat held {}, named {};
    return fstat(fd_, &held) == 0 && lstat(name.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
  }
  void Write(const std::string& text) { EXPECT_EQ(write(fd_, text.data(), text.size()), ssize_t(text.size())); }

 private:
  int fd_;
};

// Opens a directory and the files in it to every user; the superuser's temporary directories
// are closed to others.
void OpenToAll(const fs::path& dir, mode_t mode) {
  chmod(dir.c_str(), mode);
  for (const auto& entry : fs::directory_iterator(dir))
    if (fs::is_regular_file(fs::symlink_status(entry))) chmod(entry.path().c_str(), 0666);
}

// Where no file may be made beside the result file (so no ".new"), a run that starts afresh
// claims the result file alone: it takes the file's lock before it empties it. Another run
// that has begun the file in the moment between the test of the lock and this run's open
// keeps what it wrote, and this run is refused.
TEST(ResultClaimRace, AFreshRunWhereNoNewFileCanBeMadeNeverEmptiesAFileThatAnotherRunHolds) {
  for (const Program* p : {&kLength, &kDimension}) {
    SCOPED_TRACE(p->name);
    TempDir root;
    chmod(root.path().c_str(), 0755);
    const fs::path a = root / "A", s = root / "S";
    fs::create_directory(a);
    fs::create_directory(s);
    Prepare(*p, s);
    test::CopyBitCountTable(a);
    WriteFile(a / "7_3_2.2", kInput72);
    const fs::path result = s / p->result;
    fs::create_symlink(result, a / p->result);
    OpenToAll(a, 0777);
    OpenToAll(s, 0555);  // the result file may be written, but nothing made beside it
    PausedRun run(p->name, a, p->start + kFresh.first + kFresh.last + p->exit, "open", result, true);
    const bool paused = run.Paused();
    if (!paused && run.Finish() == PausedRun::kNoOrdinaryUser) GTEST_SKIP() << "no ordinary user can run the programs";
    ASSERT_TRUE(paused) << run.Out() << run.Err();
    // Another run takes the file in that moment and writes its header.
    HeldFile other(result, O_WRONLY | O_TRUNC);
    other.Write("header of another run\n");
    EXPECT_EQ(run.Finish(), 1) << run.Out();
    EXPECT_NE(run.Out().find("Another Morvane run is writing the results of " + std::string(p->result) + " (it holds " +
                             result.string() + "): this one does not start."),
              std::string::npos)
        << run.Out();
    EXPECT_EQ(run.Err(), "Runtime error 5: File access denied\n  at " + result.string() + " is held by another run\n");
    EXPECT_EQ(ReadFile(result), "header of another run\n");
    chmod(s.c_str(), 0755);
  }
}

// A symbolic link at the result file's ".new" is no claim of any run, and cannot be locked: it
// is refused with a message that names it and left where it is. A deletion of it would delete
// whatever another run made there in the moment before: the test makes its claim there then,
// should the run go as far as to delete the name.
TEST(ResultClaimRace, ASymbolicLinkAtTheNewFileIsRefusedAndNothingThereIsDeleted) {
  for (const Program* p : {&kLength, &kDimension}) {
    for (const Answers* a : {&kKeep, &kFresh}) {
      for (const char* target : {"elsewhere", "nowhere"}) {
        SCOPED_TRACE(std::string(p->name) + ", the run " + a->what + ", a link to " + target);
        TempDir dir;
        Prepare(*p, dir.path());
        const std::string previous = ReadFile(dir / p->result);
        const std::string new_name = std::string(p->result) + ".new";
        const fs::path new_file = dir / new_name;
        WriteFile(dir / "elsewhere", "a file of the user\n");
        fs::create_symlink(target, new_file);
        PausedRun run(p->name, dir.path(), p->start + a->first + a->last + p->exit, "unlink", new_file);
        std::unique_ptr<HeldFile> other;
        if (run.Paused()) {
          fs::remove(new_file);
          other = std::make_unique<HeldFile>(new_file, O_RDWR | O_CREAT | O_EXCL);
        }
        EXPECT_EQ(run.Finish(), 1) << run.Out();
        EXPECT_NE(run.Out().find("The file " + new_name + " is a symbolic link"), std::string::npos) << run.Out();
        EXPECT_EQ(run.Err(), "Runtime error 5: File access denied\n  at " + new_name + " is a symbolic link\n");
        if (other != nullptr) {
          EXPECT_TRUE(other->StillAt(new_file));
        } else {
          EXPECT_TRUE(fs::is_symlink(fs::symlink_status(new_file)));
          EXPECT_EQ(ReadFile(dir / "elsewhere"), "a file of the user\n");
        }
        EXPECT_EQ(ReadFile(dir / p->result), previous);
      }
    }
  }
}

// In a directory where only the owner of a file may delete it (the sticky bit), a ".new" that
// another user left and no run holds cannot be deleted: the run says so at once, naming it,
// and nothing changes.
TEST(ResultClaimRace, ANewFileThatCannotBeDeletedIsRefusedAtOnce) {
  for (const Program* p : {&kLength, &kDimension}) {
    for (const Answers* a : {&kKeep, &kFresh}) {
      SCOPED_TRACE(std::string(p->name) + ", the run " + a->what);
      TempDir dir;
      Prepare(*p, dir.path());
      const std::string new_name = std::string(p->result) + ".new";
      WriteFile(dir / new_name, "left by another user\n");
      OpenToAll(dir.path(), 01777);
      chmod((dir / new_name).c_str(), 0644);
      const std::string previous = ReadFile(dir / p->result);
      PausedRun run(p->name, dir.path(), p->start + a->first + a->last + p->exit, "", dir / new_name, true);
      const int status = run.Finish();
      if (status == PausedRun::kNoOrdinaryUser) GTEST_SKIP() << "no ordinary user can run the programs";
      EXPECT_EQ(status, 1) << run.Out();
      EXPECT_NE(run.Out().find("The file " + new_name + ", left by a run that ended unfinished, cannot be deleted"),
                std::string::npos)
          << run.Out();
      EXPECT_EQ(run.Err(), "Runtime error 5: File access denied\n  at " + new_name + " cannot be deleted\n");
      EXPECT_EQ(ReadFile(dir / new_name), "left by another user\n");
      EXPECT_EQ(ReadFile(dir / p->result), previous);
    }
  }
}

}  // namespace
}  // namespace morvane
