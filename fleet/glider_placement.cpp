// A glider's place: in the line-up behind LineupOrigin, and behind the tow
// plane with its orientation eased toward the tow plane's. The geometry is
// placement's (PositionBase, the placement state); what a glider takes from
// it is decided here.
#include "fleet/glider_fleet.h"
#include "placement/float_width.h"
#include "placement/placement_state.h"
#include "placement/tow_following.h"

namespace vantorel {

namespace {

// Every glider of the line-up stands this far above the line-up origin.
constexpr double kGliderAboveOrigin = 0.5;

// The easing factor for the tow plane's heading. A heading that is not a
// number fails the range test and gives the factor beyond the limit.
double TowEasingFor(double heading) {
  const double limit = double(kTowHeadingLimit);
  if (heading >= -limit && heading <= limit) return kTowEasing;
  return kTowEasingBeyondLimit;
}

double Eased(double from, double to, double factor) { return from + factor * (to - from); }

}  // namespace

void GliderRecord::PlaceInLineup(std::int32_t index) {
  PolarPoint place = PositionBase::PolarOffset(LineupOrigin.x, LineupOrigin.y,
                                               LineupOrientation.heading, double(-index));
  position = HostPosition{place.first, place.second, LineupOrigin.altitude + kGliderAboveOrigin};
  orientation = LineupOrientation;
}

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

}  // namespace vantorel
