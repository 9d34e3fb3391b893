// The summary of a run of flights for programs to read (--json): per
// scenario its result, expectations met and failed, contract violations,
// host calls, the gliders at the end, and what the flight analysis found:
// the findings, the largest heading jump, the heading lag's time constant
// and every tow's geometry. Written through nlohmann's json.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runner/flight/flight_record.h"

namespace runner {

// One scenario of the run: flown (record), or refused (error).
struct FlightOutcome {
  std::string scenario;  // the file, or the built-in scenario's name
  int status = 0;        // exit_status.h
  std::optional<FlightRecord> record;
  std::string error;  // when it could not be flown
};

// The summary's text, starting with kSummaryStart (output_file.h).
std::string SummaryJson(const std::vector<FlightOutcome>& flights, int status);

// The name of a result: "met", "not met", "bad input", ...
const char* ResultName(int status);

}  // namespace runner
