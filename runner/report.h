// The flight log as a person reads it: what happened when, the gliders at
// the end, the messages, the contract violations and the expectations.
#pragma once

#include <string>

#include "runner/flight_record.h"

namespace runner {

std::string FormatReport(const FlightRecord& record);

// The report in its three parts, for a flight that prints it as it goes:
// the head (what is flown), one line a log entry, and the rest (the gliders
// at the end, the violations, the expectations). FormatReport is the three.
std::string FormatReportHead(const Scenario& scenario, const std::string& plugin, long frames,
                             double endTime);
std::string FormatLogLine(const LogEntry& entry);
std::string FormatReportTail(const FlightRecord& record);

}  // namespace runner
