#include "host/ai_flight.h"

#include <algorithm>
#include <cmath>

namespace standin {

namespace {

// The object that a state call names by its handle, or 0.
int HandleId(const HostEvent& event) {
  if (event.args.empty()) return 0;
  const Arg& arg = event.args[0];
  if (arg.kind != Arg::Kind::kObject || arg.text != "handle") return 0;
  return int(arg.integer);
}

HostObject* FindById(ObjectRegistry& objects, int id) {
  for (const auto& object : objects.all()) {
    if (object->id == id) return object.get();
  }
  return nullptr;
}

}  // namespace

void AiFlight::Observe(const HostEvent& event, ObjectRegistry& objects) {
  if (event.kind != HostEvent::Kind::kSlot) return;
  if (event.number == 4) {
    // The object itself, not its handle.
    if (event.args.empty() || event.args[0].kind != Arg::Kind::kObject) return;
    int id = int(event.args[0].integer);
    pushes_.erase(id);
    if (flying_.erase(id) > 0) {
      HostObject* object = FindById(objects, id);
      moments_.push_back(
          {Moment::Kind::kTakenBack, id, object ? object->position : vantorel::HostPosition{}, 0});
    }
    return;
  }
  int id = HandleId(event);
  if (id == 0) return;
  switch (event.number) {
    case 147:
      pushes_[id] = Push{true, false, false};
      break;
    case 119:
      pushes_[id].positioned = true;
      // The plug-in places the glider again: it is the plug-in's once more.
      flying_.erase(id);
      break;
    case 121:
      pushes_[id].oriented = true;
      break;
    case 129: {
      Push push = pushes_[id];
      pushes_.erase(id);
      if (!push.named || !push.oriented || push.positioned || flying_.count(id) > 0) break;
      HostObject* object = FindById(objects, id);
      if (object == nullptr || object->state != HostObject::State::kLive) break;
      double speed = event.args.size() > 1 ? event.args[1].real : 0;
      flying_[id] = Phase::kGliding;
      moments_.push_back({Moment::Kind::kReleased, id, object->position, speed});
      break;
    }
    default:
      break;
  }
}

void AiFlight::Advance(ObjectRegistry& objects, double seconds, const Ground& ground) {
  for (auto& [id, phase] : flying_) {
    HostObject* object = FindById(objects, id);
    if (object == nullptr || object->state != HostObject::State::kLive) continue;
    if (phase == Phase::kStopped) continue;
    vantorel::HostPosition& p = object->position;
    double speed = double(object->speed) * settings_.metresPerSecondPerSpeedUnit;
    double heading = object->orientation.heading;
    double distance = speed * seconds;
    if (phase == Phase::kRolling) {
      double slower = std::max(0.0, speed - settings_.rollDeceleration * seconds);
      distance = (speed + slower) / 2 * seconds;
      speed = slower;
    }
    p.x += distance * std::cos(heading);
    p.y += distance * std::sin(heading);
    double floor = ground(p) + settings_.standingHeight;
    if (phase == Phase::kGliding) {
      p.altitude -= distance / settings_.glideRatio;
      if (p.altitude <= floor) {
        p.altitude = floor;
        phase = Phase::kRolling;
        object->orientation.first = 0;
        object->orientation.third = 0;
        moments_.push_back({Moment::Kind::kTouchedDown, id, p, double(object->speed)});
      }
    } else {
      p.altitude = floor;
      object->speed = float(speed / settings_.metresPerSecondPerSpeedUnit);
      if (speed == 0) {
        phase = Phase::kStopped;
        moments_.push_back({Moment::Kind::kStopped, id, p, 0});
      }
    }
  }
}

const AiFlight::Phase* AiFlight::PhaseOf(int objectId) const {
  auto it = flying_.find(objectId);
  return it == flying_.end() ? nullptr : &it->second;
}

std::vector<AiFlight::Moment> AiFlight::TakeMoments() {
  std::vector<Moment> out;
  out.swap(moments_);
  return out;
}

}  // namespace standin
