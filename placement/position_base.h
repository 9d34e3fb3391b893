// The root of the plug-in's class chain (PositionBase, HeapUser, GliderFleet,
// FleetManager). It holds no data: its operations read the user aircraft from
// the host and work on the library-wide placement state, so that every class
// of the chain can call them.
#pragma once

#include "abi/records.h"

// Hidden: the plug-in's own names, reached directly, never through the
// dynamic linker's tables.
#pragma GCC visibility push(hidden)

namespace vantorel {

// The two horizontal components of a point; the altitude is the caller's.
struct PolarPoint {
  double first;
  double second;
};

class PositionBase {
 public:
  // Sets all four placement records to zero (TowDistanceScale and the tow
  // records are left alone).
  PositionBase();
  virtual ~PositionBase();

  // Reads the user aircraft's orientation and position from the host into
  // UserOrientation and UserPosition (GetUserAircraft, GetAircraftOrientation and
  // GetAircraftPosition, in that order).
  static void SnapshotUserState();

  // The point `distance` along `heading` (radians) from the origin; a
  // negative distance lies behind the origin.
  static PolarPoint PolarOffset(double originFirst, double originSecond, double heading,
                                double distance);

  // Reads the user aircraft and the tow distance scale, asks the host for
  // the runways near the aircraft and sets LineupOrigin and the heading of
  // LineupOrientation from the chosen end of the last runway listed. A query
  // that fails or lists no runway leaves the line-up as it was.
  static void FindLineupOrigin();

  // The tow point `distance` along the tow plane's heading (as the host
  // converts it, ConvertTowHeading) from UserPosition, at the tow plane's altitude.
  static HostPosition TowPoint(double distance);

 private:
  // SnapshotUserState's three calls, with the reference GetUserAircraft filled left
  // in `user` for further state calls on the user aircraft.
  static void SnapshotUserState(ObjectRef& user);
};

}  // namespace vantorel
#pragma GCC visibility pop
