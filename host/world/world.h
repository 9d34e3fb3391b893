// The simulated world that the stand-in host answers the plug-in's questions
// from: the user aircraft (the tow plane), the airport database, the
// reference direction, the terrain and the host's angle conversions.
//
// The world is plain data plus a few replaceable functions. A test or a
// scenario sets the data at any time (between frames, or from inside a
// replaced function); to inject a fault it replaces a function, or wraps
// the one in place:
//
//   auto terrain = host.world().terrain;
//   host.world().terrain = [terrain](const HostPosition& p) {
//     return p.x > 100 ? std::nan("") : terrain(p);
//   };
//
// Threading: read by the host slots on the host's thread, one call at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "abi/records.h"

namespace standin {

// One end of a runway: the direction it faces, in degrees, and where it is.
struct RunwayEnd {
  float headingDegrees = 0;
  vantorel::HostPosition position{};
};

struct Runway {
  RunwayEnd first;
  RunwayEnd second;
};

// An airport of the database: where it is and its runways, in the order the
// runway query lists them.
struct Airport {
  std::string name;
  vantorel::HostPosition location{};
  std::vector<Runway> runways;
};

// What the runway query (QueryRunways) answers: its result (0 for no result) and
// the runways it lists, in order. The host writes the list whatever the
// result, so a failed query that still lists runways shows whether the
// plug-in honours the 0.
struct RunwayAnswer {
  std::int32_t result = 0;
  std::vector<Runway> runways;
};

// An angle in radians brought into (-pi, pi]; a value that is not a finite
// number is returned as it is.
double NormalizeAngle(double radians);

class World {
 public:
  World();
  // The replaceable functions refer to this world's data.
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // --- The user aircraft -----------------------------------------------------
  // The reference that GetUserAircraft fills; the state calls must pass it back.
  vantorel::ObjectRef userAircraftRef{{0x55534552, 0x41435246, 1}};
  vantorel::HostPosition userPosition{};        // GetAircraftPosition
  vantorel::HostOrientation userOrientation{};  // GetAircraftOrientation
  float towDistanceScale = 1.0f;                // GetTowDistanceScale

  // --- Airports ----------------------------------------------------------------
  // How the runway query picks the airports it lists:
  //   kEveryNear: every airport whose location is within `nearDistance`
  //     (horizontally) of the queried position, airport by airport; an
  //     airport near but without runways gives a nonzero result with an
  //     empty list (a scenario's typed runways, one airport);
  //   kNearestByRunwayEnd: the one airport whose nearest runway end is the
  //     nearest, when within `nearDistance` (an airport database's world;
  //     an airport without runways is never found).
  // With no airport that near the query answers 0.
  enum class AirportChoice { kEveryNear, kNearestByRunwayEnd };
  AirportChoice airportChoice = AirportChoice::kEveryNear;
  std::vector<Airport> airports;
  double nearDistance = 10000.0;

  // The reference direction, in degrees, that GetReferenceDirection reports.
  std::int32_t referenceDirection = 0;

  // --- Terrain -------------------------------------------------------------
  // The ground elevation everywhere, unless `terrain` is replaced.
  double fieldElevation = 0.0;

  // --- Replaceable functions; each starts as the in-memory world's ----------
  // QueryRunways: the answer for a queried position (the airports above).
  std::function<RunwayAnswer(const vantorel::HostPosition&)> runwaysNear;
  // GroundElevation: the ground elevation under a position (fieldElevation).
  std::function<double(const vantorel::HostPosition&)> terrain;
  // ConvertLineupHeading and ConvertTowHeading: the host's conversions of a line-up heading and of
  // the tow plane's heading, both radians (NormalizeAngle).
  std::function<double(float)> convertLineupHeading;
  std::function<double(float)> convertTowHeading;

  // The in-memory answer to the runway query, whatever runwaysNear is now.
  RunwayAnswer AirportRunwaysNear(const vantorel::HostPosition& position) const;
};

}  // namespace standin
