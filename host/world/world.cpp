#include "host/world/world.h"

#include <cmath>
#include <numbers>

namespace standin {

double NormalizeAngle(double radians) {
  if (!std::isfinite(radians)) return radians;
  constexpr double kPi = std::numbers::pi;
  double wrapped = std::remainder(radians, 2 * kPi);  // [-pi, pi]
  if (wrapped <= -kPi) wrapped += 2 * kPi;
  return wrapped;
}

World::World()
    : runwaysNear([this](const vantorel::HostPosition& p) { return AirportRunwaysNear(p); }),
      terrain([this](const vantorel::HostPosition&) { return fieldElevation; }),
      convertLineupHeading([](float radians) { return NormalizeAngle(radians); }),
      convertTowHeading([](float radians) { return NormalizeAngle(radians); }) {}

RunwayAnswer World::AirportRunwaysNear(const vantorel::HostPosition& position) const {
  RunwayAnswer answer;
  if (airportChoice == AirportChoice::kNearestByRunwayEnd) {
    const Airport* nearest = nullptr;
    double best = nearDistance;
    for (const Airport& airport : airports) {
      for (const Runway& runway : airport.runways) {
        for (const RunwayEnd* end : {&runway.first, &runway.second}) {
          double d = std::hypot(end->position.x - position.x, end->position.y - position.y);
          // The first of equally near airports, in the database's order.
          if (d < best || (d == best && nearest == nullptr)) {
            best = d;
            nearest = &airport;
          }
        }
      }
    }
    if (nearest != nullptr) {
      answer.result = 1;
      answer.runways = nearest->runways;
    }
    return answer;
  }
  for (const Airport& airport : airports) {
    double dx = airport.location.x - position.x;
    double dy = airport.location.y - position.y;
    if (std::hypot(dx, dy) > nearDistance) continue;
    answer.result = 1;
    answer.runways.insert(answer.runways.end(), airport.runways.begin(), airport.runways.end());
  }
  return answer;
}

}  // namespace standin
