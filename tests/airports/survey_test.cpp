// The line-up survey on the made-up airports of tests/airports/fixture.dat:
// where the gliders line up at each end, the counts, the choice of
// airports, the JSON read back, and a crash or hang at one end reported with
// the airport and the end while the survey goes on.
#include <gtest/gtest.h>

#include <cstdlib>

#include "runner/scenario/scenario_airports.h"
#include "runner/scenario/scenario_parser.h"
#include "survey/survey.h"
#include "survey/survey_output.h"
#include "tests/plugins/faulty_plugin/faults.h"
#include "tests/test_paths.h"
#include "validator/checks/plugin_fixture.h"

namespace survey {
namespace {

using standin::testing::SourcePath;

struct Fixture {
  Fixture()
      : database(airports::ReadAirportDatabase(SourcePath("tests/airports/fixture.dat"))),
        index(database) {}
  airports::AirportDatabase database;
  airports::NeighbourIndex index;
  std::size_t Index(const char* identifier) const {
    return std::size_t(database.Find(identifier) - database.airports.data());
  }
};

SurveyOptions Options(const std::string& plugin = validator::checks::PluginPath()) {
  SurveyOptions options;
  options.scenario = runner::ParseScenario(kSurveyScenarioText, kSurveyScenarioName);
  options.flight.plugin = plugin;
  options.flight.windowFolder = SourcePath("data");
  options.worstKept = 1;
  return options;
}

TEST(Survey, EachEndShowsWhereTheGlidersLinedUp) {
  Fixture f;
  SurveyOptions options = Options();
  struct Case {
    const char* airport;
    int runway, end;
    const char* atRunway;
    const char* atEnd;
    bool atAircraftRunway;
    bool farAway;
  };
  for (const Case& c : {
           // The runway listed last decides: from 09 the gliders go to 18/36.
           Case{"XVCR", 0, 0, "18/36", "36", false, true},
           Case{"XVCR", 1, 0, "18/36", "18", true, false},
           // Parallel runways and a short strip listed last: the strip.
           Case{"XVPL", 1, 0, "14/32", "14", false, false},
           Case{"XVPL", 0, 1, "14/32", "32", false, true},
           // A heading just east of north, and its reciprocal.
           Case{"XVNO", 0, 0, "36/18", "36", true, false},
           Case{"XVNO", 0, 1, "36/18", "18", true, false},
           // Twin B is in range of Twin A's 30 end, but Twin A is nearer.
           Case{"XVTA", 0, 1, "12/30", "30", true, false},
       }) {
    std::string name =
        std::string(c.airport) + " " + std::to_string(c.runway) + "/" + std::to_string(c.end);
    EndResult r = FlyEnd(options, f.database, f.index, f.Index(c.airport), c.runway, c.end);
    ASSERT_EQ(r.status, EndStatus::kFlown) << name << ": " << r.why;
    ASSERT_EQ(r.gliders.size(), 3u) << name;
    for (const GliderPlace& g : r.gliders) {
      EXPECT_EQ(g.runway, c.atRunway) << name << " " << g.name;
      EXPECT_EQ(g.end, c.atEnd) << name << " " << g.name;
      EXPECT_EQ(g.atAircraftRunway, c.atAircraftRunway) << name << " " << g.name;
      EXPECT_EQ(g.distance > kFarAway, c.farAway) << name << " " << g.name << " " << g.distance;
    }
    // GLD1 at the end itself; the others one and two units behind it, off
    // the runway's surface.
    EXPECT_TRUE(r.gliders[0].onSurface) << name;
    EXPECT_FALSE(r.gliders[1].onSurface) << name;
    EXPECT_FALSE(r.gliders[2].onSurface) << name;
    EXPECT_EQ(r.facingAgainst, 0) << name;
  }
}

TEST(Survey, ARunCountsOverEveryEndAndItsJsonReadsBack) {
  Fixture f;
  SurveyOptions options = Options();
  options.isolate = false;
  SurveyResult result = RunSurvey(options, f.database, f.index, {f.Index("XVCR"), f.Index("XVNO")});
  ASSERT_EQ(result.ends.size(), 6u);
  const Counts& c = result.counts;
  EXPECT_EQ(c.airports, 2u);
  EXPECT_EQ(c.ends, 6u);
  EXPECT_EQ(c.gliders, 18u);
  EXPECT_EQ(c.atOtherRunway, 6u);  // both ends of 09/27
  EXPECT_EQ(c.offSurface, 12u);    // two of three at every end
  EXPECT_EQ(c.farAway, 6u);
  EXPECT_EQ(c.crashed + c.hung + c.failed, 0u);
  ASSERT_EQ(result.worst.size(), 1u);
  EXPECT_EQ(VerdictOf(result.ends[0]), EndVerdict::kElsewhere);
  EXPECT_EQ(VerdictOf(result.ends[2]), EndVerdict::kOffOrAgainst);
  EndResult back = FromJson(ToJson(result.ends[0]));
  EXPECT_EQ(back.identifier, "XVCR");
  EXPECT_EQ(back.end, "09");
  EXPECT_EQ(back.atOtherRunway, 3);
  EXPECT_EQ(back.gliders[2].end, "36");
  std::string html = SurveyHtmlReport(result, "fixture.dat", "lineup");
  for (const char* part : {"id=\"counts\"", "id=\"survey-map\"", "id=\"worst\"", "id=\"ends\""}) {
    EXPECT_NE(html.find(part), std::string::npos) << part;
  }
}

TEST(Survey, AirportsChosenNearByPrefixOrBySample) {
  Fixture f;
  auto ids = [&](const Selection& s) {
    std::vector<std::string> list;
    for (std::size_t i : ChooseAirports(f.database, f.index, s)) {
      list.push_back(f.database.airports[i].identifier);
    }
    return list;
  };
  Selection near;
  near.near = "XVTA";
  near.radiusKm = 6;
  EXPECT_EQ(ids(near), (std::vector<std::string>{"XVTA", "XVTB"}));
  Selection prefix;
  prefix.prefix = "XVT";
  EXPECT_EQ(ids(prefix), (std::vector<std::string>{"XVTA", "XVTB"}));
  Selection all;
  all.all = true;  // heliports and seaplane bases have no land runway
  EXPECT_EQ(ids(all).size(), 5u);
  Selection sample;
  sample.sample = 2;
  sample.seed = 3;
  std::vector<std::string> drawn = ids(sample);
  EXPECT_EQ(drawn.size(), 2u);
  EXPECT_EQ(ids(sample), drawn);  // the same seed draws the same
  Selection unknown;
  unknown.near = "XVZZ";
  EXPECT_THROW(ids(unknown), std::invalid_argument);
  unknown.near = "XVHP";
  EXPECT_THROW(ids(unknown), std::invalid_argument);
}

#if !defined(_WIN32)
TEST(Survey, ACrashOrAHangAtAnEndIsReportedAndTheSurveyGoesOn) {
  Fixture f;
  for (faulty::Fault fault : {faulty::Fault::kCrashInHandler, faulty::Fault::kHangInHandler}) {
    setenv(faulty::kFaultVariable, std::to_string(int(fault)).c_str(), 1);
    SurveyOptions options = Options(standin::testing::FaultyPluginPath());
    options.flight.skipUnplayableActions = true;
    options.flight.vantorelRules = false;
    // Half a second for the hang; for the crash, room for a sanitizer's
    // report of it, which can take longer than that on a loaded machine.
    options.hangSeconds = fault == faulty::Fault::kHangInHandler ? 0.5 : 30;
    options.worstKept = 0;
    SurveyResult result = RunSurvey(options, f.database, f.index, {f.Index("XVTA")});
    ASSERT_EQ(result.ends.size(), 2u);
    EndStatus expected =
        fault == faulty::Fault::kCrashInHandler ? EndStatus::kCrashed : EndStatus::kHung;
    for (const EndResult& r : result.ends) {
      EXPECT_EQ(r.status, expected) << r.why;
      EXPECT_EQ(r.identifier, "XVTA");
    }
    EXPECT_EQ(result.ends[0].end, "12");
    EXPECT_EQ(result.ends[1].end, "30");
    EXPECT_EQ(result.counts.crashed + result.counts.hung, 2u);
  }
  unsetenv(faulty::kFaultVariable);
}
#endif

}  // namespace
}  // namespace survey
