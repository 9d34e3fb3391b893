// Writes the trace of a flight: every host event, one JSON object a line
// (JSON Lines), each with the frame it belongs to, written as it is handed
// over so that what was flown is on disk however the flight ends (see
// runner/flight/flight_output.h).
//
// Threading: one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/core/host_event.h"
#include "runner/flight/flight_output.h"

namespace runner {

// Whether a line has the form of the lines a trace is made of:
// {"frame":N,"kind":"WORD",...} on one line. A file whose first line has it
// is a trace of the runner's; one whose first line has not is no trace.
bool IsTraceLine(std::string_view line);

class TraceWriter {
 public:
  // Writes nothing: no trace was asked for.
  TraceWriter() = default;
  // Creates the file's folder and the file, before anything is flown.
  // Throws FileError (common/file_error.h) when the file cannot be written.
  explicit TraceWriter(const std::string& path);

  bool writing() const { return out_ != nullptr; }
  // Writes one complete event, after every event before it.
  void Write(const standin::HostEvent& event);
  // Hands what is written so far to the system.
  void Flush();
  // Closes the file. Throws FileError when anything could not be written.
  void Close();

 private:
  std::string path_;
  std::unique_ptr<FlightOutput> out_;
  long frame_ = 0;    // the time slices written so far
  std::string line_;  // room for the line being written, as much as the longest yet
};

}  // namespace runner
