// What a scenario answers about itself: the ground under a point, when the
// flight ends, and the names of the glider states in scenario files.
#include "runner/scenario/scenario.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace runner {

const char* GliderStateName(GliderState state) {
  switch (state) {
    case GliderState::kLinedUp:
      return "lined-up";
    case GliderState::kTowed:
      return "towed";
    case GliderState::kHolding:
      return "holding";
    case GliderState::kFlying:
      return "flying";
    case GliderState::kLanded:
      return "landed";
  }
  return "?";
}

namespace {
constexpr GliderState kGliderStates[] = {GliderState::kLinedUp, GliderState::kTowed,
                                         GliderState::kHolding, GliderState::kFlying,
                                         GliderState::kLanded};
}  // namespace

std::optional<GliderState> GliderStateFromName(const std::string& name) {
  for (GliderState state : kGliderStates) {
    if (name == GliderStateName(state)) return state;
  }
  return std::nullopt;
}

std::string GliderStateNames() {
  std::string names;
  for (GliderState state : kGliderStates) {
    names += (names.empty() ? "" : ", ") + std::string(GliderStateName(state));
  }
  return names;
}

double Scenario::GroundAt(double x, double y) const {
  double ground = elevation;
  for (const ScenarioHill& hill : hills) {
    double d = std::hypot(x - hill.x, y - hill.y);
    if (d < hill.radius)
      ground += hill.height * (1 + std::cos(std::numbers::pi * d / hill.radius)) / 2;
  }
  return ground;
}

double Scenario::EndTime() const {
  if (end) return *end;
  double last = 0;
  for (const UserAction& action : actions) last = std::max(last, action.time);
  for (const TowSegment& segment : flight) last = std::max(last, segment.notBefore);
  return last + 10;
}

}  // namespace runner
