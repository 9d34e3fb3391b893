// The heading lag behind the tow plane over time, a line a glider or a rate.
#include <algorithm>
#include <cmath>

#include "runner/flight_analysis.h"
#include "runner/plot.h"
#include "runner/plot_parts.h"

namespace runner {

using namespace plot;

std::string RenderLagPlot(const std::string& title, const std::vector<LagLine>& lines,
                          double endTime, const std::string& idPrefix) {
  const double left = 70, top = 60, width = kWidth - left - 200, height = 300;
  double end = std::max(endTime, 1.0);
  // The range the lines mostly show: the largest lag once each glider has
  // caught up with the tow plane (a hook may snap the heading round).
  double range = 1, beyond = 0;
  for (const LagLine& line : lines) {
    range = std::max(range, SettledLag(*line.points));
    for (const LagPoint& p : *line.points) beyond = std::max(beyond, std::fabs(p.lag));
  }
  double step = NiceStep(2 * range, 6);
  range = std::ceil(range * 1.1 / step) * step;
  auto X = [&](double t) { return left + t / end * width; };
  auto Y = [&](double lag) {
    return top + height / 2 - std::clamp(lag, -range, range) / range * (height / 2);
  };
  std::ostringstream svg;
  double total = top + height + 70;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\""
      << Num(total) << "\" viewBox=\"0 0 " << kWidth << " " << Num(total)
      << "\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n";
  svg << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg << "<clipPath id=\"" << idPrefix << "lag\"><rect x=\"" << left << "\" y=\"" << top - 2
      << "\" width=\"" << width << "\" height=\"" << height + 4 << "\"/></clipPath>\n";
  Text(svg, left, 28, title, " font-size=\"16\" font-weight=\"bold\" fill=\"#202124\"");
  Text(svg, left, 46,
       "degrees the glider's heading trails the tow plane's, positive: it has yet to turn right" +
           std::string(beyond > range ? "; lags beyond ±" + Num(range) + "° (up to " + Num(beyond) +
                                            "°) drawn at the edge"
                                      : ""),
       " font-size=\"11\" fill=\"#5f6368\"");
  DrawTimeGrid(svg, {left, top, width, height}, end, {-range, range, step}, X, Y,
               [](double v) { return Num(v) + "°"; });
  svg << "<g clip-path=\"url(#" << idPrefix << "lag)\">\n";
  for (const LagLine& line : lines) {
    std::string points;
    auto flush = [&]() {
      if (points.empty()) return;
      svg << "<polyline points=\"" << points << "\" fill=\"none\" stroke=\"" << line.colour
          << "\" stroke-width=\"1.6\" stroke-linejoin=\"round\"/>\n";
      points.clear();
    };
    for (const LagPoint& p : *line.points) {
      if (p.startsTow) flush();
      points += Num(X(p.time)) + "," + Num(Y(p.lag)) + " ";
    }
    flush();
  }
  svg << "</g>\n";
  double ly = top + 10;
  for (const LagLine& line : lines) {
    svg << "<line x1=\"" << left + width + 20 << "\" y1=\"" << Num(ly) << "\" x2=\""
        << left + width + 46 << "\" y2=\"" << Num(ly) << "\" stroke=\"" << line.colour
        << "\" stroke-width=\"2\"/>\n";
    Text(svg, left + width + 52, ly + 4, line.label, " font-size=\"12\"");
    ly += 20;
  }
  svg << "</svg>\n";
  return svg.str();
}

std::string RenderFlightLagPlot(const FlightRecord& r, const std::string& idPrefix) {
  // A line a glider object, in its colour on the flight picture.
  std::vector<std::vector<LagPoint>> split(r.gliders.size());
  for (const LagPoint& p : r.analysis.lag) {
    for (std::size_t i = 0; i < r.gliders.size(); ++i) {
      if (r.gliders[i].objectId == p.objectId) split[i].push_back(p);
    }
  }
  std::vector<LagLine> lines;
  for (std::size_t i = 0; i < r.gliders.size(); ++i) {
    if (split[i].empty()) continue;
    split[i].front().startsTow = true;
    lines.push_back(
        {r.gliders[i].name +
             (r.gliders.size() > 3 ? " (fleet " + std::to_string(r.gliders[i].fleet) + ")" : ""),
         Colour(i), &split[i]});
  }
  return RenderLagPlot("Heading lag behind the tow plane", lines, r.endTime, idPrefix);
}

}  // namespace runner
