#include "runner/flight/flight_output.h"

#include <cerrno>
#include <cstring>

#include "common/file_access.h"
#include "common/file_error.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace runner {

namespace {

// The outputs that exist, for WriteOutAll; a flight has two.
constexpr int kMaxOutputs = 8;
FlightOutput* volatile outputs[kMaxOutputs] = {};

void Register(FlightOutput* output) {
  for (FlightOutput* volatile& slot : outputs) {
    if (slot == nullptr) {
      slot = output;
      return;
    }
  }
}

void Unregister(FlightOutput* output) {
  for (FlightOutput* volatile& slot : outputs) {
    if (slot == output) slot = nullptr;
  }
}

}  // namespace

FlightOutput::FlightOutput(int fd) : fd_(fd), buffer_(new char[kBufferSize]) { Register(this); }

FlightOutput::FlightOutput(const std::string& path, const std::string& what)
    : buffer_(new char[kBufferSize]) {
#if defined(_WIN32)
  fd_ = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  // Large-file support: a day's trace is some 7 GB, past a 32-bit size.
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_LARGEFILE, 0666);
#endif
  if (fd_ < 0)
    throw common::FileError(path + ": cannot write " + what + ": " + common::FileReason(errno));
  ownsFd_ = true;
  Register(this);
}

FlightOutput::~FlightOutput() {
  Unregister(this);
  Close();
}

bool FlightOutput::WriteOut(const char* text, std::size_t size) {
  while (size > 0 && !failed_) {
#if defined(_WIN32)
    int written = _write(fd_, text, unsigned(size));
#else
    ssize_t written = write(fd_, text, size);
#endif
    if (written <= 0) {
      error_ = written < 0 ? errno : ENOSPC;
      failed_ = true;
      break;
    }
    text += written;
    size -= std::size_t(written);
  }
  return !failed_;
}

void FlightOutput::Write(std::string_view text) {
  if (fd_ < 0) return;
  if (used_ + text.size() > kBufferSize) Flush();
  if (text.size() > kBufferSize) {
    WriteOut(text.data(), text.size());
    return;
  }
  std::memcpy(buffer_.get() + used_, text.data(), text.size());
  used_ = used_ + text.size();
}

char* FlightOutput::Room(std::size_t size) {
  if (fd_ < 0 || size > kBufferSize) return nullptr;
  if (used_ + size > kBufferSize) Flush();
  return buffer_.get() + used_;
}

bool FlightOutput::Flush() {
  if (fd_ < 0) return !failed_;
  std::size_t size = used_;
  used_ = 0;
  return WriteOut(buffer_.get(), size);
}

bool FlightOutput::Close() {
  bool ok = Flush();
  if (ownsFd_ && fd_ >= 0) {
#if defined(_WIN32)
    ok = _close(fd_) == 0 && ok;
#else
    ok = close(fd_) == 0 && ok;
#endif
  }
  if (ownsFd_) fd_ = -1;
  return ok;
}

std::string FlightOutput::reason() const { return common::FileReason(error_); }

bool FlightOutput::noSpace() const { return common::IsNoSpace(error_); }

void FlightOutput::WriteOutAll() {
  for (FlightOutput* output : outputs) {
    if (output != nullptr && output->fd_ >= 0) output->Flush();
  }
}

}  // namespace runner
