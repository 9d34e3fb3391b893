// The flight's picture: the title, the ground track with the legend and the
// close-up beside it, the height over time and the findings, one page.
#include "runner/report/plot.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "runner/report/plot_parts.h"

namespace runner {

using namespace plot;

namespace {

// The findings under the height chart, numbered as on the pictures; returns
// where the list ends.
double DrawFindings(std::ostringstream& svg, const FlightRecord& r, double top) {
  const std::vector<Finding>& findings = r.analysis.findings;
  if (findings.empty()) return top;
  Text(svg, kMapLeft, top, "Findings", " font-size=\"14\" font-weight=\"bold\" fill=\"#37474f\"");
  double y = top + 4;
  const std::size_t shown = 14;
  for (std::size_t i = 0; i < findings.size() && i < shown; ++i) {
    y += 17;
    char time[32];
    std::snprintf(time, sizeof time, "%.2f s", findings[i].time);
    Text(svg, kMapLeft, y, std::to_string(i + 1),
         std::string(" font-size=\"12\" font-weight=\"bold\" fill=\"") + kFindingColour + "\"");
    Text(svg, kMapLeft + 26, y, time, " font-size=\"12\" fill=\"#5f6368\"");
    Text(svg, kMapLeft + 100, y, findings[i].text, " font-size=\"12\"");
  }
  std::size_t rest =
      findings.size() - std::min(findings.size(), shown) + std::size_t(r.analysis.unlisted);
  if (rest > 0) {
    y += 17;
    Text(svg, kMapLeft + 26, y, std::to_string(rest) + " more in the flight log",
         " font-size=\"12\" fill=\"#5f6368\"");
  }
  return y;
}

// The gliders the user chose: those of the fleet built last.
int ChosenGliders(const FlightRecord& r, int* fleets) {
  int last = 0;
  for (const GliderTrack& g : r.gliders) last = std::max(last, g.fleet);
  int count = 0;
  for (const GliderTrack& g : r.gliders) count += g.fleet == last ? 1 : 0;
  *fleets = last;
  return count;
}

// The middle of the first fleet's tracks, and how many metres across the
// close-up must be (`aspect` its width over its height) to show them whole
// with a margin; left as they are when the first fleet has no track.
void FrameFirstFleet(const FlightRecord& r, double aspect, double* north, double* east,
                     double* across) {
  double minN = 0, maxN = 0, minE = 0, maxE = 0;
  bool any = false;
  for (const GliderTrack& g : r.gliders) {
    if (g.fleet != 1) continue;
    for (const GliderPoint& p : g.points) {
      if (!any) {
        minN = maxN = p.position.x;
        minE = maxE = p.position.y;
        any = true;
      }
      minN = std::min(minN, p.position.x);
      maxN = std::max(maxN, p.position.x);
      minE = std::min(minE, p.position.y);
      maxE = std::max(maxE, p.position.y);
    }
  }
  if (!any) return;
  *north = (minN + maxN) / 2;
  *east = (minE + maxE) / 2;
  *across = std::max({(maxE - minE) * 1.3, (maxN - minN) * 1.3 * aspect, 100.0});
}

}  // namespace

std::string LineColour(std::size_t index) { return Colour(index); }

std::string RenderPlot(const FlightRecord& r, const std::string& idPrefix) {
  MapFrame map = FitMap(r);
  map.id = idPrefix + "map";

  std::ostringstream svg;
  std::string title = r.scenario.title.empty() ? r.scenario.file : r.scenario.title;
  Text(svg, kMapLeft, 32, title, " font-size=\"20\" font-weight=\"bold\" fill=\"#202124\"");
  int fleets = 0;
  int chosen = ChosenGliders(r, &fleets);
  char sub[240];
  std::snprintf(sub, sizeof sub, "%s · %d frames a second · %s · %d glider%s%s",
                r.scenario.file.c_str(), r.scenario.frameRate, Seconds(r.endTime, 0).c_str(),
                chosen, chosen == 1 ? "" : "s",
                fleets > 1 ? (", fleet built " + std::to_string(fleets) + " times").c_str() : "");
  Text(svg, kMapLeft, 54, sub, " font-size=\"12\" fill=\"#5f6368\"");
  DrawMap(svg, r, map, true);
  double sideBottom = DrawSide(svg, r, kMapTop + 6);
  double leftBottom = kMapTop + map.height;
  // A close-up of the line-up when the big map shows it small: beside the
  // map when the column there has room, else under the map, as wide. A
  // flight of another plug-in has no line-up: its close-up frames the first
  // fleet's tracks instead.
  if (map.scale < 0.5) {
    double north = r.scenario.startX, east = r.scenario.startY;
    for (const GliderTrack& g : r.gliders) {
      if (g.linedUp) {
        north = g.linedUp->position.x;
        east = g.linedUp->position.y;
        break;
      }
    }
    bool beside = sideBottom + 34 + kCloseUpHeight <= leftBottom;
    double left = beside ? kSideLeft : kMapLeft, width = beside ? kSideWidth : kMapWidth;
    double top = (beside ? sideBottom : leftBottom + 6) + 34;
    Text(svg, left, top - 10, r.vantorelRules ? "Around the line-up" : "Around the first objects",
         " font-size=\"14\" font-weight=\"bold\" fill=\"#37474f\"");
    // Half a unit a metre, the line-up 100 m from the left edge.
    double across = width / 0.5;
    east += across / 2 - 100;
    if (!r.vantorelRules) FrameFirstFleet(r, width / kCloseUpHeight, &north, &east, &across);
    MapFrame close = CloseUp(north, east, across, left, top, width, kCloseUpHeight);
    close.id = idPrefix + "closeup";
    DrawMap(svg, r, close, false);
    (beside ? sideBottom : leftBottom) = top + kCloseUpHeight;
  }
  double profileTop = std::max(leftBottom, sideBottom) + 56;
  DrawProfile(svg, r, profileTop);
  double total = DrawFindings(svg, r, profileTop + kProfileHeight + 50) + 30;

  std::ostringstream out;
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\""
      << Num(total) << "\" viewBox=\"0 0 " << kWidth << " " << Num(total)
      << "\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n";
  out << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  out << svg.str() << "</svg>\n";
  return out.str();
}

}  // namespace runner
