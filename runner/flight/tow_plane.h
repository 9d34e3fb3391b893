// The tow plane (the user aircraft) as a simple kinematic model: a point
// with a heading, a speed along it and a vertical speed, flown segment after
// segment of a flight plan (taxi, take-off, climb, level off, turn, change
// speed, fly straight). No forces, no wind: each segment steers the state
// toward its goal at the rate it gives and ends when the goal is reached.
//
// On the ground the aircraft stands `standingHeight` above the terrain; in
// the air it keeps its vertical speed, and never sinks below that height.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "abi/records.h"
#include "runner/scenario/scenario.h"

namespace runner {

struct TowPlaneState {
  double x = 0;
  double y = 0;
  double altitude = 0;
  double heading = 0;    // radians, clockwise from the first component; any range
  double speed = 0;      // metres per second along the heading
  double climbRate = 0;  // metres per second, in the air
  double turnRate = 0;   // radians per second, positive to the right
  bool airborne = false;
};

// A moment worth a line in the flight log.
struct Moment {
  double time = 0;
  std::string text;
};

class TowPlane {
 public:
  using Ground = std::function<double(double x, double y)>;

  // REQUIRES: every segment's notBefore is not negative.
  TowPlane(std::vector<TowSegment> plan, double x, double y, double headingDegrees,
           double fieldElevation, double standingHeight, Ground ground);

  // Flies from `now` to `now + dt`.
  void Advance(double now, double dt);

  const TowPlaneState& state() const { return state_; }
  // The aircraft's position and orientation as the host reports them: the
  // heading brought into (-pi, pi], the first angle the pitch, the third the
  // bank (positive to the right).
  vantorel::HostPosition Position() const;
  vantorel::HostOrientation Orientation() const;
  double HeightAboveGround() const;
  bool PlanDone() const { return next_ >= plan_.size() && !active_; }

  // The moments since the last call: segments begun, lift-off.
  std::vector<Moment> TakeMoments();

 private:
  void StartSegments(double now);
  bool Step(const TowSegment& segment, double dt);  // true when the goal is reached
  void SettleOnGround();
  vantorel::HostOrientation Orient() const;  // Orientation's, made afresh

  std::vector<TowSegment> plan_;
  std::size_t next_ = 0;
  bool active_ = false;
  bool levelAfterMove_ = false;  // the step reached a height: level off after moving
  double segmentTime_ = 0;
  double fieldElevation_;
  double standingHeight_;
  Ground ground_;
  TowPlaneState state_;
  std::vector<Moment> moments_;
  double now_ = 0;
  // The tow plane holds its heading for most of a flight, and Orientation
  // is asked for more than once a frame: the last orientation with what it
  // was made from, kept rather than made again.
  struct Attitude {
    bool made = false, airborne = false;
    double heading = 0, speed = 0, climbRate = 0, turnRate = 0;
    vantorel::HostOrientation orientation{};
  };
  mutable Attitude attitude_;
};

// A compass heading in whole degrees, 0 to 359, for logs.
int CompassDegrees(double headingRadians);

}  // namespace runner
