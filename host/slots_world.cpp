// Host slots that answer questions about the world: the user aircraft, the
// runways, the terrain, and the host's angle conversions.
#include "host/stand_in_host.h"

namespace standin {

using namespace vantorel;

// TODO(world): answer from the world model.
std::int32_t StandInHost::QueryRunways(const HostPosition*, RunwayQueryResult*, std::int32_t*) {
  Violation("host slot 87 is not answered yet");
  return 0;
}
void StandInHost::GetUserAircraft(ObjectRef* ref) { *ref = world_.userAircraftRef; }
void StandInHost::GetAircraftPosition(const ObjectRef*, HostPosition*) {
  Violation("host slot 118 is not answered yet");
}
void StandInHost::GetAircraftOrientation(const ObjectRef*, HostOrientation*) {
  Violation("host slot 120 is not answered yet");
}
void StandInHost::GetTowDistanceScale(const ObjectRef*, float*) {
  Violation("host slot 167 is not answered yet");
}
double StandInHost::GroundElevation(const HostPosition*) {
  Violation("host slot 183 is not answered yet");
  return 0;
}
void StandInHost::GetReferenceDirection(DirectionRecord*) {
  Violation("host slot 186 is not answered yet");
}
double StandInHost::ConvertLineupHeading(float) {
  Violation("host slot 209 is not answered yet");
  return 0;
}
double StandInHost::ConvertTowHeading(float) {
  Violation("host slot 210 is not answered yet");
  return 0;
}

}  // namespace standin
