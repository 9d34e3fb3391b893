// The summary for programs (--json): what the flight analysis found reads
// back from it as it was recorded.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "runner/exit_status.h"
#include "runner/report/flight_summary.h"
#include "runner/report/report.h"
#include "runner/scenario/expectations.h"
#include "runner/scenario/scenario_parser.h"

namespace runner {
namespace {

using Json = nlohmann::json;

Json ReadBack(const std::vector<FlightOutcome>& flights, int status) {
  std::string text = SummaryJson(flights, status);
  return Json::parse(text);
}

FlightOutcome FlownWithFindings() {
  FlightRecord r;
  r.scenario = ParseScenario("aircraft 0 0 heading 0\n", "made-up.scn");
  Finding jump;
  jump.kind = Finding::Kind::kHeadingJump;
  jump.time = 410.1;
  jump.glider = "GLD2";
  jump.figure = 175.5;
  jump.text = "GLD2: the heading jumped by 175.5°";
  Finding hill = jump;
  hill.kind = Finding::Kind::kInsideHill;
  hill.time = 12.5;
  hill.glider = "GLD1";
  hill.figure = 3.25;
  hill.text = "GLD1: 3.25 m inside a hill";
  r.analysis.findings = {hill, jump};
  r.analysis.unlisted = 7;
  r.analysis.largestJump = 175.5;
  r.analysis.largestJumpGlider = "GLD2";
  r.analysis.largestJumpTime = 410.1;
  r.analysis.lagTimeConstant = 1.317;
  TowGeometry tow;
  tow.glider = "GLD1";
  tow.start = 2;
  tow.end = 190;
  tow.medianOffset = 0.35;
  tow.maxOffset = 4.5;
  tow.medianRope = 20.1;
  tow.maxRope = 24;
  tow.medianLag = 1.25;
  tow.maxLag = 175.5;
  r.analysis.tows = {tow};
  return FlightOutcome{"made-up.scn", kExitMet, r, ""};
}

TEST(FlightSummary, HoldsTheFindingsTheLargestJumpTheLagAndTheTows) {
  Json flight = ReadBack({FlownWithFindings()}, kExitMet)["flights"][0];

  const Json& findings = flight["findings"];
  ASSERT_EQ(findings["listed"].size(), 2u);
  EXPECT_EQ(findings["listed"][0], Json({{"time", 12.5},
                                         {"glider", "GLD1"},
                                         {"kind", "inside a hill"},
                                         {"figure", 3.25},
                                         {"text", "GLD1: 3.25 m inside a hill"}}));
  EXPECT_EQ(findings["listed"][1]["kind"], "heading jump");
  EXPECT_EQ(findings["listed"][1]["text"], "GLD2: the heading jumped by 175.5°");
  EXPECT_EQ(findings["not_listed"], 7);

  EXPECT_EQ(flight["largest_heading_jump"],
            Json({{"degrees", 175.5}, {"glider", "GLD2"}, {"time", 410.1}}));
  EXPECT_EQ(flight["lag_time_constant"], 1.317);

  ASSERT_EQ(flight["tows"].size(), 1u);
  EXPECT_EQ(flight["tows"][0], Json({{"glider", "GLD1"},
                                     {"from", 2},
                                     {"to", 190},
                                     {"to_the_tow_point", {{"median", 0.35}, {"max", 4.5}}},
                                     {"to_the_tow_plane", {{"median", 20.1}, {"max", 24}}},
                                     {"heading_lag", {{"median", 1.25}, {"max", 175.5}}}}));
}

// A flight with no tow and no turn: nothing found, and no jump or time
// constant made up for it.
TEST(FlightSummary, NullsWhatTheFlightDidNotHave) {
  FlightRecord r;
  r.scenario = ParseScenario("aircraft 0 0 heading 0\n", "still.scn");
  Json flight = ReadBack({FlightOutcome{"still.scn", kExitMet, r, ""}}, kExitMet)["flights"][0];
  EXPECT_EQ(flight["findings"], Json({{"listed", Json::array()}, {"not_listed", 0}}));
  EXPECT_TRUE(flight["largest_heading_jump"].is_null());
  EXPECT_TRUE(flight["lag_time_constant"].is_null());
  EXPECT_EQ(flight["tows"], Json::array());
}

// Expectations are counted, not the reasons they were not met: a glider
// expected flying above 300 m that is towed at 12 m is one expectation not
// met, and an expectation met counts as met beside it.
TEST(FlightSummary, CountsExpectationsNotTheReasonsTheyFailed) {
  struct Case {
    const char* name;
    const char* expect;  // the scenario's expectations
    GliderState state;   // GLD1's at the end
    double height;
    int met;
    std::vector<std::string> failed;
  };
  const Case cases[] = {
      {"one expectation wrong two ways",
       "expect glider GLD1 flying above 300\nexpect gliders 1\n",
       GliderState::kTowed,
       12,
       1,
       {"count.scn:2: GLD1 is towed at the end, expected flying, and 12.0 m above the ground, "
        "expected at least 300.0"}},
      {"one wrong one way",
       "expect glider GLD1 flying above 300\nexpect gliders 1\n",
       GliderState::kFlying,
       12,
       1,
       {"count.scn:2: GLD1 is 12.0 m above the ground at the end, expected at least 300.0"}},
      {"two wrong",
       "expect glider GLD1 flying above 300\nexpect gliders 2\n",
       GliderState::kTowed,
       500,
       0,
       {"count.scn:2: GLD1 is towed at the end, expected flying",
        "count.scn:3: expected 2 gliders at the end, there are 1"}},
      {"all met", "expect glider GLD1 towed\nexpect gliders 1\n", GliderState::kTowed, 0, 2, {}},
  };
  for (const Case& c : cases) {
    FlightRecord r;
    r.scenario = ParseScenario(std::string("aircraft 0 0 heading 0\n") + c.expect, "count.scn");
    GliderTrack gld1;
    gld1.name = "GLD1";
    gld1.state = c.state;
    gld1.height = c.height;
    r.gliders = {gld1};
    r.failures = CheckExpectations(r.scenario, r);
    EXPECT_EQ(r.failures, c.failed) << c.name;
    Json flight = ReadBack({FlightOutcome{"count.scn", kExitNotMet, r, ""}}, kExitNotMet);
    EXPECT_EQ(flight["flights"][0]["expectations"]["met"], c.met) << c.name;
    std::string counted = c.failed.empty()
                              ? "all 2 expectations met"
                              : std::to_string(c.failed.size()) + " of 2 expectations not met";
    EXPECT_NE(ResultLine(r).find(counted), std::string::npos)
        << c.name << ": expected '" << counted << "' in " << ResultLine(r);
  }
}

}  // namespace
}  // namespace runner
