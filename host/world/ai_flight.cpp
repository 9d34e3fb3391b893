#include "host/world/ai_flight.h"

#include <algorithm>
#include <cmath>

namespace standin {

void AiFlight::OnStage(const HostObject& object, ObjectStage stage) {
  if (stage == ObjectStage::kTakenBack) {
    if (flying_.erase(object.id) > 0) {
      moments_.push_back({Moment::Kind::kTakenBack, object.id, object.position, 0});
    }
  } else if (object.towPhase() == TowPhase::kFree && !flying_.contains(object.id)) {
    flying_[object.id] = Phase::kGliding;
    moments_.push_back({Moment::Kind::kReleased, object.id, object.position, object.speed});
  }
}

void AiFlight::Advance(ObjectRegistry& objects, double seconds, const Ground& ground) {
  for (auto& [id, phase] : flying_) {
    HostObject* object = objects.FindById(id);
    if (object == nullptr || !object->live()) continue;
    if (phase == Phase::kStopped) continue;
    vantorel::HostPosition& position = object->position;
    double speed = double(object->speed) * settings_.metresPerSecondPerSpeedUnit;
    double heading = object->orientation.heading;
    double distance = speed * seconds;
    if (phase == Phase::kRolling) {
      double slower = std::max(0.0, speed - settings_.rollDeceleration * seconds);
      distance = (speed + slower) / 2 * seconds;
      speed = slower;
    }
    position.x += distance * std::cos(heading);
    position.y += distance * std::sin(heading);
    double floor = ground(position) + settings_.standingHeight;
    if (phase == Phase::kGliding) {
      position.altitude -= distance / settings_.glideRatio;
      if (position.altitude <= floor) {
        position.altitude = floor;
        phase = Phase::kRolling;
        object->orientation.first = 0;
        object->orientation.third = 0;
        moments_.push_back({Moment::Kind::kTouchedDown, id, position, double(object->speed)});
      }
    } else {
      position.altitude = floor;
      object->speed = float(speed / settings_.metresPerSecondPerSpeedUnit);
      if (speed == 0) {
        phase = Phase::kStopped;
        moments_.push_back({Moment::Kind::kStopped, id, position, 0});
      }
    }
  }
}

const AiFlight::Phase* AiFlight::PhaseOf(int objectId) const {
  auto it = flying_.find(objectId);
  return it == flying_.end() ? nullptr : &it->second;
}

std::vector<AiFlight::Moment> AiFlight::TakeMoments() {
  std::vector<Moment> taken;
  taken.swap(moments_);
  return taken;
}

}  // namespace standin
