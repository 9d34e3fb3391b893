// The pictures of a flight, as SVG: the ground track from above (runways,
// hills, the tow plane, every glider, where each was lined up, hooked,
// released and came down, and the findings) with the height over time below
// it; and the heading lag of the towed gliders over time.
//
// `idPrefix` starts every id the picture defines, so that several pictures
// can stand in one page.
#pragma once

#include <string>
#include <vector>

#include "runner/flight/flight_record.h"

namespace runner {

std::string RenderPlot(const FlightRecord& record, const std::string& idPrefix = "");

// One line of the lag picture: one glider object's tows.
struct LagLine {
  std::string label;
  std::string colour;
  std::string dash;  // an SVG dash array, or empty for a solid line
  std::vector<LagPoint> points;
};

// A flight's lag, a line a glider object, labelled with its name (and its
// fleet when the flight built more than one).
std::vector<LagLine> GliderLagLines(const FlightRecord& record);

// The lag over time, seconds from 0 to `endTime`, as wide as the height
// chart of the flight's picture, so that their times line up; the legend
// above it. Lags beyond what the lines mostly show (a snap on the hook) are
// drawn at the edge and said so.
std::string RenderLagPlot(const std::string& title, const std::vector<LagLine>& lines,
                          double endTime, const std::string& idPrefix = "");

// The lag of a flight's towed gliders, a line a glider, in its colour.
std::string RenderFlightLagPlot(const FlightRecord& record, const std::string& idPrefix = "");

// The colour of the i-th glider or line.
std::string LineColour(std::size_t index);

}  // namespace runner
