// The summary for programs (--json): what the flight analysis found reads
// back from it as it was recorded.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "runner/exit_status.h"
#include "runner/flight_summary.h"
#include "runner/scenario_parser.h"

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

}  // namespace
}  // namespace runner
