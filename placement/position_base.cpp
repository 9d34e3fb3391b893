#include "placement/position_base.h"

#include <cmath>

#include "kit/host_calls.h"
#include "placement/placement_state.h"

namespace vantorel {

PositionBase::PositionBase() {
  UserPosition = HostPosition{0.0, 0.0, 0.0};
  UserOrientation = HostOrientation{0.0, 0.0, 0.0};
  LineupOrigin = HostPosition{0.0, 0.0, 0.0};
  LineupOrientation = HostOrientation{0.0, 0.0, 0.0};
}

PositionBase::~PositionBase() = default;

void PositionBase::SnapshotUserState() {
  // The host's name for the user aircraft; valid for these calls only.
  ObjectRef user;
  SnapshotUserState(user);
}

void PositionBase::SnapshotUserState(ObjectRef& user) {
  host::GetUserAircraft(&user);
  host::GetAircraftOrientation(&user, &UserOrientation);
  host::GetAircraftPosition(&user, &UserPosition);
}

PolarPoint PositionBase::PolarOffset(double originFirst, double originSecond, double heading,
                                     double distance) {
  return PolarPoint{originFirst + distance * std::cos(heading),
                    originSecond + distance * std::sin(heading)};
}

}  // namespace vantorel
