// The root of the plug-in's class chain (PositionBase, HeapUser, GliderFleet,
// FleetManager). It holds no data: its operations read the user aircraft from
// the host and work on the library-wide placement state, so that every class
// of the chain can call them.
//
// Why a chain: the plug-in's state is class-wide (static) or global, and the
// chain has one object, the global FleetManager `Fleet`. Loading the library
// constructs it, bases first, which sets the state up in order before the
// host calls any export: the placement records zeroed (PositionBase), the
// glider array emptied (GliderFleet), the tow cycle free (FleetManager).
// Unloading destroys it, and no destructor calls the host or frees anything.
// Each class adds a layer of operations that the classes above it call
// unqualified; none is used through a base pointer, and the destructor is
// the only virtual operation.
//
// Each class's members are defined in its own folder: PositionBase's in
// placement/, beside the placement state it works on (placement_state.h);
// HeapUser's, GliderFleet's and FleetManager's (and the glider record's) in
// fleet/, which builds on placement/ and is never included by it.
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
  // UserOrientation and UserPosition (GetUserAircraft, GetAircraftOrientation
  // and GetAircraftPosition, in that order).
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
  // converts it, ConvertTowHeading) from UserPosition, at the tow plane's
  // altitude.
  static HostPosition TowPoint(double distance);

 private:
  // SnapshotUserState's three calls, with the reference GetUserAircraft
  // filled left in `user` for further state calls on the user aircraft.
  static void SnapshotUserState(ObjectRef& user);
};

}  // namespace vantorel
#pragma GCC visibility pop
