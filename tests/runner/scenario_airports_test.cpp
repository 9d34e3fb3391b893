// Scenarios at an airport of an airport database: the statement, the world
// made of the airport and its neighbours, the runway query's answer there,
// and a flight whose gliders line up where the plug-in's rules put them. The
// database is the made-up tests/airports/fixture.dat.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>

#include "host/world/world.h"
#include "runner/flight/flight.h"
#include "runner/scenario/scenario_airports.h"
#include "runner/scenario/scenario_parser.h"
#include "tests/test_paths.h"
#include "validator/checks/plugin_fixture.h"

namespace runner {
namespace {

using standin::testing::SourcePath;
using validator::checks::PluginPath;

std::string Fixture() { return SourcePath("tests/airports/fixture.dat"); }

Scenario AtAirport(const std::string& text) {
  Scenario scenario = ParseScenario(text, "at.scn");
  ResolveScenarioAirport(scenario, Fixture());
  return scenario;
}

const ScenarioRunway& RunwayNamed(const Scenario& s, const std::string& name) {
  for (const ScenarioRunway& r : s.runways) {
    if (r.name == name) return r;
  }
  throw std::runtime_error("no runway " + name);
}

TEST(ScenarioAirports, TheWorldIsTheAirportAndItsNeighboursInTheHostsMetres) {
  Scenario s = AtAirport("airport XVTA runway 30\nairport-range 6000\n");
  // Twin B's nearer end is 4.5 km from Twin A's centre: a neighbour.
  ASSERT_EQ(s.airports.size(), 2u);
  EXPECT_EQ(s.airports[0].identifier, "XVTA");
  EXPECT_EQ(s.airports[1].identifier, "XVTB");
  EXPECT_NEAR(s.elevation, 650 * 0.3048, 1e-9);  // the airport's, none written
  const ScenarioRunway& a = RunwayNamed(s, "12/30");
  const ScenarioRunway& b = RunwayNamed(s, "16/34");
  EXPECT_EQ(a.airport, 0);
  EXPECT_EQ(b.airport, 1);
  EXPECT_EQ(a.width, 30);
  // Measured from Twin A's centre: its ends symmetric about it, 800 m out.
  EXPECT_NEAR(a.first.x + a.second.x, 0, 0.5);
  EXPECT_NEAR(std::hypot(a.first.x, a.first.y), 800, 1);
  EXPECT_NEAR(a.first.headingDegrees, 120, 0.05);
  EXPECT_NEAR(a.second.headingDegrees, 300, 0.05);
  EXPECT_EQ(a.second.designator, "30");
  EXPECT_NEAR(*b.first.altitude, 700 * 0.3048, 1e-9);  // each airport's own elevation
  EXPECT_NEAR((b.first.x + b.second.x) / 2, 1500, 2);
  EXPECT_NEAR((b.first.y + b.second.y) / 2, 4200, 2);
  // The aircraft at the threshold of 30, along it.
  EXPECT_EQ(s.startX, a.second.x);
  EXPECT_EQ(s.startY, a.second.y);
  EXPECT_EQ(s.startHeadingDegrees, a.second.headingDegrees);
}

TEST(ScenarioAirports, AtADisplacedThresholdAndAcrossNorth) {
  Scenario crossing = AtAirport("airport XVCR runway 27\nelevation 5\n");
  ASSERT_EQ(crossing.airports.size(), 1u);  // the parallel field is 55 km away
  EXPECT_EQ(crossing.elevation, 5);
  const ScenarioRunway& r = RunwayNamed(crossing, "09/27");
  EXPECT_NEAR(crossing.startY, r.second.y - 150, 0.01);  // 150 m in from the east end
  EXPECT_NEAR(crossing.startX, r.second.x, 0.01);
  Scenario north = AtAirport("airport XVNO runway 36\n");
  EXPECT_NEAR(north.startHeadingDegrees, 3.0, 0.01);
  EXPECT_NEAR(RunwayNamed(north, "36/18").second.headingDegrees, 183.0, 0.01);
}

TEST(ScenarioAirports, RefusedWithTheLineAndTheReason) {
  struct Case {
    const char* name;
    std::string text;
    std::string airports;
    int line;
    int column;
    const char* reason;
  };
  const std::string fixture = Fixture();
  for (const Case& c : {
           Case{"unknown", "airport XVZZ\naircraft 0 0 heading 0\n", fixture, 1, 9,
                "no airport 'XVZZ' in the airport database"},
           Case{"case", "airport xvcr\naircraft 0 0 heading 0\n", fixture, 1, 9,
                "(did you mean 'XVCR'?)"},
           Case{"heliport", "airport XVHP\naircraft 0 0 heading 0\n", fixture, 1, 9,
                "'XVHP' is a heliport without a land runway"},
           Case{"no such end", "airport XVPL runway 07C\n", fixture, 1, 21,
                "has no runway end '07C' (its ends: 07L, 25R, 07R, 25L, 14, 32)"},
           Case{"no database", "airport XVCR runway 09\n", "", 1, 9,
                "needs an airport database, and none is installed: give one with --airports "
                "FILE"},
       }) {
    try {
      Scenario s = ParseScenario(c.text, "at.scn");
      ResolveScenarioAirport(s, c.airports);
      ADD_FAILURE() << c.name << ": resolved";
    } catch (const ScenarioError& error) {
      ASSERT_EQ(error.mistakes().size(), 1u) << c.name;
      EXPECT_EQ(error.mistakes()[0].line, c.line) << c.name;
      EXPECT_EQ(error.mistakes()[0].column, c.column) << c.name;
      EXPECT_NE(error.mistakes()[0].message.find(c.reason), std::string::npos)
          << c.name << ": " << error.what();
    }
  }
}

TEST(ScenarioAirports, TheStatementIsRefusedBesideTypedRunwaysOrASecondAircraft) {
  struct Case {
    const char* name;
    const char* text;
    int line;
    const char* reason;
  };
  for (const Case& c : {
           Case{"runway after",
                "airport XVCR\nrunway r end 0 0 0 end 180 900 0\naircraft 0 0 heading 0\n", 2,
                "a typed runway in a scenario at an airport (line 1)"},
           Case{"runway before",
                "runway r end 0 0 0 end 180 900 0\nairport XVCR\naircraft 0 0 heading 0\n", 2,
                "an airport in a scenario with typed runways (line 1)"},
           Case{"aircraft after", "airport XVCR runway 09\naircraft 0 0 heading 0\n", 2,
                "the aircraft is placed twice"},
           Case{"aircraft before", "aircraft 0 0 heading 0\nairport XVCR runway 09\n", 2,
                "the aircraft is placed twice: by 'aircraft' on line 1"},
           Case{"twice", "airport XVCR runway 09\nairport XVPL\n", 2, "'airport' is given twice"},
           Case{"no identifier", "airport\naircraft 0 0 heading 0\n", 1,
                "missing the airport's identifier"},
       }) {
    try {
      ParseScenario(c.text, "at.scn");
      ADD_FAILURE() << c.name << ": read";
    } catch (const ScenarioError& error) {
      EXPECT_EQ(error.line(), c.line) << c.name;
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos)
          << c.name << ": " << error.what();
    }
  }
}

TEST(ScenarioAirports, TheQueryAnswersTheNearestAirportByItsNearestRunwayEnd) {
  standin::World world;
  world.airportChoice = standin::World::AirportChoice::kNearestByRunwayEnd;
  world.nearDistance = 1000;
  // A's location (its middle) is nearer the point, B's runway end is.
  standin::Airport a{"A", {0, 0, 0}, {{{90, {0, -900, 0}}, {270, {0, 900, 0}}}}};
  standin::Airport b{
      "B",
      {0, 2000, 0},
      {{{0, {-100, 1050, 0}}, {180, {-100, 3050, 0}}}, {{45, {0, 1000, 0}}, {225, {0, 3000, 0}}}}};
  world.airports = {a, b};
  struct Case {
    const char* name;
    vantorel::HostPosition at;
    std::int32_t result;
    std::size_t runways;
    float firstHeading;
  };
  for (const Case& c : {Case{"at A's end", {0, -800, 0}, 1, 1, 90},
                        Case{"nearer B's end than A's", {0, 980, 0}, 1, 2, 0},
                        Case{"out of range of both", {5000, 0, 0}, 0, 0, 0}}) {
    standin::RunwayAnswer answer = world.AirportRunwaysNear(c.at);
    EXPECT_EQ(answer.result, c.result) << c.name;
    ASSERT_EQ(answer.runways.size(), c.runways) << c.name;
    if (c.runways > 0) {
      EXPECT_EQ(answer.runways[0].first.headingDegrees, c.firstHeading) << c.name;
    }
  }
}

TEST(ScenarioAirports, GlidersLineUpAtTheEndTheDirectionRecordChoosesOfTheRunwayListedLast) {
  Scenario s = LoadScenario(SourcePath("tests/airports/crossing-field.scn"));
  ResolveScenarioAirport(s, Fixture());
  FlightOptions options;
  options.plugin = PluginPath();
  options.tracePath = standin::testing::TempPath("crossing-field.jsonl");
  FlightRecord record = FlyScenario(s, options);
  EXPECT_TRUE(record.violations.empty());
  EXPECT_TRUE(record.failures.empty()) << record.failures.front();
  const ScenarioRunway& listedLast = RunwayNamed(s, "18/36");
  ASSERT_EQ(record.gliders.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const GliderTrack& g = record.gliders[i];
    ASSERT_TRUE(g.linedUp) << g.name;
    // One position unit apart, behind the end 18, facing south.
    EXPECT_NEAR(g.linedUp->position.x, listedLast.first.x + double(i), 1e-3) << g.name;
    EXPECT_NEAR(g.linedUp->position.y, listedLast.first.y, 1e-3) << g.name;
    EXPECT_NEAR(g.linedUp->position.altitude, s.elevation + 3.5, 1e-9) << g.name;
    EXPECT_NEAR(std::abs(g.orientation.heading), std::numbers::pi, 1e-3) << g.name;
  }
  // The trace says the same: one query from the threshold of 09, answered,
  // then each glider's first push at its place behind the end 18.
  std::ifstream trace(options.tracePath);
  std::vector<std::vector<double>> pushed;
  int queries = 0;
  for (std::string line; std::getline(trace, line);) {
    nlohmann::json call = nlohmann::json::parse(line);
    if (call.value("kind", "") != "slot") continue;
    if (call["name"] == "QueryRunways") {
      ++queries;
      EXPECT_NEAR(call["args"][0]["position"][1].get<double>(), s.startY, 1e-6);
      EXPECT_EQ(call["result"], 1);
    }
    if (call["name"] == "SetObjectPosition" && pushed.size() < 3) {
      pushed.push_back(call["args"][1]["position"].get<std::vector<double>>());
    }
  }
  std::remove(options.tracePath.c_str());
  EXPECT_EQ(queries, 1);
  ASSERT_EQ(pushed.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(pushed[i][0], listedLast.first.x + double(i), 1e-3) << i;
    EXPECT_NEAR(pushed[i][1], listedLast.first.y, 1e-3) << i;
    EXPECT_NEAR(pushed[i][2], s.elevation + 3.5, 1e-9) << i;
  }
}

}  // namespace
}  // namespace runner
