// A deliverable started as a child process in a run directory, for tests that act while it
// runs: its standard input is a file, or a pipe that the test writes to piece by piece so
// that the program waits at its prompt until the test has done what it needs to do there.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "support/test_support.hpp"

namespace morvane::test {

// Where the child's standard output and error go.
enum class ChildOutput {
  kRunDirectory,  // stdout.txt and stderr.txt in the run directory
  kKeptApart,     // both into one file of a temporary folder: the run directory gets no file
};

// Marks a child whose standard input is a pipe from the test.
struct PipedInput {};

class ChildProcess {
 public:
  // Standard input from stdin.txt, which is written into dir with input.
  ChildProcess(const std::string& name, const std::filesystem::path& dir, const std::string& input,
               ChildOutput output = ChildOutput::kRunDirectory);
  // Standard input a pipe: Send, TypeAndWaitForPrompt and Finish write to it.
  ChildProcess(const std::string& name, const std::filesystem::path& dir, PipedInput,
               ChildOutput output = ChildOutput::kRunDirectory);
  // A child that a failed assertion left running is stopped.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // More standard input; a failure when the child's input is closed.
  void Send(const std::string& text);
  void CloseInput();
  // Types the lines, then waits until the program has shown its prompt "Choose:" for the
  // count-th time. False when the program ended instead.
  bool TypeAndWaitForPrompt(const std::string& lines, int count);
  // Types the last lines, closes the input and waits for the end; the exit status, -1 after
  // a signal or when the lines could not be written.
  int Finish(const std::string& lines);

  // Waits until condition holds while the process runs: true then; false when the process
  // ended first (or was killed after a minute without either).
  bool WaitFor(const std::function<bool()>& condition);
  // Waits until condition holds (then sends the signal) or the process ends by itself.
  // True when the signal ended the process.
  // A signal of 0 sends nothing: the process is waited for.
  bool StopWhen(const std::function<bool()>& condition, int signal);
  // Sends a signal; after SIGSTOP returns when the process has stopped.
  void Signal(int signal);
  // Kills the process and waits for its end.
  void Kill();
  // The exit status after a normal end, -1 after a signal.
  int ExitStatus() const;

  // The standard output so far (with standard error when kept apart).
  std::string Output() const;

 private:
  // input: the text of stdin.txt; nullptr for a pipe.
  ChildProcess(const std::string& name, const std::filesystem::path& dir, const std::string* input,
               ChildOutput output);
  bool Write(const std::string& text);
  // Waits for the end of the process (options as waitpid's); true when it has ended.
  bool Reap(int options);

  std::unique_ptr<TempDir> apart_;  // the folder of kept-apart output
  std::filesystem::path output_;    // the file of standard output
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
  int input_ = -1;
  bool timed_out_ = false;
};

}  // namespace morvane::test
