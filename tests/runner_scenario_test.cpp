// Reading scenario files: what a well-formed file says, and how a broken one
// is refused with its file and line.
#include <gtest/gtest.h>

#include <cmath>

#include "runner/default_scenario.h"
#include "runner/scenario_parser.h"

namespace runner {
namespace {

TEST(ScenarioParser, ReadsTheWorldTheFlightPlanTheActionsAndTheExpectations) {
  Scenario s = ParseScenario(R"(# a comment line
title "A \"quoted\" title"
frame-rate 50
elevation 120.5
hill 100 200 300 40
reference-direction -15
tow-scale 1.5
airport-range 5000
runway "09/27" end 90 0 0 end 270 0 1200 125 width 45   # trailing comment
aircraft 80 60 heading 180
binding atch 15 2
duration 300

at 2 menu "Plugins" "Gliders"
at 1 pick "- 1 glider "
at 5 ok
tow taxi to 30 50
at 40 tow take-off accel 1.5 speed 32 climb 2.5
tow climb 3 to 150
tow turn left to 0 rate 4
tow level at 400 rate 2
tow land
at 30 key atch
at 31 key 14 1
at 32 key "Glider Detached"
at 33 bind dtch 14 3
at 34 reset
expect messages "GLIDER #0 ATTACHED"
expect messages "GLIDER DETACHED"
expect glider GLD1 flying above 50
expect glider GLD2 lined-up
expect gliders 2
)",
                             "x.scn");
  EXPECT_EQ(s.title, "A \"quoted\" title");
  EXPECT_EQ(s.frameRate, 50);
  EXPECT_DOUBLE_EQ(s.elevation, 120.5);
  ASSERT_EQ(s.hills.size(), 1u);
  EXPECT_DOUBLE_EQ(s.hills[0].height, 40);
  EXPECT_EQ(s.referenceDirection, -15);
  EXPECT_FLOAT_EQ(s.towDistanceScale, 1.5f);
  EXPECT_DOUBLE_EQ(s.airportRange, 5000);
  ASSERT_EQ(s.runways.size(), 1u);
  EXPECT_EQ(s.runways[0].name, "09/27");
  EXPECT_DOUBLE_EQ(s.runways[0].first.headingDegrees, 90);
  EXPECT_FALSE(s.runways[0].first.altitude.has_value());
  EXPECT_DOUBLE_EQ(s.runways[0].second.y, 1200);
  EXPECT_EQ(s.runways[0].second.altitude, 125);
  EXPECT_DOUBLE_EQ(s.runways[0].width, 45);
  EXPECT_DOUBLE_EQ(s.startHeadingDegrees, 180);
  EXPECT_EQ(s.end, 300);

  // Actions in time order; the preset binding comes first, before the load.
  std::vector<UserAction::Kind> kinds;
  for (const UserAction& a : s.actions) kinds.push_back(a.kind);
  using K = UserAction::Kind;
  EXPECT_EQ(kinds, (std::vector<K>{K::kBind, K::kPick, K::kMenu, K::kOk, K::kKey, K::kKeyPair,
                                   K::kKey, K::kBind, K::kReset}));
  EXPECT_EQ(s.actions[0].time, -1);
  EXPECT_EQ(s.actions[1].text, "- 1 glider ");  // the trailing blank is kept
  EXPECT_EQ(s.actions[2].menu, "Plugins");
  EXPECT_EQ(s.actions[2].line, 14);
  EXPECT_EQ(s.actions[5].first, 14);
  EXPECT_EQ(s.actions[5].second, 1);
  EXPECT_EQ(s.actions[6].command, "Glider Detached");

  // Segments keep the file's order; each holds back until its own or the
  // last given start time.
  ASSERT_EQ(s.flight.size(), 6u);
  EXPECT_EQ(s.flight[0].kind, TowSegment::Kind::kTaxi);
  EXPECT_EQ(s.flight[0].speed, 5);  // the default
  EXPECT_EQ(s.flight[0].notBefore, 0);
  EXPECT_EQ(s.flight[1].kind, TowSegment::Kind::kTakeOff);
  EXPECT_EQ(s.flight[1].rate, 2.5);
  EXPECT_EQ(s.flight[1].notBefore, 40);
  EXPECT_EQ(s.flight[2].height, 150);
  EXPECT_EQ(s.flight[2].notBefore, 40);
  EXPECT_EQ(s.flight[3].direction, TowSegment::Direction::kLeft);
  EXPECT_EQ(s.flight[3].rate, 4);
  EXPECT_EQ(s.flight[4].kind, TowSegment::Kind::kLevel);
  EXPECT_EQ(s.flight[4].height, 400);
  EXPECT_EQ(s.flight[5].kind, TowSegment::Kind::kLand);

  ASSERT_TRUE(s.expect.messages.has_value());
  EXPECT_EQ(*s.expect.messages,
            (std::vector<std::string>{"GLIDER #0 ATTACHED", "GLIDER DETACHED"}));
  ASSERT_EQ(s.expect.gliders.size(), 2u);
  EXPECT_EQ(s.expect.gliders[0].state, GliderState::kFlying);
  EXPECT_EQ(s.expect.gliders[0].minHeight, 50);
  EXPECT_EQ(s.expect.gliders[1].state, GliderState::kLinedUp);
  EXPECT_EQ(s.expect.gliderCount, 2);
}

TEST(ScenarioParser, DefaultsAndTheEndOfAFlightWithoutADuration) {
  Scenario s = ParseScenario("aircraft 0 0 heading 0\nat 12 ok\nat 30 tow straight 5\n", "d.scn");
  EXPECT_EQ(s.frameRate, 30);
  EXPECT_FLOAT_EQ(s.towDistanceScale, 2.5f);
  EXPECT_FALSE(s.expect.messages.has_value());
  EXPECT_DOUBLE_EQ(s.EndTime(), 40);  // 10 s past the last start
}

TEST(ScenarioParser, HillsRiseAboveTheFieldElevation) {
  Scenario s = ParseScenario("elevation 100\nhill 0 0 200 50\naircraft 0 0 heading 0\n", "h.scn");
  EXPECT_DOUBLE_EQ(s.GroundAt(0, 0), 150);
  EXPECT_NEAR(s.GroundAt(100, 0), 125, 1e-9);
  EXPECT_DOUBLE_EQ(s.GroundAt(0, 200), 100);
  EXPECT_DOUBLE_EQ(s.GroundAt(500, 500), 100);
}

// Each broken line is refused with the file, its line and what is wrong.
TEST(ScenarioParser, RefusesBrokenInputNamingTheFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"aircraft 0 0 heading 0\nat 3 jump\n", "x.scn:2: unknown action 'jump'"},
      {"aircraft 0 0 heading 0\n\nfly high\n", "x.scn:3: unknown statement 'fly'"},
      {"aircraft 0 0 heading 0\nat soon ok\n",
       "x.scn:2: expected a number for the time, found 'soon'"},
      {"aircraft 0 0 heading 0\nat 1 pick - 2 gliders\n",
       "x.scn:2: expected the pop-up item's text in double quotes, found '-'"},
      {"aircraft 0 0 heading 0\nat 1 menu \"Plugins\n", "x.scn:2: a text in quotes is not closed"},
      {"aircraft 0 0 heading 0\nat 1 ok now\n", "x.scn:2: unexpected 'now' at the end of the line"},
      {"aircraft 0 0 heading 0\nframe-rate 0\n",
       "x.scn:2: the frame rate must be a whole number from 1 to 1000"},
      {"frame-rate 30\nframe-rate 60\n", "x.scn:2: 'frame-rate' is given twice"},
      {"runway r end 90 0 0 end 270 0 0\n",
       "x.scn:1: the two ends of runway 'r' are at the same place"},
      {"runway r end 90 0 0\n",
       "x.scn:1: expected 'end' before each runway end, found the end of the line"},
      {"aircraft 0 0 heading 0\ntow hover 10\n", "x.scn:2: unknown tow segment 'hover'"},
      {"aircraft 0 0 heading 0\ntow turn to\n", "x.scn:2: missing the heading to turn to"},
      {"aircraft 0 0 heading 0\ntow climb 0 to 100\n",
       "x.scn:2: a climb to a height needs a rate other than 0"},
      {"aircraft 0 0 heading 0\nat 1 key 14 0.5\n",
       "x.scn:2: expected a whole number for the binding's second value"},
      {"aircraft 0 0 heading 0\nexpect glider GLD1 soaring\n",
       "x.scn:2: unknown glider state 'soaring'"},
      {"aircraft 0 0 heading 0\nduration 10\nat 11 ok\n",
       "x.scn:3: this action comes after the flight's end"},
      {"elevation 10\n", "x.scn:1: no 'aircraft X Y heading H'"},
      {"aircraft 0 0 heading 0\nat 1e999 ok\n",
       "x.scn:2: expected a number for the time, found '1e999'"},
      // Found by fuzzing the format: a count beyond any int, and flights
      // that would run for ages frame by frame.
      {"aircraft 0 0 heading 0\nexpect gliders 1e68\n",
       "x.scn:2: expected a whole number of gliders from 0 to 3"},
      {"aircraft 0 0 heading 0\nduration 1e300\n",
       "x.scn:2: a flight lasts at most 86400 s (a day)"},
      {"aircraft 0 0 heading 0\nat 1e12 ok\n", "x.scn:2: a flight lasts at most 86400 s (a day)"},
  };
  for (const Case& c : cases) {
    try {
      ParseScenario(c.text, "x.scn");
      ADD_FAILURE() << "accepted:\n" << c.text;
    } catch (const ScenarioError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u)
          << "expected: " << c.message << "\n     got: " << error.what();
    }
  }
}

TEST(ScenarioParser, AnUnreadableFileIsNamed) {
  try {
    LoadScenario("/nonexistent/flight.scn");
    FAIL();
  } catch (const ScenarioError& error) {
    EXPECT_STREQ(error.what(), "/nonexistent/flight.scn: cannot read the scenario file");
    EXPECT_EQ(error.line(), 0);
  }
}

TEST(ScenarioParser, TheBuiltInScenarioReads) {
  Scenario s = ParseScenario(kDefaultScenarioText, kDefaultScenarioName);
  EXPECT_FALSE(s.actions.empty());
  EXPECT_FALSE(s.flight.empty());
  EXPECT_TRUE(s.expect.messages.has_value());
}

}  // namespace
}  // namespace runner
