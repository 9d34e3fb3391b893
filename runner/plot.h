// The picture of a flight, as SVG: the ground track from above (runways,
// hills, the tow plane, every glider, where each was lined up, hooked,
// released and came down) and below it the height over time.
#pragma once

#include <string>

#include "runner/flight_record.h"

namespace runner {

std::string RenderPlot(const FlightRecord& record);

}  // namespace runner
