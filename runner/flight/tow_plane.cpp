#include "runner/flight/tow_plane.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

namespace runner {

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180;
constexpr double kGravity = 9.81;

// The same double, to the bit (a -0 is not a 0 to a sine).
bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The signed turn from `from` to `to`, radians, in (-pi, pi].
double ShorterTurn(double from, double to) {
  double d = std::remainder(to - from, 2 * std::numbers::pi);
  return d <= -std::numbers::pi ? d + 2 * std::numbers::pi : d;
}

double Approach(double value, double target, double step) {
  if (value < target) return std::min(target, value + step);
  return std::max(target, value - step);
}

std::string Describe(const TowSegment& s) {
  char text[160];
  switch (s.kind) {
    case TowSegment::Kind::kTaxi:
      std::snprintf(text, sizeof text, "taxi to (%.0f, %.0f) at %.0f m/s", s.x, s.y, s.speed);
      break;
    case TowSegment::Kind::kTakeOff:
      std::snprintf(text, sizeof text, "take-off roll, lift-off at %.0f m/s", s.speed);
      break;
    case TowSegment::Kind::kClimb:
      if (s.height) {
        std::snprintf(text, sizeof text, "climb at %.1f m/s to %.0f m", s.rate, *s.height);
      } else {
        std::snprintf(text, sizeof text, "climb at %.1f m/s", s.rate);
      }
      break;
    case TowSegment::Kind::kLevel:
      if (s.height) {
        std::snprintf(text, sizeof text, "level off at %.0f m", *s.height);
      } else {
        std::snprintf(text, sizeof text, "level off");
      }
      break;
    case TowSegment::Kind::kTurn:
      std::snprintf(text, sizeof text, "turn%s to %03.0f at %.1f deg/s",
                    s.direction == TowSegment::Direction::kLeft    ? " left"
                    : s.direction == TowSegment::Direction::kRight ? " right"
                                                                   : "",
                    std::fmod(std::fmod(s.headingDegrees, 360) + 360, 360), s.rate);
      break;
    case TowSegment::Kind::kSpeed:
      std::snprintf(text, sizeof text, "speed to %.0f m/s", s.speed);
      break;
    case TowSegment::Kind::kStraight:
      std::snprintf(text, sizeof text, "straight on for %.0f s", s.duration);
      break;
    case TowSegment::Kind::kLand:
      std::snprintf(text, sizeof text, "land, sinking at %.1f m/s", s.rate);
      break;
  }
  return text;
}

}  // namespace

int CompassDegrees(double headingRadians) {
  int degrees = int(std::lround(headingRadians / kRadiansPerDegree)) % 360;
  return degrees < 0 ? degrees + 360 : degrees;
}

TowPlane::TowPlane(std::vector<TowSegment> plan, double x, double y, double headingDegrees,
                   double fieldElevation, double standingHeight, Ground ground)
    : plan_(std::move(plan)),
      fieldElevation_(fieldElevation),
      standingHeight_(standingHeight),
      ground_(std::move(ground)) {
  state_.x = x;
  state_.y = y;
  state_.heading = headingDegrees * kRadiansPerDegree;
  SettleOnGround();
}

void TowPlane::SettleOnGround() { state_.altitude = ground_(state_.x, state_.y) + standingHeight_; }

vantorel::HostPosition TowPlane::Position() const { return {state_.x, state_.y, state_.altitude}; }

vantorel::HostOrientation TowPlane::Orientation() const {
  Attitude& a = attitude_;
  if (a.made && a.airborne == state_.airborne && SameBits(a.heading, state_.heading) &&
      SameBits(a.speed, state_.speed) && SameBits(a.climbRate, state_.climbRate) &&
      SameBits(a.turnRate, state_.turnRate)) {
    return a.orientation;
  }
  a = {true,    state_.airborne, state_.heading, state_.speed, state_.climbRate, state_.turnRate,
       Orient()};
  return a.orientation;
}

vantorel::HostOrientation TowPlane::Orient() const {
  double heading = std::remainder(state_.heading, 2 * std::numbers::pi);
  if (heading <= -std::numbers::pi) heading += 2 * std::numbers::pi;
  double pitch = 0, bank = 0;
  if (state_.airborne && state_.speed > 0) {
    pitch = std::atan2(state_.climbRate, state_.speed);
    bank = std::atan(state_.speed * state_.turnRate / kGravity);
  }
  return {pitch, heading, bank};
}

double TowPlane::HeightAboveGround() const { return state_.altitude - ground_(state_.x, state_.y); }

std::vector<Moment> TowPlane::TakeMoments() {
  std::vector<Moment> out;
  out.swap(moments_);
  return out;
}

// Starts the next segments that are due; a segment whose goal holds already
// (a climb without a height, say) ends at once and lets the next one start.
void TowPlane::StartSegments(double now) {
  while (!active_ && next_ < plan_.size() && plan_[next_].notBefore <= now + 1e-9) {
    const TowSegment& segment = plan_[next_];
    moments_.push_back({now, "tow plane: " + Describe(segment)});
    active_ = true;
    segmentTime_ = 0;
    if (Step(segment, 0)) {
      active_ = false;
      ++next_;
    }
  }
}

void TowPlane::Advance(double now, double dt) {
  now_ = now;
  StartSegments(now);
  state_.turnRate = 0;
  if (active_) {
    const TowSegment& segment = plan_[next_];
    segmentTime_ += dt;
    if (Step(segment, dt)) {
      active_ = false;
      ++next_;
    }
  }
  // Move along the heading; the vertical speed counts in the air only.
  state_.x += state_.speed * dt * std::cos(state_.heading);
  state_.y += state_.speed * dt * std::sin(state_.heading);
  if (state_.airborne) {
    state_.altitude += state_.climbRate * dt;
    double floor = ground_(state_.x, state_.y) + standingHeight_;
    if (state_.altitude <= floor) {
      state_.altitude = floor;
      if (active_ && plan_[next_].kind == TowSegment::Kind::kLand) {
        state_.airborne = false;
        state_.climbRate = 0;
        moments_.push_back({now + dt, "tow plane: touch-down"});
      }
    }
  } else {
    SettleOnGround();
  }
  if (levelAfterMove_) {
    state_.climbRate = 0;
    levelAfterMove_ = false;
  }
  // A goal reached by this step's movement shows in the next step's start.
  StartSegments(now + dt);
}

bool TowPlane::Step(const TowSegment& segment, double dt) {
  TowPlaneState& s = state_;
  switch (segment.kind) {
    case TowSegment::Kind::kTaxi: {
      double dx = segment.x - s.x, dy = segment.y - s.y;
      double distance = std::hypot(dx, dy);
      if (distance < 1e-6) {
        s.speed = 0;
        return true;
      }
      s.heading = std::atan2(dy, dx);
      // Slow down on the last step so that the movement ends on the point.
      s.speed = dt > 0 ? std::min(segment.speed, distance / dt) : segment.speed;
      return false;
    }
    case TowSegment::Kind::kTakeOff:
      if (s.airborne) return true;
      s.speed = std::min(segment.speed, s.speed + segment.accel * dt);
      if (s.speed >= segment.speed) {
        s.airborne = true;
        s.climbRate = segment.rate;
        moments_.push_back({now_ + dt, "tow plane: lift-off"});
        return true;
      }
      return false;
    case TowSegment::Kind::kClimb:
    case TowSegment::Kind::kLevel: {
      if (!segment.height) {
        s.climbRate = segment.kind == TowSegment::Kind::kClimb ? segment.rate : 0;
        return true;
      }
      double gap = fieldElevation_ + *segment.height - s.altitude;
      double rate = segment.kind == TowSegment::Kind::kClimb ? segment.rate
                                                             : std::copysign(segment.rate, gap);
      if (gap * rate <= 0) {  // there already, or past it
        s.climbRate = 0;
        return true;
      }
      if (dt > 0 && std::fabs(gap) <= std::fabs(rate) * dt) {
        s.climbRate = gap / dt;
        levelAfterMove_ = true;
        return true;
      }
      s.climbRate = rate;
      return false;
    }
    case TowSegment::Kind::kTurn: {
      double target = segment.headingDegrees * kRadiansPerDegree;
      double left = ShorterTurn(s.heading, target);  // signed, right positive
      double turn = left;
      if (segment.direction == TowSegment::Direction::kRight && turn < 0)
        turn += 2 * std::numbers::pi;
      if (segment.direction == TowSegment::Direction::kLeft && turn > 0)
        turn -= 2 * std::numbers::pi;
      if (std::fabs(turn) < 1e-9) return true;
      double rate = segment.rate * kRadiansPerDegree;
      double step = rate * dt;
      if (std::fabs(turn) <= step) {
        s.heading += turn;
        if (dt > 0) s.turnRate = turn / dt;
        return true;
      }
      s.heading += std::copysign(step, turn);
      s.turnRate = std::copysign(rate, turn);
      return false;
    }
    case TowSegment::Kind::kSpeed:
      s.speed = Approach(s.speed, segment.speed, segment.accel * dt);
      return s.speed == segment.speed;
    case TowSegment::Kind::kStraight:
      return segmentTime_ >= segment.duration - 1e-9;
    case TowSegment::Kind::kLand:
      if (s.airborne) {
        s.climbRate = -segment.rate;
        return false;
      }
      s.speed = Approach(s.speed, 0, segment.accel * dt);
      return s.speed == 0;
  }
  return true;
}

}  // namespace runner
