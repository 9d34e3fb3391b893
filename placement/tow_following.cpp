#include "placement/tow_following.h"

#include "kit/host_calls.h"
#include "placement/placement_state.h"
#include "placement/position_base.h"

namespace vantorel {

HostOrientation TowSmoothedOrientation;
HostPosition TowTargetPosition;

HostPosition PositionBase::TowPoint(double distance) {
  const double theta = host::ConvertTowHeading(float(UserOrientation.heading));
  PolarPoint point = PolarOffset(UserPosition.x, UserPosition.y, theta, distance);
  return HostPosition{point.first, point.second, UserPosition.altitude};
}

}  // namespace vantorel
