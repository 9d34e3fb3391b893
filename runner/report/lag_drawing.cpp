// The heading lag behind the tow plane over time, a line a glider or a rate.
#include <algorithm>
#include <cmath>

#include "runner/report/flight_analysis.h"
#include "runner/report/plot.h"
#include "runner/report/plot_parts.h"

namespace runner {

using namespace plot;

std::string RenderLagPlot(const std::string& title, const std::vector<LagLine>& lines,
                          double endTime, const std::string& idPrefix) {
  // The legend in rows under the title, each entry a sample of its line.
  const double left = kMapLeft, width = kWidth - kMapLeft - 20, height = 300;
  std::ostringstream legend;
  double lx = left, ly = 66;
  for (const LagLine& line : lines) {
    double w = 40 + 6.8 * double(line.label.size()) + 24;
    if (lx + w > left + width && lx > left) {
      lx = left;
      ly += 18;
    }
    legend << "<line x1=\"" << Num(lx) << "\" y1=\"" << Num(ly) << "\" x2=\"" << Num(lx + 32)
           << "\" y2=\"" << Num(ly) << "\" stroke=\"" << line.colour << "\" stroke-width=\"2.2\""
           << (line.dash.empty() ? "" : " stroke-dasharray=\"" + line.dash + "\"") << "/>\n";
    Text(legend, lx + 38, ly + 4, line.label, " font-size=\"12\"");
    lx += w;
  }
  const double top = ly + 16;
  double end = std::max(endTime, 1.0);
  // The range the lines mostly show: the largest lag once each glider has
  // caught up with the tow plane (a hook may snap the heading round).
  double range = 1, beyond = 0;
  for (const LagLine& line : lines) {
    range = std::max(range, SettledLag(line.points));
    for (const LagPoint& p : line.points) beyond = std::max(beyond, std::fabs(p.lag));
  }
  double step = NiceStep(2 * range, 6);
  range = std::ceil(range * 1.1 / step) * step;
  auto X = [&](double t) { return left + t / end * width; };
  auto Y = [&](double lag) {
    return top + height / 2 - std::clamp(lag, -range, range) / range * (height / 2);
  };
  std::ostringstream svg;
  double total = top + height + 40;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\""
      << Num(total) << "\" viewBox=\"0 0 " << kWidth << " " << Num(total)
      << "\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n";
  svg << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg << "<clipPath id=\"" << idPrefix << "lag\"><rect x=\"" << left << "\" y=\"" << Num(top - 2)
      << "\" width=\"" << width << "\" height=\"" << height + 4 << "\"/></clipPath>\n";
  Text(svg, left, 28, title, " font-size=\"16\" font-weight=\"bold\" fill=\"#202124\"");
  Text(svg, left, 46,
       "degrees the glider's heading trails the tow plane's, positive: it has yet to turn right" +
           std::string(beyond > range ? "; lags beyond ±" + Num(range) + "° (up to " + Num(beyond) +
                                            "°) drawn at the edge"
                                      : ""),
       " font-size=\"11\" fill=\"#5f6368\"");
  svg << legend.str();
  DrawTimeGrid(svg, {left, top, width, height}, end, {-range, range, step}, X, Y,
               [](double v) { return Num(v) + "°"; });
  svg << "<g clip-path=\"url(#" << idPrefix << "lag)\">\n";
  for (const LagLine& line : lines) {
    std::string points;
    auto flush = [&]() {
      if (points.empty()) return;
      svg << "<polyline points=\"" << points << "\" fill=\"none\" stroke=\"" << line.colour
          << "\" stroke-width=\"1.6\" stroke-linejoin=\"round\""
          << (line.dash.empty() ? "" : " stroke-dasharray=\"" + line.dash + "\"") << "/>\n";
      points.clear();
    };
    for (const LagPoint& p : line.points) {
      if (p.startsTow) flush();
      points += Num(X(p.time)) + "," + Num(Y(p.lag)) + " ";
    }
    flush();
  }
  svg << "</g>\n</svg>\n";
  return svg.str();
}

std::vector<LagLine> GliderLagLines(const FlightRecord& r) {
  std::vector<LagLine> lines;
  for (std::size_t i = 0; i < r.gliders.size(); ++i) {
    LagLine line;
    for (const LagPoint& p : r.analysis.lag) {
      if (p.objectId == r.gliders[i].objectId) line.points.push_back(p);
    }
    if (line.points.empty()) continue;
    line.points.front().startsTow = true;
    bool fleets = r.gliders.back().fleet > 1;
    line.label =
        r.gliders[i].name + (fleets ? " (fleet " + std::to_string(r.gliders[i].fleet) + ")" : "");
    line.colour = Colour(i);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string RenderFlightLagPlot(const FlightRecord& r, const std::string& idPrefix) {
  // A line a glider object, in its colour on the flight picture.
  return RenderLagPlot("Heading lag behind the tow plane", GliderLagLines(r), r.endTime, idPrefix);
}

}  // namespace runner
