// The host flying the gliders that the plug-in lets go, as the simulator's
// own AI does: a glider released with a heading, an attitude and a speed
// keeps them, glides down at a shallow angle until it meets the ground, rolls
// out and stops. Gliders the plug-in never released are not touched: a
// lined-up glider stays where it was put, a towed one where it was last
// pushed.
//
// The host takes a glider over when its tow phase becomes free (the release
// push, TowPhase::kFree in host/core/object_lifecycle.h); taking the object back
// (ReleaseObject) ends its flight. It reads no slot calls of its own.
//
// Units: positions in metres, speeds (SetObjectSpeed) in kilometres per hour.
//
// Threading: the host's thread only, like everything of the stand-in host.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/core/host_objects.h"

namespace standin {

// How high above the ground an aircraft's reference point stands on its
// wheels: where the plug-in puts a lined-up glider above its runway end.
constexpr double kStandingHeight = 3.5;

class AiFlight {
 public:
  struct Settings {
    double glideRatio = 30;         // metres forward per metre down
    double rollDeceleration = 2.5;  // metres per second², on the ground
    double standingHeight = kStandingHeight;
    double metresPerSecondPerSpeedUnit = 1 / 3.6;  // SetObjectSpeed's speed is km/h
  };

  // How the host flies a free glider: the part of its life after the tow,
  // which the tow phase calls free and the pushes cannot tell apart.
  enum class Phase { kGliding, kRolling, kStopped };

  // What happened to a glider, for the flight log.
  struct Moment {
    enum class Kind { kReleased, kTouchedDown, kStopped, kTakenBack };
    Kind kind;
    int objectId;
    vantorel::HostPosition position;
    double speed;  // the host's speed units
  };

  using Ground = std::function<double(const vantorel::HostPosition&)>;

  AiFlight() = default;
  explicit AiFlight(Settings settings) : settings_(settings) {}

  // Told of every step in an object's life (ObjectRegistry::StageListener).
  void OnStage(const HostObject& object, ObjectStage stage);

  // Flies every released glider for `seconds`.
  void Advance(ObjectRegistry& objects, double seconds, const Ground& ground);

  // The phase of a glider the host flies, or nullptr for one it does not fly.
  const Phase* PhaseOf(int objectId) const;
  bool Flies(int objectId) const { return PhaseOf(objectId) != nullptr; }

  // The moments since the last call, in the order they happened.
  std::vector<Moment> TakeMoments();

  const Settings& settings() const { return settings_; }

 private:
  Settings settings_;
  std::map<int, Phase> flying_;
  std::vector<Moment> moments_;
};

}  // namespace standin
