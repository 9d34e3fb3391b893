// The line-up surveyed across an airport database: at each chosen airport,
// for each end of each land runway, the aircraft stands at the end's
// threshold, heading along the runway, and a short scenario is flown there
// (the built-in one asks for three gliders through the options window, or
// the caller's, its world replaced by the airport and its neighbours, as
// `airport ICAO runway END` makes it: runner/scenario/scenario_airports.h). The
// direction record reports the reciprocal of the aircraft's heading, rounded
// to a whole degree, as the shipped scenarios set it (270 for an aircraft
// heading 90 at the 09 end): the value with which the plug-in's rule picks
// the end the aircraft stands at.
//
// What each flight shows: where each glider lined up: the runway nearest to
// it and that runway's nearer end, its distance from the aircraft, whether
// it stands on the runway's surface (within its width and length), whether
// that runway is the aircraft's and whether it faces the aircraft's way.
//
// Every end is flown with a fresh load of the plug-in. On systems with
// fork() the flights run in a child process, so that a crash or a hang of
// the plug-in at one end is reported with the airport and the end, and the
// survey goes on in a new child from the next end.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "airports/airport_database.h"
#include "airports/airport_places.h"
#include "runner/flight/flight.h"
#include "runner/scenario/scenario.h"

namespace survey {

// The scenario flown at every end unless the caller gives one: three
// gliders asked for at once, the line-up frame flown.
extern const char* const kSurveyScenarioName;
extern const char* const kSurveyScenarioText;

// Which airports: those with a land runway, in the database's order.
struct Selection {
  std::string near;  // with radius: the airports within it of this one
  double radiusKm = 0;
  std::string prefix;      // only identifiers that start so (e.g. a country's "LS")
  std::size_t sample = 0;  // > 0: this many of them, drawn with the seed
  std::uint32_t seed = 1;
  bool all = false;
};

// The airports chosen (indices into the database). Throws std::invalid_argument
// naming what is wrong (an unknown --near identifier, nothing chosen).
std::vector<std::size_t> ChooseAirports(const airports::AirportDatabase& database,
                                        const airports::NeighbourIndex& index,
                                        const Selection& selection);

struct GliderPlace {
  std::string name;
  std::string runway;   // the nearest runway ("09/27"), of which airport:
  std::string airport;  //   its identifier
  std::string end;      // that runway's nearer end's designator
  double distance = 0;  // from the aircraft, metres
  double heading = 0;   // degrees
  bool onSurface = false;
  bool atAircraftRunway = false;
  bool facingAgainst = false;  // more than 90 degrees off the aircraft's heading
};

enum class EndStatus { kFlown, kCrashed, kHung, kFailed };
const char* EndStatusName(EndStatus status);

struct EndResult {
  std::size_t airport = 0;  // index into the database
  std::string identifier;
  std::string name;
  double latitude = 0, longitude = 0;  // the airport's runway centre
  std::string runway;                  // the aircraft's runway and end
  std::string end;
  double heading = 0;
  EndStatus status = EndStatus::kFlown;
  std::string why;  // what stopped or failed it
  std::vector<GliderPlace> gliders;
  std::size_t findings = 0;
  std::size_t violations = 0;
  // Counted for the survey's totals.
  int atOtherRunway = 0, offSurface = 0, facingAgainst = 0, farAway = 0;
  // How bad: gliders away from the aircraft's runway weigh most.
  double Badness() const;
};

struct Counts {
  std::size_t airports = 0, ends = 0, gliders = 0;
  std::size_t atOtherRunway = 0, offSurface = 0, facingAgainst = 0, farAway = 0;
  std::size_t crashed = 0, hung = 0, failed = 0;
  std::size_t endsAllWell = 0;  // every glider on the aircraft's runway, its way, within 1 km
};
Counts CountResults(const std::vector<EndResult>& results);

inline constexpr double kFarAway = 1000;  // metres from the aircraft

struct SurveyOptions {
  std::string airportFile;
  runner::Scenario scenario;  // its world is replaced at each end
  runner::FlightOptions flight;
  double hangSeconds = 10;
  bool isolate = true;  // flights in a child process, where the system can
  // Told after each end, with how many of all there are.
  std::function<void(const EndResult&, std::size_t done, std::size_t total)> progress;
  // Flight records kept for the worst ends (for the report's pictures).
  std::size_t worstKept = 4;
};

struct SurveyResult {
  std::vector<EndResult> ends;
  Counts counts;
  std::vector<runner::FlightRecord> worst;  // the worst flown ends' records, worst first
  double seconds = 0;
};

// One end: the scenario placed there and flown, and what it showed.
EndResult FlyEnd(const SurveyOptions& options, const airports::AirportDatabase& database,
                 const airports::NeighbourIndex& index, std::size_t airport, int runway, int end,
                 runner::FlightRecord* record = nullptr);

SurveyResult RunSurvey(const SurveyOptions& options, const airports::AirportDatabase& database,
                       const airports::NeighbourIndex& index,
                       const std::vector<std::size_t>& airportsChosen);

}  // namespace survey
