// A check run in a process of its own: the validator starts itself again
// (fork and exec on Linux, CreateProcess on Windows) with its output going
// to a file, and waits for it with a deadline.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace validator {

struct ChildEnd {
  bool exited = false;  // ended by returning or exiting
  int exitCode = 0;     // when exited (on Windows, the exception code of a crash)
  int signal = 0;       // Linux: the signal that ended it
  std::string crash;    // the signal or exception, by name; empty when it exited cleanly
};

class ChildProcess {
 public:
  // Starts `argv` (argv[0] the program) with stdout and stderr into `logPath`.
  // Throws std::runtime_error when it cannot be started.
  static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& argv,
                                             const std::string& logPath);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // True, with how it ended, once the process has ended.
  bool Ended(ChildEnd* end);
  // Ends the process at once and waits for it.
  void Kill();

 private:
  ChildProcess() = default;
#if defined(_WIN32)
  void* process_ = nullptr;
#else
  int pid_ = -1;
#endif
};

// The path of the running program.
std::string ProgramPath(const char* argv0);

}  // namespace validator
