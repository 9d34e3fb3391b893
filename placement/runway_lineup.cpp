// The line-up's origin: a runway end near the user aircraft, and its heading.
#include <cmath>
#include <cstring>

#include "kit/host_calls.h"
#include "placement/float_width.h"
#include "placement/placement_state.h"
#include "placement/position_base.h"

namespace vantorel {

namespace {

constexpr double kPi = 3.141592653589793;
// A first end facing more than this many degrees away from the reference
// direction is the one taken.
constexpr double kFirstEndBeyondDegrees = 90.0;
// The line-up origin stands this far above the runway end.
constexpr double kOriginAboveRunwayEnd = 3.0;

}  // namespace

void PositionBase::FindLineupOrigin() {
  // The host's name for the user aircraft; valid for these calls only.
  ObjectRef user;
  SnapshotUserState(user);
  host::GetTowDistanceScale(&user, &TowDistanceScale);

  RunwayQueryResult result;
  std::memset(&result, 0, sizeof result);
  std::int32_t hostCount = 0;
  if (host::QueryRunways(&UserPosition, &result, &hostCount) == 0) return;

  // The host owns the entries; they are read here and never kept.
  for (const RunwayEntry* entry = result.first; entry != nullptr; entry = entry->next) {
    DirectionRecord direction;
    host::GetReferenceDirection(&direction);
    // A plain difference, brought into no angular range, truncated toward
    // zero: 90.5 and -90.9 count as 90 apart, 94.5 as 94.
    double difference = double(direction.referenceDirection) - double(entry->firstHeadingDegrees);
    bool first = std::fabs(std::trunc(difference)) > kFirstEndBeyondDegrees;
    float headingDegrees = first ? entry->firstHeadingDegrees : entry->secondHeadingDegrees;
    LineupOrigin = first ? entry->firstPosition : entry->secondPosition;
    float headingRadians = float(Narrow(double(headingDegrees) * kPi / 180.0));
    LineupOrientation.heading = host::ConvertLineupHeading(headingRadians);
    LineupOrigin.altitude += kOriginAboveRunwayEnd;
  }
}

}  // namespace vantorel
