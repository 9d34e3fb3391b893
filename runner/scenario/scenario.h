// A scenario: the world the stand-in host simulates, the tow plane's flight
// plan, what the user does and when, and what the flight is expected to show.
// Read from a text file by ParseScenario (scenario_parser.h); the format is
// described in scenarios/README.md, whose tables of statements come from the
// reader's own (scenario_parser.cpp).
//
// Units are the stand-in host's: metres (first component north, second
// east, altitude up), headings in degrees clockwise from north (0 points
// along the first component, 90 along the second), times in seconds, speeds
// in metres per second.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace runner {

// One end of a runway: where a take-off in its direction starts.
struct ScenarioRunwayEnd {
  double headingDegrees = 0;
  double x = 0;
  double y = 0;
  std::optional<double> altitude;  // the ground there when not given
  std::string designator;          // an airport database's ("27L"); empty when typed
};

struct ScenarioRunway {
  std::string name;
  ScenarioRunwayEnd first;
  ScenarioRunwayEnd second;
  double width = 30;
  int airport = -1;  // into Scenario::airports; -1 for a typed runway
};

// `airport ICAO [runway END]`: the airport of the database the world is
// made of (runner/scenario/scenario_airports.h), as written.
struct AirportChoice {
  std::string identifier;
  std::string runwayEnd;  // where the aircraft stands; empty: where 'aircraft' says
  int line = 0;
  int column = 0;        // of the identifier
  int runwayColumn = 0;  // of the runway end
};

// An airport of the database in the world: the one chosen first, then its
// neighbours, in the database's order.
struct ScenarioAirport {
  std::string identifier;
  std::string name;      // the database's bytes
  double elevation = 0;  // metres
  double latitude = 0;   // of the point the host's metres are measured from
  double longitude = 0;  //   (the same for all of them)
};

// A round hill on top of the field elevation: height × (1 + cos(π d / r)) / 2
// at a distance d < r from its centre.
struct ScenarioHill {
  double x = 0;
  double y = 0;
  double radius = 0;
  double height = 0;
};

// One segment of the tow plane's flight plan. Each runs until its goal is
// reached; the next starts then, or at its own start time if that is later.
struct TowSegment {
  enum class Kind {
    kTaxi,      // on the ground to (x, y) at speed, stopping there
    kTakeOff,   // roll along the heading with accel up to speed, lift off, climb at rate
    kClimb,     // vertical speed rate, until height when one is given
    kLevel,     // vertical speed 0; with a height, first climb or sink to it at rate
    kTurn,      // to heading at rate (degrees per second), left, right or the shorter way
    kSpeed,     // change speed to speed with accel
    kStraight,  // hold everything for duration seconds
    kLand,      // sink at rate to the ground, then brake at accel to a stop
  };
  enum class Direction { kShorter, kLeft, kRight };

  Kind kind = Kind::kStraight;
  double x = 0, y = 0;  // taxi
  double speed = 0;
  double accel = 0;
  double rate = 0;
  std::optional<double> height;  // above the field elevation
  double headingDegrees = 0;
  Direction direction = Direction::kShorter;
  double duration = 0;
  double notBefore = 0;  // the segment starts no earlier than this time
  int line = 0;          // where it was written
};

// Something the user does at a time.
struct UserAction {
  enum class Kind {
    kMenu,     // select the menu entry `text` of the menu `menu`
    kPick,     // choose the pop-up item whose text is `text`
    kOk,       // press the OK button of the open window
    kKey,      // press the binding of the key command `command` (a tag or display name)
    kKeyPair,  // press the binding (first, second)
    kBind,     // bind the key command `command` to (first, second)
    kReset,    // the host resets the fleet (its ResetFleet callback)
  };
  Kind kind = Kind::kOk;
  double time = 0;
  std::string menu;
  std::string text;
  std::string command;
  std::int32_t first = 0;
  std::int32_t second = 0;
  int line = 0;
};

// The state a scenario expects a glider in at the end, in the words it is
// written in. The host's tow phase (standin::TowPhase) gives the first three;
// a free glider is flying or landed by how the host's AI flies it
// (standin::AiFlight::Phase), which no push of the plug-in tells.
enum class GliderState {
  kLinedUp,  // where the plug-in first put it, never moved since
  kTowed,    // the plug-in moved it on the last frame
  kHolding,  // moved by the plug-in once, not on the last frame, not released
  kFlying,   // released, flown by the host, still in the air
  kLanded,   // released, flown by the host, back on the ground
};
const char* GliderStateName(GliderState state);
std::optional<GliderState> GliderStateFromName(const std::string& name);
// "lined-up, towed, ...": every state's name, in the order above.
std::string GliderStateNames();

struct GliderExpectation {
  std::string name;
  GliderState state = GliderState::kLinedUp;
  std::optional<double> minHeight;  // above the ground at the end
  int line = 0;
};

struct Expectations {
  // The on-screen messages in order, a run of the same text counted once.
  std::optional<std::vector<std::string>> messages;
  int messagesLine = 0;
  std::vector<GliderExpectation> gliders;
  std::optional<int> gliderCount;  // live glider objects at the end
  int gliderCountLine = 0;
};

// A scenario's frame rate, in whole frames a second, from kMinFrameRate to
// kMaxFrameRate; and the longest flight, which is flown frame by frame: a
// day, in seconds.
inline constexpr int kMinFrameRate = 1;
inline constexpr int kMaxFrameRate = 1000;
inline constexpr double kLongestFlight = 86400;

struct Scenario {
  std::string file;  // for messages
  std::string title;

  int frameRate = 30;
  double elevation = 0;
  std::vector<ScenarioHill> hills;
  std::int32_t referenceDirection = 0;
  float towDistanceScale = 2.5f;
  double airportRange = 20000;
  std::vector<ScenarioRunway> runways;
  std::optional<AirportChoice> airport;
  // Made from the database for `airport`; its runways are in `runways`.
  std::vector<ScenarioAirport> airports;
  bool elevationGiven = false;  // `elevation` was written

  double startX = 0, startY = 0, startHeadingDegrees = 0;

  std::vector<TowSegment> flight;
  std::vector<UserAction> actions;  // in time order (stable for equal times)
  std::optional<double> end;        // seconds; else a little after the last entry
  // Actions after an end set shorter than the file's (fly --duration): not
  // done, and the log says so at the end.
  std::vector<UserAction> actionsAfterEnd;

  Expectations expect;

  // The ground elevation at a point: the field elevation plus the hills.
  double GroundAt(double x, double y) const;
  // When the flight ends.
  double EndTime() const;
};

}  // namespace runner
