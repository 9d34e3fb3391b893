// The checks run in processes of their own: the validator starts itself again
// (fork and exec on Linux, CreateProcess on Windows) with its output going
// to a file, and waits for it with a deadline. A child that runs checks in
// turn reads what to run next from a channel of its own (a socket on Linux,
// a pipe on Windows), which the validator writes and closes when it has no
// more for it.
#pragma once

#include <cstdint>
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
  // With a `channelOption`, the child is given the reading end of a channel
  // by that option and the number of its descriptor or handle, appended to
  // `argv`. Throws std::runtime_error when it cannot be started.
  static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& argv,
                                             const std::string& logPath,
                                             const std::string& channelOption = "");
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // True, with how it ended, once the process has ended.
  bool Ended(ChildEnd* end);
  // Ends the process at once and waits for it.
  void Kill();

  // Writes to the child's channel; false when it cannot (the child ended).
  bool Send(const std::string& bytes);
  // Closes the channel: the child reads its end.
  void CloseChannel();

 private:
  ChildProcess() = default;
#if defined(_WIN32)
  void* process_ = nullptr;
  void* channel_ = nullptr;
#else
  int pid_ = -1;
  int channel_ = -1;
#endif
};

// The child's end of its channel: fields that end with a zero byte each.
class ChannelReader {
 public:
  // `handle`: the number the channel option gave.
  explicit ChannelReader(const std::string& handle);
  // The next field; false at the channel's end.
  bool Read(std::string* field);

 private:
  std::uintptr_t handle_ = 0;
  std::string buffer_;
  bool ended_ = false;
};

// The path of the running program.
std::string ProgramPath(const char* argv0);

}  // namespace validator
