// What a flight leaves behind: the log of moments, the tracks of the tow
// plane and of every glider object, the on-screen messages, the final state
// of every glider, and anything that went wrong. Written by FlyScenario
// (flight.h), read by the report and the plot.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "abi/records.h"
#include "host/core/object_lifecycle.h"
#include "host/core/violation.h"
#include "runner/scenario/scenario.h"

namespace runner {

struct LogEntry {
  double time = 0;
  std::string text;
};

struct TrackPoint {
  double time = 0;
  vantorel::HostPosition position{};
  double ground = 0;  // the ground elevation under the point
};

struct GliderPoint : TrackPoint {
  // The glider's tow phase, as the host told it, when the point was taken.
  standin::TowPhase phase = standin::TowPhase::kLinedUp;
};

struct GliderTrack {
  int objectId = 0;  // the host object's creation order
  std::string name;  // "GLD1"; a later fleet's GLD1 is another track
  int fleet = 0;     // which fleet build it belongs to, from 1
  std::vector<GliderPoint> points;
  std::optional<TrackPoint> linedUp;
  std::vector<TrackPoint> attached;  // where towing began (again)
  std::vector<TrackPoint> held;      // where the plug-in stopped moving it, unreleased
  std::optional<TrackPoint> released;
  std::optional<TrackPoint> touchedDown;
  std::optional<TrackPoint> stopped;
  std::optional<double> takenBack;  // when the plug-in handed the object back

  // At the end of the flight.
  bool alive = true;
  GliderState state = GliderState::kLinedUp;
  vantorel::HostPosition position{};
  vantorel::HostOrientation orientation{};
  double speed = 0;        // the speed the plug-in last set, the host's units (km/h)
  double movingSpeed = 0;  // km/h: how fast the host saw it move over its last frame
  double height = 0;       // above the ground
};

struct ShownMessage {
  double time = 0;
  std::string text;
  int duration = 0;
  int repeats = 1;  // shown this many times in a row
};

// Something the host noticed about how a glider moves: not a breach of the
// contract, but what a user would see in the simulator (a heading snapping
// round, a glider jumping across the field, one standing inside a hill).
struct Finding {
  enum class Kind {
    kHeadingJump,  // the heading changed by more than 30 degrees between two frames
    kTeleport,     // moved faster than 150 m/s between two frames
    kBelowGround,  // placed or pushed below the ground under it
    kInsideHill,   // below the ground, where the ground is a hill
    kCloseLineUp,  // lined up closer to another glider than a glider's span
    kOffRunway,    // lined up off the runway it lined up on
  };
  Kind kind = Kind::kHeadingJump;
  double time = 0;
  long frame = 0;
  std::string glider;  // "GLD1"
  int objectId = 0;
  double figure = 0;  // degrees, metres per second or metres, as the text says
  vantorel::HostPosition position{};
  std::string text;  // the sentence in the log, without the time
};

// One tow of one glider, from its hook (or re-hook) to its release, hold or
// hand-back: how far the glider was from the tow plane's tow point and from
// the tow plane, and how far its heading lagged behind the tow plane's.
// Medians over histograms (offsets to 0.05 m, lags to 0.01 degrees).
struct TowGeometry {
  std::string glider;
  int objectId = 0;
  double start = 0, end = 0;
  long frames = 0;
  double medianOffset = 0, maxOffset = 0;  // metres, glider to the tow point
  double medianRope = 0, maxRope = 0;      // metres, glider to the tow plane
  double medianLag = 0, maxLag = 0;        // degrees, the size of the lag
};

// The towed glider's heading lag behind the tow plane at a time, degrees,
// positive when the glider has yet to turn right.
struct LagPoint {
  double time = 0;
  double lag = 0;
  int objectId = 0;
  bool startsTow = false;  // the first point of a tow: a line starts here
};

// What the flight analysis (flight_analysis.h) found.
struct FlightFindings {
  std::vector<Finding> findings;  // in time order; the first ones of each kind and glider
  long unlisted = 0;              // findings beyond those kept
  std::vector<TowGeometry> tows;
  std::vector<LagPoint> lag;  // thinned to a few thousand points, the peaks kept
  // The largest heading change between two frames of any glider, degrees
  // (the true turn, the wrap at +-180 not counted).
  double largestJump = 0;
  double largestJumpTime = 0;
  std::string largestJumpGlider;
  // The heading lag's time constant, seconds, fitted from its decay after
  // the tow plane stops turning; empty when no tow gave such a decay.
  std::optional<double> lagTimeConstant;
  long lagFitFrames = 0;
};

struct FlightRecord {
  Scenario scenario;
  std::string plugin;
  double frameSeconds = 0;
  long frames = 0;
  double endTime = 0;

  std::vector<LogEntry> log;         // in time order; empty when the flight printed it as it went
  std::vector<TrackPoint> towTrack;  // thinned on a long flight, see FlightLog::kMaxTrackPoints
  std::optional<double> liftOff;
  std::vector<GliderTrack> gliders;
  std::vector<ShownMessage> messages;  // runs of the same text collapsed, the first kMessagesKept
  long messagesNotKept = 0;            // the runs after those
  std::vector<standin::Violation> violations;  // the first the host keeps
  long violationsNotKept = 0;
  // The slots the plug-in called that the stand-in host does not answer, as
  // StandInHost::UnansweredText says; empty when there were none.
  std::string unanswered;
  std::vector<std::string> failures;  // expectations not met, "FILE:LINE: ..."
  // With FlightOptions::skipUnplayableActions: the actions skipped, each
  // with its scenario line and why.
  std::vector<std::string> skippedActions;
  long hostCalls = 0;
  std::vector<double> resets;  // when the host reset the fleet
  FlightFindings analysis;
  // Vantorel's own rules and findings were looked for (the behaviour
  // level); without them, only what holds for any plug-in of this host.
  bool vantorelRules = true;

  // When the plug-in crashed or hung, or Ctrl-C stopped the flight: what
  // stopped it ("the plug-in crashed: SIGSEGV ...", "interrupted at frame
  // 1200"). The record then holds what was flown up to there, and its
  // expectations were not checked.
  std::string stopped;

  bool ok() const { return stopped.empty() && violations.empty() && failures.empty(); }

  static constexpr std::size_t kMessagesKept = 1000;
};

}  // namespace runner
