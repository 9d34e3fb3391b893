// The checks of a flown scenario against what its file expects: the
// on-screen messages, each named glider's state and height at the end, the
// number of gliders left.
#pragma once

#include <string>
#include <vector>

#include "runner/flight/flight_record.h"
#include "runner/scenario/scenario.h"

namespace runner {

// The expectations the flight did not meet, one entry each, "FILE:LINE:
// what" (every part of it that is not met), in the order of the scenario's
// expectations; none when it met them all.
std::vector<std::string> CheckExpectations(const Scenario& scenario, const FlightRecord& record);

}  // namespace runner
