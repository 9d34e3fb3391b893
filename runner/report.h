// The flight log as a person reads it: what happened when, the gliders at
// the end, the messages, the contract violations and the expectations.
#pragma once

#include <string>

#include "runner/flight_record.h"

namespace standin {
class StandInHost;
}  // namespace standin

namespace runner {

std::string FormatReport(const FlightRecord& record);

// How many expectations the scenario gives.
int ExpectationCount(const Scenario& scenario);

// One line on how the flight went: "scenarios/x.scn: met (all 3
// expectations, no contract violation)".
std::string ResultLine(const FlightRecord& record);

// The information record the plug-in filled in DLLInit, field by field, as
// the host booted with `plugin` holds it. A text field still holding the
// bytes the host put there before DLLInit is "(unfilled)"; one with no
// terminator within its bytes is shown as "(not terminated: ...)"; a text is
// never read past its field.
std::string FormatInfo(const std::string& plugin, const standin::StandInHost& host, int sdk);

}  // namespace runner
