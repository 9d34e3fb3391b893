// Writes the trace of a flight: every host event, one JSON object a line
// (JSON Lines), each with the frame it belongs to, written as it is handed
// over so that what was flown is on disk however the flight ends.
//
// Threading: one thread at a time.
#pragma once

#include <fstream>
#include <string>

#include "host/host_event.h"

namespace runner {

class TraceWriter {
 public:
  // Writes nothing: no trace was asked for.
  TraceWriter() = default;
  // Creates the file's folder and the file, before anything is flown.
  // Throws FlightError (runner/flight.h) when the file cannot be written.
  explicit TraceWriter(const std::string& path);

  bool writing() const { return out_.is_open(); }
  // Writes one complete event, after every event before it.
  void Write(const standin::HostEvent& event);
  // Closes the file. Throws FlightError when anything could not be written.
  void Close();

 private:
  std::string path_;
  std::ofstream out_;
  long frame_ = 0;  // the time slices written so far
};

}  // namespace runner
