// An output of a flight (the log on standard output, the trace file),
// written through a buffer of its own so that what was flown reaches the
// file as the flight goes, and so that a crash handler can write out what
// is still buffered with async-signal-safe calls only (WriteOutAll).
//
//   FlightOutput trace("flight.jsonl");   // throws FileError
//   trace.Write(line);                     // buffered
//   trace.Flush();                         // written out
//
// Threading: one thread writes; WriteOutAll may interrupt it from a signal
// handler or run on a watchdog thread while that thread is stuck in the
// plug-in.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace runner {

class FlightOutput {
 public:
  // Writes to a file descriptor the caller keeps open (standard output).
  explicit FlightOutput(int fd);
  // Creates or truncates the file. Throws FileError when it cannot be
  // written, naming it as `what` with the system's reason.
  explicit FlightOutput(const std::string& path, const std::string& what = "the file");
  ~FlightOutput();
  FlightOutput(const FlightOutput&) = delete;
  FlightOutput& operator=(const FlightOutput&) = delete;

  void Write(std::string_view text);
  // Room for `size` bytes after what is buffered, for a text written there
  // in place and then handed over with Wrote (what a writer that knows the
  // most a text takes saves itself a copy with); nullptr when there is no
  // such room (then Write it).
  char* Room(std::size_t size);
  // Takes the first `size` bytes of the room Room gave as written.
  void Wrote(std::size_t size) { used_ = used_ + size; }
  // Hands what is buffered to the system. False when something could not
  // be written (then and ever after).
  bool Flush();
  // Flushes and closes a file this output opened. False as for Flush.
  bool Close();
  int fd() const { return fd_; }
  // Why a write failed, once one has ("no space left on the device").
  std::string reason() const;
  // Whether what failed was for want of room (common::IsNoSpace).
  bool noSpace() const;

  // Writes out the buffer of every output that exists. Async-signal-safe.
  static void WriteOutAll();

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;
  // Writes `size` bytes unbuffered; async-signal-safe.
  bool WriteOut(const char* text, std::size_t size);

  int fd_ = -1;
  bool ownsFd_ = false;
  bool failed_ = false;
  int error_ = 0;  // the errno of the write that failed
  std::unique_ptr<char[]> buffer_;
  // The bytes of buffer_ that are complete: a crash handler writes these.
  volatile std::size_t used_ = 0;
};

}  // namespace runner
