#include "runner/plot_parts.h"

#include <cmath>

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

std::string SpotLabel(const FindingSpot& spot) {
  if (spot.numbers.size() > 3) {
    return std::to_string(spot.numbers.front()) + "–" + std::to_string(spot.numbers.back());
  }
  std::string label;
  for (std::size_t n : spot.numbers) label += (label.empty() ? "" : ",") + std::to_string(n);
  return label;
}

}  // namespace runner::plot
