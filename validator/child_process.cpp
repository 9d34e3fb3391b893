#include "validator/child_process.h"

#include <stdexcept>

#include "host/calls/crash_report.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#endif

namespace validator {

#if defined(_WIN32)

namespace {
// One argument as CommandLineToArgvW reads it back.
std::string QuoteArgument(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"')
      quoted.append(backslashes * 2 + 1, '\\');
    else
      quoted.append(backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}
}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv,
                                                  const std::string& logPath,
                                                  const std::string& channelOption) {
  std::string line;
  for (const std::string& arg : argv) line += (line.empty() ? "" : " ") + QuoteArgument(arg);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE log = CreateFileA(logPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + logPath);
  // The child inherits the reading end; the writing end stays here alone.
  HANDLE reading = nullptr, writing = nullptr;
  if (!channelOption.empty()) {
    if (!CreatePipe(&reading, &writing, &inherit, 0)) {
      CloseHandle(log);
      throw std::runtime_error("cannot make a channel for " + argv[0]);
    }
    SetHandleInformation(writing, HANDLE_FLAG_INHERIT, 0);
    line += " " + channelOption + " " + std::to_string(reinterpret_cast<std::uintptr_t>(reading));
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = log;
  startup.hStdError = log;
  PROCESS_INFORMATION info{};
  BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                &startup, &info);
  CloseHandle(log);
  if (reading != nullptr) CloseHandle(reading);
  if (!started) {
    if (writing != nullptr) CloseHandle(writing);
    throw std::runtime_error("cannot start " + argv[0]);
  }
  CloseHandle(info.hThread);
  std::unique_ptr<ChildProcess> child(new ChildProcess());
  child->process_ = info.hProcess;
  child->channel_ = writing;
  return child;
}

ChildProcess::~ChildProcess() {
  CloseChannel();
  if (process_ != nullptr) {
    Kill();
    CloseHandle(process_);
  }
}

bool ChildProcess::Send(const std::string& bytes) {
  DWORD written = 0;
  return channel_ != nullptr &&
         WriteFile(channel_, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

void ChildProcess::CloseChannel() {
  if (channel_ != nullptr) CloseHandle(channel_);
  channel_ = nullptr;
}

ChannelReader::ChannelReader(const std::string& handle)
    : handle_(std::uintptr_t(std::stoull(handle))) {}

bool ChannelReader::Read(std::string* field) {
  for (;;) {
    if (std::size_t end = buffer_.find('\0'); end != std::string::npos) {
      *field = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return true;
    }
    if (ended_) return false;
    char bytes[4096];
    DWORD read = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), bytes, sizeof bytes, &read, nullptr) ||
        read == 0) {
      ended_ = true;
      continue;
    }
    buffer_.append(bytes, read);
  }
}

bool ChildProcess::Ended(ChildEnd* end) {
  if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  end->exited = true;
  end->exitCode = int(code);
  if (code >= 0xC0000000u || code == 0x80000003u) end->crash = standin::crash::ExceptionName(code);
  return true;
}

void ChildProcess::Kill() {
  TerminateProcess(process_, 1);
  WaitForSingleObject(process_, INFINITE);
}

std::string ProgramPath(const char*) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  return path;
}

#else

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv,
                                                  const std::string& logPath,
                                                  const std::string& channelOption) {
  std::vector<std::string> all = argv;
  // A socket, not a pipe: writing to one whose child has ended fails with
  // EPIPE and raises no SIGPIPE (MSG_NOSIGNAL), which would end the validator.
  int channel[2] = {-1, -1};
  if (!channelOption.empty()) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
      throw std::runtime_error("cannot make a channel for " + argv[0]);
    }
    all.push_back(channelOption);
    all.push_back(std::to_string(channel[1]));
  }
  auto closeChannel = [&] {
    for (int end : channel) {
      if (end >= 0) close(end);
    }
  };
  std::vector<char*> args;
  for (const std::string& arg : all) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (log < 0) {
    closeChannel();
    throw std::runtime_error("cannot write " + logPath);
  }
  pid_t pid = fork();
  if (pid < 0) {
    close(log);
    closeChannel();
    throw std::runtime_error("cannot start " + argv[0]);
  }
  if (pid == 0) {
    dup2(log, 1);
    dup2(log, 2);
    // The child's end stays open across exec; the validator's end does not.
    if (channel[1] >= 0) fcntl(channel[1], F_SETFD, 0);
    execv(args[0], args.data());
    _exit(127);
  }
  close(log);
  if (channel[1] >= 0) close(channel[1]);
  std::unique_ptr<ChildProcess> child(new ChildProcess());
  child->pid_ = pid;
  child->channel_ = channel[0];
  return child;
}

ChildProcess::~ChildProcess() {
  CloseChannel();
  if (pid_ > 0) Kill();
}

bool ChildProcess::Send(const std::string& bytes) {
  std::size_t sent = 0;
  while (channel_ >= 0 && sent < bytes.size()) {
    ssize_t n = send(channel_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += std::size_t(n);
  }
  return channel_ >= 0;
}

void ChildProcess::CloseChannel() {
  if (channel_ >= 0) close(channel_);
  channel_ = -1;
}

ChannelReader::ChannelReader(const std::string& handle)
    : handle_(std::uintptr_t(std::stoull(handle))) {
  // Not passed on to what the checks start.
  fcntl(int(handle_), F_SETFD, FD_CLOEXEC);
}

bool ChannelReader::Read(std::string* field) {
  for (;;) {
    if (std::size_t end = buffer_.find('\0'); end != std::string::npos) {
      *field = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return true;
    }
    if (ended_) return false;
    char bytes[4096];
    ssize_t n = read(int(handle_), bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended_ = true;
      continue;
    }
    buffer_.append(bytes, std::size_t(n));
  }
}

bool ChildProcess::Ended(ChildEnd* end) {
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
  pid_ = -1;
  if (WIFSIGNALED(status)) {
    end->signal = WTERMSIG(status);
    end->crash = standin::crash::SignalName(end->signal);
  } else {
    end->exited = true;
    end->exitCode = WEXITSTATUS(status);
  }
  return true;
}

void ChildProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::string ProgramPath(const char* argv0) {
  char path[PATH_MAX] = {};
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, std::size_t(length)) : std::string(argv0);
}

#endif

}  // namespace validator
