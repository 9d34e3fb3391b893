// What a flight leaves behind: the log of moments, the tracks of the tow
// plane and of every glider object, the on-screen messages, the final state
// of every glider, and anything that went wrong. Written by FlyScenario
// (flight.h), read by the report and the plot.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plugin/host_abi.h"
#include "runner/scenario.h"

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

// How a glider object was moving when a point of its track was taken.
enum class TrackPhase { kLinedUp, kTowed, kHolding, kFree };

struct GliderPoint : TrackPoint {
  TrackPhase phase = TrackPhase::kLinedUp;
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
  double speed = 0;   // the host's units (km/h)
  double height = 0;  // above the ground
};

struct ShownMessage {
  double time = 0;
  std::string text;
  int duration = 0;
  int repeats = 1;  // shown this many times in a row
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
  std::vector<ShownMessage> messages;   // runs of the same text collapsed, the first kMessagesKept
  long messagesNotKept = 0;             // the runs after those
  std::vector<std::string> violations;  // the first the host keeps
  long violationsNotKept = 0;
  std::vector<std::string> failures;  // expectations not met, "FILE:LINE: ..."
  long hostCalls = 0;

  bool ok() const { return violations.empty() && failures.empty(); }

  static constexpr std::size_t kMessagesKept = 1000;
};

}  // namespace runner
