// The flight log as a person reads it: what happened when, the gliders at
// the end, the messages, the contract violations and the expectations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runner/flight/flight_record.h"

namespace runner {

std::string FormatReport(const FlightRecord& record);

// How many expectations the scenario gives.
int ExpectationCount(const Scenario& scenario);

// One line on how the flight went: "scenarios/x.scn: met (all 3
// expectations, no contract violation)".
std::string ResultLine(const FlightRecord& record);

// The information record the plug-in filled in DLLInit, field by field:
// `record` is the record's bytes as the host holds them (StandInHost::
// infoBytes). A field still holding the bytes the host put there before
// DLLInit (StandInHost::HostInfoByte) is "(unfilled)"; a text with no
// terminator within its field is "(not terminated ...)" with its first
// bytes; a text is never read past its field.
std::string FormatInfo(const std::string& plugin, const std::uint8_t* record, int sdk);
// One text field of that record, at `offset`, as FormatInfo shows it.
std::string InfoText(const std::uint8_t* record, std::size_t offset);

// The report in its three parts, for a flight that prints it as it goes:
// the head (what is flown), one line a log entry, and the rest (the gliders
// at the end, the violations, the expectations). FormatReport is the three.
std::string FormatReportHead(const Scenario& scenario, const std::string& plugin, long frames,
                             double endTime);
std::string FormatLogLine(const LogEntry& entry);
std::string FormatReportTail(const FlightRecord& record);

}  // namespace runner
