#include "airports/airport_places.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace airports {

namespace {

constexpr double kDegree = std::numbers::pi / 180;
constexpr double kCellDegrees = 0.1;
constexpr int kColumns = int(360 / kCellDegrees);

// A longitude difference brought into [-180, 180).
double LongitudeDifference(double from, double to) {
  double d = std::fmod(to - from + 540.0, 360.0);
  if (d < 0) d += 360;
  return d - 180;
}

}  // namespace

LocalFrame::LocalFrame(double latitude, double longitude)
    : latitude_(latitude),
      longitude_(longitude),
      eastScale_(kEarthRadius * kDegree * std::cos(latitude * kDegree)) {}

Point LocalFrame::ToFrame(double latitude, double longitude) const {
  return Point{(latitude - latitude_) * kEarthRadius * kDegree,
               LongitudeDifference(longitude_, longitude) * eastScale_};
}

double TrueBearing(double latitude1, double longitude1, double latitude2, double longitude2) {
  double phi1 = latitude1 * kDegree, phi2 = latitude2 * kDegree;
  double dLambda = LongitudeDifference(longitude1, longitude2) * kDegree;
  double y = std::sin(dLambda) * std::cos(phi2);
  double x = std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda);
  double bearing = std::atan2(y, x) / kDegree;
  if (bearing < 0) bearing += 360;
  return bearing >= 360 ? 0 : bearing;
}

double GreatCircleDistance(double latitude1, double longitude1, double latitude2,
                           double longitude2) {
  double phi1 = latitude1 * kDegree, phi2 = latitude2 * kDegree;
  double dPhi = phi2 - phi1;
  double dLambda = LongitudeDifference(longitude1, longitude2) * kDegree;
  double a = std::sin(dPhi / 2) * std::sin(dPhi / 2) +
             std::cos(phi1) * std::cos(phi2) * std::sin(dLambda / 2) * std::sin(dLambda / 2);
  return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(a)));
}

LatLon RunwayCentre(const AirportRecord& airport) {
  // About the first end, so that an airport across the date line is not
  // averaged to the other side of the earth.
  const RunwayEndRecord& first = airport.runways.front().ends[0];
  double latitude = 0, east = 0;
  std::size_t n = 0;
  for (const LandRunway& runway : airport.runways) {
    for (const RunwayEndRecord& end : runway.ends) {
      latitude += end.latitude;
      east += LongitudeDifference(first.longitude, end.longitude);
      ++n;
    }
  }
  double longitude = first.longitude + east / double(n);
  if (longitude >= 180) longitude -= 360;
  if (longitude < -180) longitude += 360;
  return LatLon{latitude / double(n), longitude};
}

NeighbourIndex::Cell NeighbourIndex::CellOf(double latitude, double longitude) {
  int row = int(std::floor(latitude / kCellDegrees));
  int column = int(std::floor((longitude + 180) / kCellDegrees)) % kColumns;
  return Cell{row, column};
}

NeighbourIndex::NeighbourIndex(const AirportDatabase& database) : database_(database) {
  for (std::size_t i = 0; i < database.airports.size(); ++i) {
    for (const LandRunway& runway : database.airports[i].runways) {
      for (const RunwayEndRecord& end : runway.ends) {
        std::vector<std::size_t>& cell = cells_[CellOf(end.latitude, end.longitude)];
        if (cell.empty() || cell.back() != i) cell.push_back(i);
      }
    }
  }
}

std::vector<std::size_t> NeighbourIndex::Near(const LatLon& point, double range) const {
  double dLatitude = range / (kEarthRadius * kDegree);
  double farthestLatitude = std::min(90.0, std::abs(point.latitude) + dLatitude);
  double cosine = std::cos(farthestLatitude * kDegree);
  double dLongitude = cosine > 1e-6 ? dLatitude / cosine : 360;
  Cell low = CellOf(point.latitude - dLatitude, point.longitude);
  Cell high = CellOf(point.latitude + dLatitude, point.longitude);
  int columnSpan = dLongitude >= 180 ? kColumns : int(std::ceil(dLongitude / kCellDegrees)) + 1;
  Cell centre = CellOf(point.latitude, point.longitude);
  std::vector<std::size_t> found;
  for (int row = low.row; row <= high.row; ++row) {
    int first = columnSpan >= kColumns ? 0 : centre.column - columnSpan;
    int last = columnSpan >= kColumns ? kColumns - 1 : centre.column + columnSpan;
    for (int column = first; column <= last; ++column) {
      auto cell = cells_.find(Cell{row, ((column % kColumns) + kColumns) % kColumns});
      if (cell == cells_.end()) continue;
      found.insert(found.end(), cell->second.begin(), cell->second.end());
    }
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  std::erase_if(found, [&](std::size_t i) {
    for (const LandRunway& runway : database_.airports[i].runways) {
      for (const RunwayEndRecord& end : runway.ends) {
        if (GreatCircleDistance(point.latitude, point.longitude, end.latitude, end.longitude) <=
            range) {
          return false;
        }
      }
    }
    return true;
  });
  return found;
}

}  // namespace airports
