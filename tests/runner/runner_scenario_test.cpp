// Reading scenario files: what a well-formed file says, and how a broken one
// is refused with its file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/world/window_file.h"
#include "runner/flight/flight.h"
#include "runner/scenario/default_scenario.h"
#include "runner/scenario/scenario_parser.h"
#include "tests/test_paths.h"
#include "validator/checks/plugin_fixture.h"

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

// Each broken line is refused with the file, its line and column, and what
// is wrong.
TEST(ScenarioParser, RefusesBrokenInputNamingTheFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"aircraft 0 0 heading 0\nat 3 jump\n", "x.scn:2:6: unknown action 'jump'"},
      {"aircraft 0 0 heading 0\n\nfly high\n", "x.scn:3:1: unknown statement 'fly'"},
      {"aircraft 0 0 heading 0\nat soon ok\n",
       "x.scn:2:4: expected a number for the time, found 'soon'"},
      {"aircraft 0 0 heading 0\nat 1 pick - 2 gliders\n",
       "x.scn:2:11: expected the pop-up item's text in double quotes, found '-'"},
      {"aircraft 0 0 heading 0\nat 1 menu \"Plugins\n",
       "x.scn:2:11: a text in quotes is not closed"},
      {"aircraft 0 0 heading 0\nat 1 ok now\n",
       "x.scn:2:9: unexpected 'now' at the end of the line"},
      {"aircraft 0 0 heading 0\nframe-rate 0\n",
       "x.scn:2:12: the frame rate must be a whole number from 1 to 1000, not 0"},
      {"frame-rate 30\nframe-rate 60\n", "x.scn:2:1: 'frame-rate' is given twice"},
      {"runway r end 90 0 0 end 270 0 0\n",
       "x.scn:1:8: the two ends of runway 'r' are at the same place"},
      {"runway r end 90 0 0\n",
       "x.scn:1:20: expected 'end' before each runway end, found the end of the line"},
      {"aircraft 0 0 heading 0\ntow hover 10\n", "x.scn:2:5: unknown tow segment 'hover'"},
      {"aircraft 0 0 heading 0\ntow turn to\n", "x.scn:2:12: missing the heading to turn to"},
      {"aircraft 0 0 heading 0\ntow climb 0 to 100\n",
       "x.scn:2:11: a climb to a height needs a rate other than 0"},
      {"aircraft 0 0 heading 0\nat 1 key 14 0.5\n",
       "x.scn:2:13: the binding's second value must be a whole number from -2147483648 to "
       "2147483647, not 0.5"},
      {"aircraft 0 0 heading 0\nexpect glider GLD1 soaring\n",
       "x.scn:2:20: unknown glider state 'soaring'"},
      {"aircraft 0 0 heading 0\nduration 10\nat 11 ok\n",
       "x.scn:3:4: this action comes after the flight's end (duration 10 s)"},
      {"elevation 10\n", "x.scn: no 'aircraft X Y heading H'"},
      {"aircraft 0 0 heading 0\nat 1e999 ok\n",
       "x.scn:2:4: expected a number for the time, found '1e999'"},
      // Found by fuzzing the format: a count beyond any int, and flights
      // that would run for ages frame by frame.
      {"aircraft 0 0 heading 0\nexpect gliders 1e68\n",
       "x.scn:2:16: the number of gliders must be a whole number from 0 to 3, not 1e68"},
      {"aircraft 0 0 heading 0\nduration 1e300\n",
       "x.scn:2:10: the duration must be above 0 and at most 86400 s (a day), not 1e300"},
      {"aircraft 0 0 heading 0\nat 1e12 ok\n",
       "x.scn:2:4: the time must be from 0 to 86400 s (a day), not 1e12"},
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

// What becomes of a text a user hands the runner: a scenario, a window file,
// or a scenario flown with a window folder that lacks the plug-in's window
// file. Each broken one is refused with every mistake, in file order, each
// with its file, line and column; what() is compared whole.
class BrokenInput : public ::testing::Test {
 protected:
  enum class As { kScenario, kWindowFile, kFlightWithoutWindowFiles };
  struct Case {
    const char* name;
    As as;
    std::string text;
    std::string message;  // empty: accepted
  };

  void SetUp() override {
    folder = standin::testing::TempPath("no_windows");
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // what() of the error the input is refused with; empty when accepted.
  std::string Refusal(const Case& c) {
    try {
      switch (c.as) {
        case As::kScenario:
          ParseScenario(c.text, "x.scn");
          break;
        case As::kWindowFile:
          standin::ParseWindowFile(c.text, "x.win");
          break;
        case As::kFlightWithoutWindowFiles: {
          FlightOptions options;
          options.plugin = validator::checks::PluginPath();
          options.windowFolder = folder;
          FlyScenario(ParseScenario(c.text, "x.scn"), options);
          break;
        }
      }
    } catch (const common::TextFileError& error) {
      return error.what();
    } catch (const FlightError& error) {
      return error.what();
    }
    return "";
  }

  std::string folder;
};

// A line for each mistake, as what() lists them.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string all;
  for (const std::string& line : lines) all += (all.empty() ? "" : "\n") + line;
  return all;
}

TEST_F(BrokenInput, IsRefusedWithEveryMistakeInItsPlace) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string aircraft = "aircraft 0 0 heading 0\n";
  std::string manyMistakes = aircraft;
  std::string manyListed;
  for (int line = 2; line <= 26; ++line) {
    manyMistakes += "fly\n";
    if (line <= 21) manyListed += "x.scn:" + std::to_string(line) + ":1: unknown statement 'fly'\n";
  }
  manyListed += "x.scn:22: reading stopped here, after 20 mistakes";

  const Case cases[] = {
      // A byte order mark at the start is skipped; one further on is not.
      {"BomBeforeAScenario", As::kScenario, bom + "title \"T\"\n" + aircraft, ""},
      {"BomBeforeAWindowFile", As::kWindowFile, bom + "window \"W\"\n", ""},
      {"BomInsideAScenario", As::kScenario, aircraft + bom + "title \"T\"\n",
       "x.scn:2:1: the line holds a byte order mark U+FEFF after the start of the file"},

      // Control characters, shown by name, where they stand.
      {"NulInAScenario", As::kScenario, aircraft + std::string("at 1 pick \"- 2\0 gliders\"\n", 25),
       "x.scn:2:15: the line holds a control character U+0000 (NUL)"},
      {"NulInAWindowFile", As::kWindowFile, std::string("window \"W\"\npopup npop \"P\0\"\n", 27),
       "x.win:2:14: the line holds a control character U+0000 (NUL)"},
      {"EscapeInAComment", As::kScenario, aircraft + "# \x1b[1m\n",
       "x.scn:2:3: the line holds a control character U+001B (ESC)"},
      {"CrInsideALine", As::kScenario, "aircraft 0 0\rheading 0\n",
       "x.scn:1:13: the line holds a control character U+000D (CR) that does not end the line"},
      {"CrLfLineEnds", As::kScenario, "title \"T\"\r\naircraft 0 0 heading 0\r\n", ""},

      // The text is UTF-8: its characters of two, three and four bytes are
      // read, a byte that is not well-formed UTF-8 is refused where it stands.
      {"Utf8Title", As::kScenario,
       "title \"Gl\xC3\xBC"
       "ck \xE2\x82\xAC \xF0\x9F\x9B\xA9\"\n" +
           aircraft,
       ""},
      {"Latin1Title", As::kScenario, "title \"\xFF\xFE\"\n" + aircraft,
       "x.scn:1:8: the line holds the byte 0xFF, which is not UTF-8 text (save the file as UTF-8)"},
      {"CutSequence", As::kScenario, aircraft + "title \"\xC3\"\n",
       "x.scn:2:8: the line holds the byte 0xC3, which is not UTF-8 text (save the file as UTF-8)"},
      {"CutAtTheLineEnd", As::kScenario, aircraft + "# \xE2\x82\n",
       "x.scn:2:3: the line holds the byte 0xE2, which is not UTF-8 text (save the file as UTF-8)"},
      {"OverlongSlash", As::kScenario, aircraft + "title \"\xC0\xAF\"\n",
       "x.scn:2:8: the line holds the byte 0xC0, which is not UTF-8 text (save the file as UTF-8)"},
      {"Surrogate", As::kScenario, aircraft + "title \"a\xED\xA0\x80\"\n",
       "x.scn:2:9: the line holds the byte 0xED, which is not UTF-8 text (save the file as UTF-8)"},
      {"PastU10FFFF", As::kScenario, aircraft + "title \"\xF4\x90\x80\x80\"\n",
       "x.scn:2:8: the line holds the byte 0xF4, which is not UTF-8 text (save the file as UTF-8)"},

      // Every mistake of a file, also several in one line.
      {"SeveralMistakesInAScenario", As::kScenario,
       aircraft + "at 3 jump\nframe-rate 0\nfly high\nelevation 1e30\n",
       Lines({"x.scn:2:6: unknown action 'jump' (menu, pick, ok, key, bind, reset, tow)",
              "x.scn:3:12: the frame rate must be a whole number from 1 to 1000, not 0",
              "x.scn:4:1: unknown statement 'fly'",
              "x.scn:5:11: the field elevation must be from -500 to 9000 m, not 1e30"})},
      {"SeveralNumbersInALine", As::kScenario, "aircraft 2e6 0 heading 999\n",
       Lines({"x.scn:1:10: the aircraft's first component must be from -1000000 to 1000000 m, "
              "not 2e6",
              "x.scn:1:24: the aircraft's heading must be from 0 to 360 degrees, not 999"})},
      {"SeveralMistakesInAWindowFile", As::kWindowFile,
       "window \"W\"\nslider sldr \"S\"\npopup pop \"P\"\nitem gld1 \"a\"\nbutton okbt OK\n",
       Lines({"x.win:2:1: unknown control \"slider\" (known: popup, item, button)",
              "x.win:3:7: the tag \"pop\" is not four characters",
              "x.win:5:13: expected the control's caption in double quotes"})},
      {"TwentyListedThenReadingStops", As::kScenario, manyMistakes, manyListed},
      {"MistakesOfTheWholeFileLast", As::kScenario, "fly\n",
       Lines({"x.scn:1:1: unknown statement 'fly'",
              "x.scn: no 'aircraft X Y heading H': where does the tow plane stand?"})},

      // Each range, at a field that has it.
      {"Elevation", As::kScenario, aircraft + "elevation -501\n",
       "x.scn:2:11: the field elevation must be from -500 to 9000 m, not -501"},
      {"RunwayEndAltitude", As::kScenario, aircraft + "runway r end 90 0 0 9001 end 270 0 100\n",
       "x.scn:2:21: the runway end's altitude must be from -500 to 9000 m, not 9001"},
      {"Position", As::kScenario, aircraft + "tow taxi to 0 -1000001\n",
       "x.scn:2:15: the taxi point's second component must be from -1000000 to 1000000 m, not "
       "-1000001"},
      {"HillRadius", As::kScenario, aircraft + "hill 0 0 0 50\n",
       "x.scn:2:10: the hill's radius must be above 0 and at most 100000 m, not 0"},
      {"HillHeight", As::kScenario, aircraft + "hill 0 0 100 9500\n",
       "x.scn:2:14: the hill's height must be from -9000 to 9000 m, not 9500"},
      {"Heading", As::kScenario, aircraft + "tow turn left to 360.5\n",
       "x.scn:2:18: the heading to turn to must be from 0 to 360 degrees, not 360.5"},
      {"ReferenceDirection", As::kScenario, aircraft + "reference-direction 400\n",
       "x.scn:2:21: the reference direction must be a whole number from -360 to 360 degrees, not "
       "400"},
      {"TowScaleNegative", As::kScenario, aircraft + "tow-scale -1\n",
       "x.scn:2:11: the tow distance scale must be above 0 and at most 100, not -1"},
      {"TowScaleZero", As::kScenario, aircraft + "tow-scale 0\n",
       "x.scn:2:11: the tow distance scale must be above 0 and at most 100, not 0"},
      {"AirportRange", As::kScenario, aircraft + "airport-range -1\n",
       "x.scn:2:15: the airport range must be from 0 to 1000000 m, not -1"},
      {"RunwayWidth", As::kScenario, aircraft + "runway r end 90 0 0 end 270 0 100 width 0\n",
       "x.scn:2:41: the runway's width must be above 0 and at most 500 m, not 0"},
      {"KeyValue", As::kScenario, aircraft + "binding atch 2147483648 0\n",
       "x.scn:2:14: the binding's first value must be a whole number from -2147483648 to "
       "2147483647, not 2147483648"},
      {"Duration", As::kScenario, aircraft + "duration 0\n",
       "x.scn:2:10: the duration must be above 0 and at most 86400 s (a day), not 0"},
      {"Time", As::kScenario, aircraft + "at -1 ok\n",
       "x.scn:2:4: the time must be from 0 to 86400 s (a day), not -1"},
      {"StraightForMoreThanADay", As::kScenario, aircraft + "tow straight 86401\n",
       "x.scn:2:14: how long to fly straight must be from 0 to 86400 s (a day), not 86401"},
      {"Speed", As::kScenario, aircraft + "tow taxi to 10 10 speed 0\n",
       "x.scn:2:25: the taxi speed must be above 0 and at most 300 m/s, not 0"},
      {"TargetSpeed", As::kScenario, aircraft + "tow speed 301\n",
       "x.scn:2:11: the speed must be from 0 to 300 m/s, not 301"},
      {"Acceleration", As::kScenario, aircraft + "tow take-off accel 25\n",
       "x.scn:2:20: the take-off acceleration must be above 0 and at most 20 m/s², not 25"},
      {"VerticalSpeed", As::kScenario, aircraft + "tow climb -150\n",
       "x.scn:2:11: the climb rate must be from -100 to 100 m/s, not -150"},
      {"TakeOffClimb", As::kScenario, aircraft + "tow take-off climb -3\n",
       "x.scn:2:20: the climb rate must be from 0 to 100 m/s, not -3"},
      {"SinkRate", As::kScenario, aircraft + "tow land rate 0 brake 30\n",
       Lines({"x.scn:2:15: the sink rate must be above 0 and at most 100 m/s, not 0",
              "x.scn:2:23: the braking must be above 0 and at most 20 m/s², not 30"})},
      {"Height", As::kScenario, aircraft + "tow level at 10001\n",
       "x.scn:2:14: the height to level off at must be from 0 to 10000 m, not 10001"},
      {"TurnRate", As::kScenario, aircraft + "tow turn to 90 rate 91\n",
       "x.scn:2:21: the turn rate must be above 0 and at most 90 degrees a second, not 91"},
      {"FrameRate", As::kScenario, aircraft + "frame-rate 29.97\n",
       "x.scn:2:12: the frame rate must be a whole number from 1 to 1000, not 29.97"},
      {"GliderCount", As::kScenario, aircraft + "expect gliders 4\n",
       "x.scn:2:16: the number of gliders must be a whole number from 0 to 3, not 4"},

      // Decimal numbers only.
      {"Hex", As::kScenario, aircraft + "elevation 0x10\n",
       "x.scn:2:11: expected a decimal number for the field elevation, found '0x10' (hex numbers "
       "are not read)"},
      {"HexKey", As::kScenario, aircraft + "at 1 key 0x0E 0\n",
       "x.scn:2:10: expected a decimal number for the binding's first value, found '0x0E' (hex "
       "numbers are not read)"},
      {"Infinity", As::kScenario, aircraft + "elevation inf\n",
       "x.scn:2:11: expected a number for the field elevation, found 'inf'"},
      {"NotANumber", As::kScenario, aircraft + "tow-scale nan\n",
       "x.scn:2:11: expected a number for the tow distance scale, found 'nan'"},
      {"TrailingGarbage", As::kScenario, aircraft + "elevation 120m\n",
       "x.scn:2:11: expected a number for the field elevation, found '120m'"},

      // The window file the plug-in opens its window from is not in the
      // window folder: the action that fails later says so first.
      {"MissingWindowFile", As::kFlightWithoutWindowFiles,
       aircraft + "duration 3\nat 1 menu \"Plugins\" \"Gliders\"\nat 2 pick \"- 2 gliders\"\n",
       Lines({folder + "/Vantorel_Options.win: cannot read the window file: no such file; the "
                       "plug-in's window 'gldw' "
                       "was not opened",
              "x.scn:4: no open window offers the pop-up item \"- 2 gliders\" (no pop-up items "
              "are shown)"})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Refusal(c), c.message) << c.name;
  }
}

TEST(ScenarioParser, AnUnreadableFileIsNamed) {
  try {
    LoadScenario("/nonexistent/flight.scn");
    FAIL();
  } catch (const ScenarioError& error) {
    EXPECT_STREQ(error.what(),
                 "/nonexistent/flight.scn: cannot read the scenario file: no such file");
    EXPECT_EQ(error.line(), 0);
  }
}

TEST(ScenarioParser, TheBuiltInScenarioReads) {
  Scenario s = ParseScenario(kDefaultScenarioText, kDefaultScenarioName);
  EXPECT_FALSE(s.actions.empty());
  EXPECT_FALSE(s.flight.empty());
  EXPECT_TRUE(s.expect.messages.has_value());
}

// Where the text of a markdown document differs from a table: "" when the
// document holds the table, row for row, under the table's header; else the
// first row that differs, or that the header is missing.
std::string TableDifference(const std::string& document, const std::string& table) {
  const auto rows = [](std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty() && text.front() == '|') {
      std::size_t end = text.find('\n');
      lines.emplace_back(text.substr(0, end));
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
  };
  const std::vector<std::string> want = rows(table);
  std::size_t start = document.find("\n" + want.front() + "\n");
  if (start == std::string::npos) return "no table headed " + want.front();
  const std::vector<std::string> got = rows(std::string_view(document).substr(start + 1));
  for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string wanted = i < want.size() ? want[i] : "(none)";
    const std::string found = i < got.size() ? got[i] : "(none)";
    if (wanted != found) {
      return "row " + std::to_string(i + 1) + " of the table headed " + want.front() + ": " +
             found + ", the reader's " + wanted;
    }
  }
  return "";
}

std::string ReadmeText() {
  std::ifstream file(standin::testing::SourcePath("scenarios/README.md"), std::ios::binary);
  std::stringstream whole;
  whole << file.rdbuf();
  return whole.str();
}

// scenarios/README.md shows the reader's own tables of statements and of the
// numbers' ranges, row for row: a keyword added, renamed or dropped, a
// meaning or a range changed, on either side, fails here.
TEST(ScenarioParser, TheReadmeShowsTheReadersTables) {
  const std::string readme = ReadmeText();
  ASSERT_FALSE(readme.empty()) << "scenarios/README.md cannot be read";
  std::vector<std::string> tables = ScenarioGrammarTables();
  tables.push_back(ScenarioRangeTable());
  for (const std::string& table : tables) {
    EXPECT_EQ(TableDifference(readme, table), "")
        << "scenarios/README.md's table differs from the reader's (scenario_parser.cpp)";
  }
}

// The comparison catches a copy of the README's table of ranges that is off
// by one range, one row or its header.
TEST(ScenarioParser, ATableOffFromTheReadersIsCaught) {
  const std::string table = ScenarioRangeTable();
  const std::string readme = "# Scenarios\n\n" + table + "\nMore text.\n";
  ASSERT_EQ(TableDifference(readme, table), "");
  const std::string hill = "| `hill` | RADIUS | above 0 and at most 100000 m |\n";
  ASSERT_NE(readme.find(hill), std::string::npos) << table;
  const auto changed = [&](const std::string& from, const std::string& to) {
    std::string copy = readme;
    return copy.replace(copy.find(from), from.size(), to);
  };
  struct Broken {
    const char* name;
    std::string readme;
    std::string difference;
  };
  const Broken cases[] = {
      {"a range", changed("at most 100000 m", "at most 1000 m"),
       "row 6 of the table headed | statement | field | range |: | `hill` | RADIUS | above 0 and "
       "at most 1000 m |, the reader's | `hill` | RADIUS | above 0 and at most 100000 m |"},
      {"a row dropped", changed(hill, ""),
       "row 6 of the table headed | statement | field | range |: "
       "| `hill` | HEIGHT | from -9000 to 9000 m |"},
      {"a row added", changed(hill, hill + "| `hill` | SLOPE | from 0 to 90 degrees |\n"),
       "row 7 of the table headed | statement | field | range |: | `hill` | SLOPE | from 0 to 90 "
       "degrees |"},
      {"a row past the end", changed("\nMore", "| `at` | T | from 0 to 1 s |\n\nMore"),
       "| `at` | T | from 0 to 1 s |, the reader's (none)"},
      {"the header", changed("| field |", "| what |"),
       "no table headed | statement | field | range |"},
  };
  for (const Broken& c : cases) {
    const std::string difference = TableDifference(c.readme, table);
    EXPECT_NE(difference.find(c.difference), std::string::npos) << c.name << ": " << difference;
  }
}

}  // namespace
}  // namespace runner
