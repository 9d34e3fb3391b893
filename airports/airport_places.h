// Where an airport database's runways lie in the stand-in host's world: a
// flat frame of metres (first component north, second east) about a point
// on the earth, the true bearing along a runway, and the airports near a
// point.
//
// The frame is the equirectangular one about its origin, on a sphere of the
// earth's mean radius: north = R Δlatitude, east = R cos(latitude of the
// origin) Δlongitude (the longitude difference taken the short way, across
// the date line too). Over the few tens of kilometres of an airport and its
// neighbours it is within a few metres of the true distances, away from the
// poles.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "airports/airport_database.h"

namespace airports {

inline constexpr double kEarthRadius = 6371008.8;  // metres, the mean radius

struct Point {
  double north = 0;  // metres
  double east = 0;
};

class LocalFrame {
 public:
  LocalFrame(double latitude, double longitude);
  Point ToFrame(double latitude, double longitude) const;

 private:
  double latitude_;
  double longitude_;
  double eastScale_;  // metres per degree of longitude
};

// The true bearing, degrees clockwise from north in [0, 360), of the great
// circle from the first point to the second at the first.
double TrueBearing(double latitude1, double longitude1, double latitude2, double longitude2);

// The great-circle distance in metres.
double GreatCircleDistance(double latitude1, double longitude1, double latitude2,
                           double longitude2);

// An airport's reference point where the format gives none: the mean of its
// runway ends. REQUIRES: the airport has a runway.
struct LatLon {
  double latitude = 0;
  double longitude = 0;
};
LatLon RunwayCentre(const AirportRecord& airport);

// The airports that have a land runway, found by where their runway ends
// are: a grid of cells a tenth of a degree of latitude high.
// REQUIRES: the database outlives the index.
class NeighbourIndex {
 public:
  explicit NeighbourIndex(const AirportDatabase& database);
  // The airports (indices into the database, in its order) with a runway
  // end within `range` metres of the point.
  std::vector<std::size_t> Near(const LatLon& point, double range) const;

 private:
  struct Cell {
    int row, column;
    bool operator==(const Cell&) const = default;
  };
  struct CellHash {
    std::size_t operator()(const Cell& cell) const {
      return std::size_t(cell.row) * 73856093u ^ std::size_t(cell.column);
    }
  };
  static Cell CellOf(double latitude, double longitude);

  const AirportDatabase& database_;
  std::unordered_map<Cell, std::vector<std::size_t>, CellHash> cells_;
};

}  // namespace airports
