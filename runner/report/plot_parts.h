// What the drawings of a flight's picture share: the layout of the page,
// the colours, a glider's track as lines, the findings' rings, and the
// drawings themselves, a file each (the ground track, the height profile,
// the legend; the lag has its own page, plot.h).
#pragma once

#include <cstddef>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runner/flight/flight_record.h"
#include "runner/report/label_placer.h"
#include "runner/report/svg_kit.h"

namespace runner::plot {

// The page, in SVG units.
inline constexpr double kWidth = 1120;
inline constexpr double kMapLeft = 70, kMapTop = 84, kMapWidth = 740, kMapMaxHeight = 620;
inline constexpr double kMapMinHeight = 260;
inline constexpr double kSideLeft = 850, kSideWidth = 250;
inline constexpr double kProfileHeight = 250;
inline constexpr double kCloseUpHeight = 190;

// The colours, a glider's its creation order's.
inline constexpr const char* kGliderColours[] = {"#e8710a", "#12a4a4", "#9334e6",
                                                 "#d93025", "#1a73e8", "#b06000"};
inline constexpr const char* kTowColour = "#263238";

// The colour of the i-th glider or line.
std::string Colour(std::size_t index);
inline constexpr const char* kFindingColour = "#c5221f";
inline constexpr const char* kJumpColour = "#80868b";
inline constexpr const char* kResetColour = "#7b1fa2";

// Whether a glider went from a to b faster than any aircraft flies: a
// jump (a hook where the tow plane is, far from the glider), not a flight.
bool IsJump(const TrackPoint& a, const TrackPoint& b);

// Marks the thinned track's segments as taken for labels.
template <typename Point, typename Xf, typename Yf>
void MarkTrack(LabelPlacer& placer, const std::vector<Point>& points, Xf x, Yf y) {
  std::size_t step = std::max<std::size_t>(1, points.size() / 700);
  for (std::size_t i = step; i < points.size(); i += step) {
    placer.MarkSegment(x(points[i - step]), y(points[i - step]), x(points[i]), y(points[i]));
  }
}

// Draws a glider's moving phases as separate lines: dashed while towed,
// solid in free flight; a jump between two frames as a thin dotted line.
// Returns whether there was a jump.
template <typename Xf, typename Yf>
bool GliderLines(std::ostringstream& svg, const GliderTrack& g, const std::string& colour, Xf x,
                 Yf y) {
  bool jumped = false;
  std::size_t i = 0;
  while (i < g.points.size()) {
    standin::TowPhase phase = g.points[i].phase;
    std::size_t j = i + 1;
    while (j < g.points.size() && g.points[j].phase == phase &&
           !IsJump(g.points[j - 1], g.points[j]))
      ++j;
    // Join each run to the point before it, so that the phases meet, unless
    // the glider jumped there.
    std::size_t from = i;
    if (i > 0 && !IsJump(g.points[i - 1], g.points[i])) {
      from = i - 1;
    } else if (i > 0) {
      jumped = true;
      const GliderPoint& a = g.points[i - 1];
      const GliderPoint& b = g.points[i];
      svg << "<line x1=\"" << Num(x(a)) << "\" y1=\"" << Num(y(a)) << "\" x2=\"" << Num(x(b))
          << "\" y2=\"" << Num(y(b)) << "\" stroke=\"" << kJumpColour
          << "\" stroke-width=\"1.2\" stroke-dasharray=\"1 4\"/>\n";
    }
    if (phase == standin::TowPhase::kTowed) {
      svg << "<polyline points=\"" << Polyline(g.points, from, j, x, y)
          << "\" fill=\"none\" stroke=\"" << colour
          << "\" stroke-width=\"1.6\" stroke-dasharray=\"5 3\" stroke-opacity=\"0.85\"/>\n";
    } else if (phase == standin::TowPhase::kFree) {
      svg << "<polyline points=\"" << Polyline(g.points, from, j, x, y)
          << "\" fill=\"none\" stroke=\"" << colour
          << "\" stroke-width=\"2.6\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n";
    }
    i = j;
  }
  return jumped;
}

// A finding: a red ring.
void Ring(std::ostringstream& svg, double x, double y, double r);

// Findings at one place of a picture share a ring; its label lists them.
struct FindingSpot {
  double x = 0, y = 0;
  std::vector<std::size_t> numbers;  // from 1
};

std::vector<FindingSpot> FindingSpots(
    const FlightRecord& r, const std::function<std::pair<double, double>(const Finding&)>& at);
// A spot's ring, with its findings' texts as the tooltip.
void SpotRing(std::ostringstream& svg, const FlightRecord& r, const FindingSpot& spot,
              double radius);
// The label of a spot: a line a kind of finding, with the numbers of the
// list, "1, 3, 5–7 lined up too close".
std::vector<std::string> SpotLines(const FlightRecord& r, const FindingSpot& spot);
// "1, 3, 5–7": runs of three or more as a range.
std::string NumberList(const std::vector<std::size_t>& numbers);

// --- The ground track (ground_track_drawing.cpp) -------------------------------

// Ground track: east to the right, north up, one scale for both.
struct MapFrame {
  double left = kMapLeft, top = kMapTop, width = kMapWidth, height = kMapMinHeight;
  double minNorth = 0, minEast = 0, scale = 1;
  std::string id = "map";
  double X(double east) const { return left + (east - minEast) * scale; }
  double Y(double north) const { return top + height - (north - minNorth) * scale; }
  double Xp(const vantorel::HostPosition& p) const { return X(p.y); }
  double Yp(const vantorel::HostPosition& p) const { return Y(p.x); }
};

// The frame that fits every track with a margin (the runways may lie
// beyond it), as tall as they need within kMapMinHeight and kMapMaxHeight.
MapFrame FitMap(const FlightRecord& r);
// The close-up: `across` metres wide round a point, in a rectangle.
MapFrame CloseUp(double north, double east, double across, double left, double top, double width,
                 double height);
// The ground track in a frame; `labels` adds the release labels, the north
// arrow and the titles that the close-up leaves out.
void DrawMap(std::ostringstream& svg, const FlightRecord& r, const MapFrame& f, bool labels);

// --- The height over time (height_profile_drawing.cpp) -------------------------

// The height above the field of the tow plane and every glider, the ground
// under each, the resets and the findings, from `top` down.
void DrawProfile(std::ostringstream& svg, const FlightRecord& r, double top);

// --- The legend (legend_drawing.cpp) -------------------------------------------

// The legend (every mark the picture uses, in the colours drawn) and the
// gliders' final states; returns where it ends.
double DrawSide(std::ostringstream& svg, const FlightRecord& r, double top);

}  // namespace runner::plot
