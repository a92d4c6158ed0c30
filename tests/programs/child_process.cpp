/*
 * Starts a program from the build's bin directory as a forked child, with the run directory as its
 * working directory, standard input from a stdin.txt written beforehand or from a pipe whose write
 * end the object keeps, and output sent to files. Tests then write to the pipe, poll the output
 * file until a condition holds, send signals and reap the child. ended_ and status_ hold the
 * reaped state, so Reap and Kill do nothing once the child has been reaped. The destructor closes
 * the input and kills and reaps a child still running.
 */
#include "programs/child_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace morvane::test {

namespace fs = std::filesystem;

ChildProcess::ChildProcess(const std::string& name, const fs::path& dir, const std::string& input,
                           ChildOutput output)
    : ChildProcess(name, dir, &input, output) {}

ChildProcess::ChildProcess(const std::string& name, const fs::path& dir, PipedInput, ChildOutput output)
    : ChildProcess(name, dir, nullptr, output) {}

ChildProcess::ChildProcess(const std::string& name, const fs::path& dir, const std::string* input,
                           ChildOutput output) {
  const bool piped = input == nullptr;
  if (!piped) WriteFile(dir / "stdin.txt", *input);
  const bool apart = output == ChildOutput::kKeptApart;
  if (apart) apart_ = std::make_unique<TempDir>();
  output_ = apart ? *apart_ / "stdout" : dir / "stdout.txt";
  const std::string out_name = output_.string();
  const std::string err_name = (dir / "stderr.txt").string();
  const std::string program = std::string(MORVANE_BIN_DIR) + "/" + name;
  int pipe_ends[2] = {-1, -1};
  if (piped) {
    if (pipe(pipe_ends) != 0) ADD_FAILURE() << "no pipe";
    signal(SIGPIPE, SIG_IGN);  // a child that has ended makes a write fail, not the test
  }
  pid_ = fork();
  if (pid_ == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    // The child drops its copy of the write end; without this its reads would never see end of
    // file after the test closes its own end.
    if (piped) close(pipe_ends[1]);
    const int in = piped ? pipe_ends[0] : open("stdin.txt", O_RDONLY);
    const int out = open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Kept apart, standard error reuses the stdout descriptor, so both streams land in one file.
    const int err = apart ? out : open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Status 126 marks a working directory or file the child could not open, and 127 an exec that
    // failed.
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (piped) {
    close(pipe_ends[0]);
    input_ = pipe_ends[1];
  }
}

ChildProcess::~ChildProcess() {
  CloseInput();
  if (!ended_) {
    kill(pid_, SIGKILL);
    Reap(0);
  }
}

bool ChildProcess::Write(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    // A short write is continued from at; with SIGPIPE ignored, a write to an ended child returns
    // -1 and gives false.
    const ssize_t put = write(input_, text.data() + at, text.size() - at);
    if (put <= 0) return false;
    at += static_cast<std::size_t>(put);
  }
  return true;
}

void ChildProcess::Send(const std::string& text) {
  if (!Write(text)) ADD_FAILURE() << "the child's input is closed";
}

void ChildProcess::CloseInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

bool ChildProcess::TypeAndWaitForPrompt(const std::string& lines, int count) {
  // The count is cumulative over the whole output, so the second prompt of a run needs count 2.
  return Write(lines) && WaitFor([&] { return CountOf(Output(), "Choose:") >= count; });
}

int ChildProcess::Finish(const std::string& lines) {
  if (!Write(lines)) return -1;
  CloseInput();
  Reap(0);
  return ExitStatus();
}

bool ChildProcess::Reap(int options) {
  if (!ended_ && waitpid(pid_, &status_, options) == pid_) ended_ = true;
  return ended_;
}

bool ChildProcess::WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    // An ended child gives false before the condition is looked at.
    if (Reap(WNOHANG)) return false;
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  Kill();
  timed_out_ = true;
  ADD_FAILURE() << "the condition was never met";
  return false;
}

bool ChildProcess::StopWhen(const std::function<bool()>& condition, int signal) {
  // Returns true only when the wait timed out and Kill ended the child, and false when the child
  // ended by itself.
  if (!WaitFor(condition)) return timed_out_;
  if (signal != 0) kill(pid_, signal);
  Reap(0);
  return WIFSIGNALED(status_);
}

void ChildProcess::Signal(int signal) {
  kill(pid_, signal);
  // WUNTRACED makes waitpid return at the stop; status_ then holds a stop status and ended_ stays
  // false.
  if (signal == SIGSTOP) waitpid(pid_, &status_, WUNTRACED);
}

void ChildProcess::Kill() {
  if (ended_) return;
  kill(pid_, SIGKILL);
  Reap(0);
}

int ChildProcess::ExitStatus() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

std::string ChildProcess::Output() const { return ReadFile(output_); }

}  // namespace morvane::test
