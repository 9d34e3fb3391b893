#include "placement/tow_following.h"

#include "fleet/glider_fleet.h"
#include "placement/float_width.h"
#include "placement/placement_state.h"
#include "plugin/host_calls.h"

namespace vantorel {

HostOrientation TowSmoothedOrientation;
HostPosition TowTargetPosition;

namespace {

// The easing factor for the tow plane's heading. A heading that is not a
// number fails the range test and gives the factor beyond the limit.
double TowEasingFor(double heading) {
  const double limit = double(kTowHeadingLimit);
  if (heading >= -limit && heading <= limit) return kTowEasing;
  return kTowEasingBeyondLimit;
}

double Eased(double from, double to, double factor) { return from + factor * (to - from); }

}  // namespace

void GliderFleet::TowStep(std::int32_t index) {
  SnapshotUserState();
  gliders[index].UpdateTowTarget();
  gliders[index].needsPush = 1;
}

void GliderRecord::UpdateTowTarget() {
  const double distance = double(Narrow(kTowDistanceFactor * TowDistanceScale));
  // Each value is computed once and stored in both places, the library's
  // record and the glider's, rather than stored and copied.
  const HostPosition target = PositionBase::TowPoint(distance);
  TowTargetPosition = target;
  const double factor = TowEasingFor(UserOrientation.heading);
  const HostOrientation eased = {
      Eased(TowSmoothedOrientation.first, UserOrientation.first, factor),
      Eased(TowSmoothedOrientation.heading, UserOrientation.heading, factor),
      Eased(TowSmoothedOrientation.third, UserOrientation.third, factor)};
  TowSmoothedOrientation = eased;
  orientation = eased;
  position = target;
}

HostPosition PositionBase::TowPoint(double distance) {
  const double theta = host::ConvertTowHeading(float(UserOrientation.heading));
  PolarPoint point = PolarOffset(UserPosition.x, UserPosition.y, theta, distance);
  return HostPosition{point.first, point.second, UserPosition.altitude};
}

}  // namespace vantorel
