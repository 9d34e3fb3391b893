#include "runner/scenario/scenario_airports.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>

#include "common/printf.h"
#include "common/shown_text.h"
#include "runner/scenario/scenario_parser.h"

namespace runner {

using airports::AirportDatabase;
using airports::AirportRecord;
using airports::LandRunway;

std::string DefaultAirportFile() {
  std::error_code error;
  return std::filesystem::exists(kPackagedAirportFile, error) ? kPackagedAirportFile : "";
}

std::string HowToGetAirports() {
  return std::string(
             "give one with --airports FILE (an airport file, plain or gzip), or install "
             "Debian's flightgear-data-base package (apt-get install "
             "flightgear-data-base), whose ") +
         kPackagedAirportFile + " is read when no file is given";
}

namespace {

struct Kept {
  std::unique_ptr<AirportDatabase> database;
  std::unique_ptr<airports::NeighbourIndex> index;
};

Kept& KeptFor(const std::string& path) {
  static std::map<std::string, Kept> kept;
  Kept& entry = kept[path];
  if (entry.database == nullptr) {
    entry.database = std::make_unique<AirportDatabase>(airports::ReadAirportDatabase(path));
    entry.index = std::make_unique<airports::NeighbourIndex>(*entry.database);
  }
  return entry;
}

}  // namespace

const AirportDatabase& KeptAirportDatabase(const std::string& path) {
  return *KeptFor(path).database;
}

const airports::NeighbourIndex& KeptNeighbourIndex(const std::string& path) {
  return *KeptFor(path).index;
}

void PlaceAtAirport(Scenario& scenario, const AirportDatabase& database,
                    const airports::NeighbourIndex& neighbours, std::size_t index, int runway,
                    int end) {
  const AirportRecord& chosen = database.airports[index];
  const airports::LatLon centre = airports::RunwayCentre(chosen);
  const airports::LocalFrame frame(centre.latitude, centre.longitude);
  double radius = 0;
  for (const LandRunway& r : chosen.runways) {
    for (const airports::RunwayEndRecord& e : r.ends) {
      radius = std::max(radius, airports::GreatCircleDistance(centre.latitude, centre.longitude,
                                                              e.latitude, e.longitude));
    }
  }
  std::vector<std::size_t> world{index};
  for (std::size_t i : neighbours.Near(centre, scenario.airportRange + radius)) {
    if (i != index) world.push_back(i);
  }
  scenario.runways.clear();
  scenario.airports.clear();
  for (std::size_t i : world) {
    const AirportRecord& airport = database.airports[i];
    const int ordinal = int(scenario.airports.size());
    scenario.airports.push_back(ScenarioAirport{airport.identifier, airport.name,
                                                airport.ElevationMetres(), centre.latitude,
                                                centre.longitude});
    for (const LandRunway& r : airport.runways) {
      ScenarioRunway typed;
      typed.name = r.Name();
      typed.width = r.width;
      typed.airport = ordinal;
      ScenarioRunwayEnd* ends[2] = {&typed.first, &typed.second};
      for (int e = 0; e < 2; ++e) {
        const airports::RunwayEndRecord& from = r.ends[e];
        const airports::RunwayEndRecord& to = r.ends[1 - e];
        airports::Point p = frame.ToFrame(from.latitude, from.longitude);
        ends[e]->x = p.north;
        ends[e]->y = p.east;
        ends[e]->headingDegrees =
            airports::TrueBearing(from.latitude, from.longitude, to.latitude, to.longitude);
        ends[e]->altitude = airport.ElevationMetres();
        ends[e]->designator = from.designator;
      }
      scenario.runways.push_back(std::move(typed));
    }
  }
  if (!scenario.elevationGiven) scenario.elevation = chosen.ElevationMetres();
  if (runway >= 0) {
    const ScenarioRunway& r = scenario.runways[std::size_t(runway)];
    const ScenarioRunwayEnd& from = end == 0 ? r.first : r.second;
    const ScenarioRunwayEnd& to = end == 0 ? r.second : r.first;
    double length = std::hypot(to.x - from.x, to.y - from.y);
    double displaced = chosen.runways[std::size_t(runway)].ends[end].displacedThreshold;
    scenario.startX = from.x + (to.x - from.x) / length * displaced;
    scenario.startY = from.y + (to.y - from.y) / length * displaced;
    scenario.startHeadingDegrees = from.headingDegrees;
  }
}

std::string AirportWorldText(const Scenario& scenario) {
  if (scenario.airports.empty()) return {};
  const ScenarioAirport& chosen = scenario.airports.front();
  std::string runways;
  for (const ScenarioRunway& runway : scenario.runways) {
    if (runway.airport == 0)
      runways += (runways.empty() ? "" : ", ") + common::ShownText(runway.name);
  }
  std::string text = "airport " + common::ShownText(chosen.identifier) + " \"" +
                     common::ShownText(chosen.name) + "\" at " +
                     common::Printf("%.0f m", chosen.elevation) + ", runway " + runways;
  std::size_t neighbours = scenario.airports.size() - 1;
  if (neighbours > 0) {
    text +=
        "; " + std::to_string(neighbours) + (neighbours == 1 ? " neighbour (" : " neighbours (");
    for (std::size_t i = 1; i < scenario.airports.size() && i <= 5; ++i) {
      text += (i > 1 ? ", " : "") + common::ShownText(scenario.airports[i].identifier);
    }
    text += neighbours > 5 ? ", ...)" : ")";
  }
  return text;
}

void ResolveScenarioAirport(Scenario& scenario, const std::string& airportFile) {
  if (!scenario.airport) return;
  const AirportChoice& choice = *scenario.airport;
  auto fail = [&](int column, const std::string& what) {
    throw ScenarioError(scenario.file, {common::TextMistake{choice.line, column, what}});
  };
  const std::string& path = airportFile;
  if (path.empty()) {
    fail(choice.column,
         "'airport " + choice.identifier +
             "' needs an airport database, and none is installed: " + HowToGetAirports());
  }
  const AirportDatabase& database = KeptAirportDatabase(path);
  const AirportRecord* airport = database.Find(choice.identifier);
  if (airport == nullptr) {
    std::string upper = choice.identifier;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    std::string hint = upper != choice.identifier && database.Find(upper) != nullptr
                           ? " (did you mean '" + upper + "'?)"
                           : "";
    fail(choice.column,
         "no airport '" + choice.identifier + "' in the airport database " + path + hint);
  }
  if (airport->runways.empty()) {
    fail(choice.column, "'" + choice.identifier + "' is a " + AirportKindName(airport->kind) +
                            " without a land runway: the runway query finds none there");
  }
  int runway = -1, end = 0;
  if (!choice.runwayEnd.empty()) {
    std::string ends;
    for (std::size_t r = 0; r < airport->runways.size() && runway < 0; ++r) {
      for (int e = 0; e < 2; ++e) {
        const std::string& designator = airport->runways[r].ends[e].designator;
        if (designator == choice.runwayEnd) {
          runway = int(r);
          end = e;
          break;
        }
      }
    }
    if (runway < 0) {
      for (const LandRunway& r : airport->runways) {
        ends += (ends.empty() ? "" : ", ") + r.ends[0].designator + ", " + r.ends[1].designator;
      }
      fail(choice.runwayColumn, "airport '" + choice.identifier + "' has no runway end '" +
                                    choice.runwayEnd + "' (its ends: " + ends + ")");
    }
  }
  std::size_t index = std::size_t(airport - database.airports.data());
  PlaceAtAirport(scenario, database, KeptNeighbourIndex(path), index, runway, end);
}

}  // namespace runner
