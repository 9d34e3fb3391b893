// The report of a flight, or of a frame-rate sweep, as one self-contained
// HTML page: nothing loaded from elsewhere (the pictures are inline SVG, the
// style inline CSS, no script). A flight's page holds its title and summary,
// the findings (each a link to its moment in the flight log), the pictures
// (ground track and height, heading lag), the contract violations, the
// expectations and the flight log with times. A sweep's page holds the table
// and the lag by frame rate, then each rate's flight as above.
#pragma once

#include <string>

#include "runner/flight/flight_record.h"
#include "runner/flight/sweep.h"

namespace runner {

std::string RenderHtmlReport(const FlightRecord& record);
std::string RenderSweepHtmlReport(const SweepResult& result);

}  // namespace runner
