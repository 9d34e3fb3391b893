// Flights through the stand-in host: every scenario of scenarios/ meets what
// it expects without a contract violation, a scenario the host cannot carry
// out is refused with its line, a trace that cannot be written is a file
// error, and the trace of a flight is the same on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/file_error.h"
#include "common/shown_text.h"
#include "runner/flight/flight.h"
#include "runner/flight/flight_log.h"
#include "runner/report/html_report.h"
#include "runner/report/report.h"
#include "runner/scenario/scenario_parser.h"
#include "tests/plugins/faulty_plugin/faults.h"
#include "tests/test_paths.h"
#include "validator/checks/plugin_fixture.h"

namespace runner {
namespace {

using standin::testing::FaultyPluginPath;
using standin::testing::SourcePath;
using standin::testing::TempPath;
using validator::checks::PluginPath;

FlightOptions Options(std::string trace = "") {
  FlightOptions options;
  options.plugin = PluginPath();
  options.tracePath = std::move(trace);
  return options;
}

std::vector<std::string> ScenarioFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(SourcePath("scenarios"))) {
    if (entry.path().extension() == ".scn") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += "  " + line + "\n";
  return all.empty() ? "  (none)\n" : all;
}

std::string Lines(const std::vector<standin::Violation>& violations) {
  std::vector<std::string> sentences;
  for (const standin::Violation& violation : violations) sentences.push_back(violation.Sentence());
  return Lines(sentences);
}

class ScenarioFlight : public ::testing::TestWithParam<std::string> {};

TEST_P(ScenarioFlight, MeetsItsExpectationsWithoutAContractViolation) {
  Scenario scenario = LoadScenario(GetParam());
  ASSERT_TRUE(scenario.expect.messages || !scenario.expect.gliders.empty() ||
              scenario.expect.gliderCount)
      << GetParam() << " says nothing about what the flight must show";
  FlightRecord record = FlyScenario(scenario, Options());
  EXPECT_TRUE(record.violations.empty()) << "contract violations:\n" << Lines(record.violations);
  EXPECT_TRUE(record.failures.empty()) << "expectations not met:\n"
                                       << Lines(record.failures) << FormatReport(record);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ScenarioFlight, ::testing::ValuesIn(ScenarioFiles()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           std::string name = std::filesystem::path(param.param).stem().string();
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// A flight whose expectations are wrong fails them, each with its line: the
// check is not a formality.
TEST(Flight, ExpectationsThatTheFlightDoesNotMeetAreReportedWithTheirLines) {
  Scenario scenario = ParseScenario(R"(aircraft 0 50 heading 90
runway "09/27" end 90 0 0 end 270 0 1200
reference-direction 270
at 1 menu "Plugins" "Gliders"
at 2 pick "- 1 glider "
at 3 ok
at 4 key "Glider Attached"
duration 6
expect messages "GLIDER DETACHED"
expect glider GLD1 flying
expect glider GLD2 lined-up
expect gliders 2
)",
                                    "wrong.scn");
  FlightRecord record = FlyScenario(scenario, Options());
  EXPECT_TRUE(record.violations.empty()) << Lines(record.violations);
  EXPECT_EQ(record.failures,
            (std::vector<std::string>{
                "wrong.scn:9: expected the messages \"GLIDER DETACHED\"; the screen showed "
                "\"GLIDER #0 ATTACHED\"",
                "wrong.scn:10: GLD1 is towed at the end, expected flying",
                "wrong.scn:11: no glider GLD2 at the end",
                "wrong.scn:12: expected 2 gliders at the end, there are 1"}));
}

// What a user could not do in the host is refused with the scenario's line.
TEST(Flight, ActionsTheHostCannotCarryOutAreRefusedWithTheirLine) {
  struct Case {
    const char* actions;
    const char* message;
  };
  const Case cases[] = {
      {"at 1 menu \"Plugins\" \"Towplanes\"\n",
       "bad.scn:3: the menu \"Plugins\" has no entry \"Towplanes\" (it has \"Gliders\")"},
      {"at 1 menu \"Tools\" \"Gliders\"\n", "bad.scn:3: the menu bar has no menu \"Tools\""},
      {"at 1 menu \"Plugins\" \"Gliders\"\nat 2 pick \"- 4 gliders\"\n",
       "bad.scn:4: no open window offers the pop-up item \"- 4 gliders\" (shown: \"- 1 glider \", "
       "\"- 2 gliders\", \"- 3 gliders\")"},
      {"at 1 ok\n", "bad.scn:3: no open window has an OK button"},
      {"at 1 key \"Glider Launched\"\n", "bad.scn:3: no key command \"Glider Launched\""},
      // A tag the plug-in did not register: the ones it did, as a menu
      // lists its entries.
      {"at 1 key wnch\n",
       "bad.scn:3: no key command \"wnch\" (the plug-in registered \"Glider Attached\" ('atch'), "
       "\"Glider Detached\" ('dtch'))"},
      {"at 1 bind atch 0 0\nat 2 key \"Glider Attached\"\n",
       "bad.scn:4: no key is bound to \"Glider Attached\" ('atch'): give it one"},
  };
  for (const Case& c : cases) {
    Scenario scenario =
        ParseScenario(std::string("aircraft 0 0 heading 0\nduration 3\n") + c.actions, "bad.scn");
    try {
      FlyScenario(scenario, Options());
      ADD_FAILURE() << "flew:\n" << c.actions;
    } catch (const FlightError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u)
          << "expected: " << c.message << "\n     got: " << error.what();
    }
  }
}

// A trace that cannot be written is the file's fault, not the scenario's:
// a FileError, before anything is flown. Its folder here is a file.
TEST(Flight, ATraceThatCannotBeWrittenIsAFileError) {
  std::string notAFolder = TempPath("not_a_folder");
  std::ofstream(notAFolder) << "a file\n";
  std::string trace = notAFolder + "/flight.jsonl";
  Scenario scenario = ParseScenario("aircraft 0 0 heading 0\nduration 1\n", "one.scn");
  try {
    FlyScenario(scenario, Options(trace));
    ADD_FAILURE() << "flew with the trace " << trace;
  } catch (const common::FileError& error) {
    // With the system's reason: Windows says "no such file".
    EXPECT_EQ(std::string(error.what()).rfind(trace + ": cannot write the trace: ", 0), 0u)
        << error.what();
  }
  std::filesystem::remove(notAFolder);
}

TEST(Flight, APresetBindingIsWhatTheKeyCommandAnswersTo) {
  // The host holds (15, 2) for the attach command before the plug-in asks, so
  // the plug-in registers only the detach command; pressing the default
  // (14, 0) does nothing.
  Scenario scenario = ParseScenario(R"(aircraft 0 50 heading 90
binding atch 15 2
at 1 menu "Plugins" "Gliders"
at 2 pick "- 1 glider "
at 3 ok
at 4 key 14 0
at 5 key 15 2
duration 6
expect messages "GLIDER #0 ATTACHED"
)",
                                    "preset.scn");
  FlightRecord record = FlyScenario(scenario, Options());
  EXPECT_TRUE(record.ok()) << Lines(record.violations) << Lines(record.failures);
  ASSERT_FALSE(record.messages.empty());
  EXPECT_NEAR(record.messages[0].time, 5 + record.frameSeconds, 1e-9);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Flight, TheTraceIsEveryHostCallOnceAndTheSameOnEveryRun) {
  Scenario scenario = LoadScenario(SourcePath("scenarios/detach-too-low.scn"));
  std::string firstTrace = TempPath("runner_trace_1.jsonl");
  std::string secondTrace = TempPath("runner_trace_2.jsonl");
  FlightRecord first = FlyScenario(scenario, Options(firstTrace));
  FlyScenario(scenario, Options(secondTrace));
  std::string a = ReadFile(firstTrace);
  std::string b = ReadFile(secondTrace);
  std::filesystem::remove(firstTrace);
  std::filesystem::remove(secondTrace);
  ASSERT_FALSE(a.empty());
  EXPECT_TRUE(a == b) << "two runs of the same flight traced differently";

  // One JSON object a line, each with its frame; as many slot calls as the
  // host answered, and one time slice per frame.
  std::istringstream lines(a);
  std::string line;
  long slots = 0, slices = 0;
  while (std::getline(lines, line)) {
    ASSERT_EQ(line.rfind("{\"frame\":", 0), 0u) << line;
    ASSERT_EQ(line.back(), '}') << line;
    slots += line.find("\"kind\":\"slot\"") != std::string::npos;
    slices += line.find("\"name\":\"HandleTimeSlice\"") != std::string::npos;
  }
  EXPECT_EQ(slots, first.hostCalls);
  EXPECT_EQ(slices, first.frames);
  EXPECT_NE(a.find("{\"frame\":1,\"kind\":\"callback\",\"entry\":6,\"name\":\"HandleTimeSlice\""),
            std::string::npos);
}

TEST(Flight, TheLogTellsTheKeyMomentsInOrder) {
  Scenario scenario = LoadScenario(SourcePath("scenarios/default.scn"));
  FlightRecord record = FlyScenario(scenario, Options());
  const char* const moments[] = {
      "fleet built: GLD1, GLD2 lined up at the 090 end of runway 09/27",
      "GLD1 hooked behind the tow plane",
      "GLD1 released 400 m above the ground, 110 km/h, heading 270",
      "GLD2 hooked behind the tow plane",
  };
  std::size_t next = 0;
  for (const LogEntry& entry : record.log) {
    if (next < std::size(moments) && entry.text.rfind(moments[next], 0) == 0) ++next;
  }
  EXPECT_EQ(next, std::size(moments))
      << "missing: " << moments[std::min(next, std::size(moments) - 1)] << "\n"
      << FormatReport(record);
  // The released glider flew on by itself: far from where it was let go.
  ASSERT_EQ(record.gliders.size(), 2u);
  const GliderTrack& gld1 = record.gliders[0];
  ASSERT_TRUE(gld1.released.has_value());
  EXPECT_GT(std::hypot(gld1.position.x - gld1.released->position.x,
                       gld1.position.y - gld1.released->position.y),
            5000);
  EXPECT_LT(gld1.position.altitude, gld1.released->position.altitude);
  // GLD2 is on tow at the end: the speed the host sees it move at, not the
  // 0 the plug-in last set.
  const GliderTrack& gld2 = record.gliders[1];
  EXPECT_EQ(gld2.state, GliderState::kTowed);
  EXPECT_GT(gld2.movingSpeed, 80) << "set: " << gld2.speed;
}

// A finding that spans time (a glider 3.02 s to 17.99 s inside a hill) is
// told when the span ends, after lines of later times have been noted: held
// from its start on, the lines still go out in time order, the finding
// among those of its start.
TEST(FlightLog, LinesStayInTimeOrderWhenAFindingSpansTime) {
  Scenario scenario = ParseScenario("aircraft 0 0 heading 0\n", "x.scn");
  standin::StandInHost host;
  FlightRecord record;
  FlightLog log(scenario, host, record);
  auto frame = [&](double time, const char* text, std::optional<double> openSince) {
    log.SetClock(time);
    if (text != nullptr) log.Note(text);
    log.EndFrame({0, 0, 0});
    log.HoldFrom(openSince);
  };
  frame(1, "one", std::nullopt);
  frame(3.02, "the span begins", 3.02);
  frame(8, "eight", 3.02);
  frame(17.99, "the span ends", 3.02);
  log.NoteAt(3.02, "finding: inside a hill for 14.97 s");
  frame(24, "twenty-four", std::nullopt);
  log.ReleaseAll();
  std::vector<std::string> lines;
  for (const LogEntry& e : record.log) lines.push_back(e.text);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "the span begins",
                                             "finding: inside a hill for 14.97 s", "eight",
                                             "the span ends", "twenty-four"}));
}

// A flight longer than a track holds: every track thinned to at most
// kMaxTrackPoints, in time order, ending at the last frame, and each change
// of a glider's phase still where it happened.
TEST(Flight, ALongFlightsTracksAreThinnedButKeepEachChangeOfPhase) {
  std::string text = ReadFile(SourcePath("scenarios/default.scn"));
  text.replace(text.find("duration 500"), 12, "duration 1500");
  FlightRecord record = FlyScenario(ParseScenario(text, "long.scn"), Options());
  ASSERT_GT(record.frames, long(FlightLog::kMaxTrackPoints));
  const double frame = record.frameSeconds + 1e-9;

  auto inOrder = [&](const auto& points, const std::string& name) {
    ASSERT_FALSE(points.empty()) << name;
    EXPECT_LE(points.size(), FlightLog::kMaxTrackPoints) << name;
    EXPECT_GT(points.size(), FlightLog::kMaxTrackPoints / 4) << name << ": thinned too far";
    for (std::size_t i = 1; i < points.size(); ++i) {
      ASSERT_LT(points[i - 1].time, points[i].time) << name << " point " << i;
    }
    EXPECT_NEAR(points.back().time, record.endTime, 1e-9) << name << " ends before the flight";
  };
  inOrder(record.towTrack, "tow track");
  ASSERT_EQ(record.gliders.size(), 2u);
  const GliderTrack& gld1 = record.gliders[0];
  inOrder(gld1.points, "GLD1");
  inOrder(record.gliders[1].points, "GLD2");

  auto firstOf = [](const GliderTrack& track, standin::TowPhase phase) -> const GliderPoint* {
    for (const GliderPoint& point : track.points) {
      if (point.phase == phase) return &point;
    }
    return nullptr;
  };
  ASSERT_FALSE(gld1.attached.empty());
  ASSERT_TRUE(gld1.released.has_value());
  const GliderPoint* towed = firstOf(gld1, standin::TowPhase::kTowed);
  const GliderPoint* free = firstOf(gld1, standin::TowPhase::kFree);
  ASSERT_NE(towed, nullptr);
  ASSERT_NE(free, nullptr);
  EXPECT_NEAR(towed->time, gld1.attached.front().time, frame) << "towing began elsewhere";
  EXPECT_NEAR(free->time, gld1.released->time, frame) << "free flight began elsewhere";
}

// Whether `text` prints cleanly: well-formed UTF-8 with no control byte but
// the newline and the tab.
bool PrintsCleanly(std::string text) {
  std::erase(text, '\\');
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\t', ' ');
  return common::ShownText(text) == text;
}

// A plug-in whose information record holds control bytes and bytes that
// are not UTF-8, its version without a terminator: the log and the report
// show them escaped, as --info does, and read nothing past the field.
TEST(Flight, APlugInsInformationTextsAreShownEscaped) {
  std::string fault = std::to_string(int(faulty::Fault::kNoisyInfo));
#ifdef _WIN32
  _putenv_s(faulty::kFaultVariable, fault.c_str());
#else
  setenv(faulty::kFaultVariable, fault.c_str(), 1);
#endif
  FlightOptions options;
  options.plugin = FaultyPluginPath();
  FlightRecord record = FlyScenario(
      ParseScenario("frame-rate 30\nelevation 0\naircraft 0 0 heading 0\nduration 1\n", "x.scn"),
      options);
  ASSERT_FALSE(record.log.empty());
  EXPECT_EQ(
      record.log.front().text,
      "plug-in \\xa5\\xad\"\\xab\\x1b[2J\\x07Noisy \xc3\xa9 \\xff\\xe2\\x82 plug-in "
      "(not terminated within its 128 bytes: first 32 bytes \"" +
          [] {
            std::string bytes;
            for (int i = 0; i < 32; ++i) bytes += "\\xfe";
            return bytes;
          }() +
          "\") loaded");
  EXPECT_TRUE(PrintsCleanly(FormatReport(record)));
  EXPECT_TRUE(PrintsCleanly(RenderHtmlReport(record)));
}

}  // namespace
}  // namespace runner
