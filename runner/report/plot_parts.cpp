#include "runner/report/plot_parts.h"

#include <algorithm>
#include <cmath>

#include "runner/report/flight_analysis.h"
#include "runner/report/markup.h"

namespace runner::plot {

std::string Colour(std::size_t index) {
  return kGliderColours[index % (std::size(kGliderColours))];
}

bool IsJump(const TrackPoint& a, const TrackPoint& b) {
  double dt = b.time - a.time;
  double d = std::sqrt((b.position.x - a.position.x) * (b.position.x - a.position.x) +
                       (b.position.y - a.position.y) * (b.position.y - a.position.y) +
                       (b.position.altitude - a.position.altitude) *
                           (b.position.altitude - a.position.altitude));
  return dt > 0 && d / dt > 150;
}

// A finding: a red ring.
void Ring(std::ostringstream& svg, double x, double y, double r) {
  svg << "<circle cx=\"" << Num(x) << "\" cy=\"" << Num(y) << "\" r=\"" << Num(r)
      << "\" fill=\"none\" stroke=\"" << kFindingColour << "\" stroke-width=\"2\"/>\n";
}

std::vector<FindingSpot> FindingSpots(
    const FlightRecord& r, const std::function<std::pair<double, double>(const Finding&)>& at) {
  std::vector<FindingSpot> spots;
  const std::vector<Finding>& findings = r.analysis.findings;
  for (std::size_t i = 0; i < findings.size(); ++i) {
    std::pair<double, double> place = at(findings[i]);
    double x = place.first, y = place.second;
    auto near = std::find_if(spots.begin(), spots.end(), [&](const FindingSpot& s) {
      return std::hypot(s.x - x, s.y - y) < 6;
    });
    if (near == spots.end()) {
      spots.push_back({x, y, {i + 1}});
    } else {
      near->numbers.push_back(i + 1);
    }
  }
  return spots;
}

void SpotRing(std::ostringstream& svg, const FlightRecord& r, const FindingSpot& spot,
              double radius) {
  std::string tip;
  for (std::size_t n : spot.numbers) {
    tip += (tip.empty() ? "" : "\n") + std::to_string(n) + ". " + r.analysis.findings[n - 1].text;
  }
  svg << "<g><title>" << EscapeMarkup(tip) << "</title>\n";
  Ring(svg, spot.x, spot.y, radius);
  svg << "</g>\n";
}

std::vector<std::string> SpotLines(const FlightRecord& r, const FindingSpot& spot) {
  std::vector<Finding::Kind> kinds;
  for (std::size_t n : spot.numbers) {
    Finding::Kind kind = r.analysis.findings[n - 1].kind;
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
  }
  std::vector<std::string> lines;
  for (Finding::Kind kind : kinds) {
    std::vector<std::size_t> numbers;
    for (std::size_t n : spot.numbers) {
      if (r.analysis.findings[n - 1].kind == kind) numbers.push_back(n);
    }
    lines.push_back(NumberList(numbers) + " " + FindingKindName(kind));
  }
  return lines;
}

std::string NumberList(const std::vector<std::size_t>& numbers) {
  std::string out;
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (!out.empty()) out += ", ";
    if (j - i >= 2) {
      out += std::to_string(numbers[i]) + "–" + std::to_string(numbers[j]);
    } else {
      out += std::to_string(numbers[i]);
      if (j > i) out += ", " + std::to_string(numbers[j]);
    }
    i = j + 1;
  }
  return out;
}

}  // namespace runner::plot
