// The flight log as a person reads it: what happened when, the gliders at
// the end, the messages, the contract violations and the expectations.
#pragma once

#include <string>

#include "runner/flight_record.h"

namespace runner {

std::string FormatReport(const FlightRecord& record);

}  // namespace runner
