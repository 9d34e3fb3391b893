// The flight analysis, fed made-up frames: what it finds and what it
// measures; then the shipped scenarios flown, and the frame-rate sweep.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "runner/flight/flight.h"
#include "runner/flight/sweep.h"
#include "runner/report/flight_analysis.h"
#include "runner/scenario/scenario_parser.h"
#include "tests/test_paths.h"
#include "validator/checks/plugin_fixture.h"

namespace runner {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kRadians = kPi / 180;

// Runway 09/27 from (0, 0) to (0, 1200), 30 m wide, at 100 m; a 60 m hill
// at (3000, 0); the tow 50 m behind the tow plane; 30 frames a second.
Scenario World() {
  return ParseScenario(
      "elevation 100\nrunway \"09/27\" end 90 0 0 end 270 0 1200\nhill 3000 0 500 60\n"
      "tow-scale 2.5\naircraft 0 50 heading 90\n",
      "analysis.scn");
}

GliderSample Glider(int id, double x, double y, double altitude, double headingDegrees,
                    standin::TowPhase phase) {
  GliderSample g;
  g.objectId = id;
  g.name = "GLD" + std::to_string(id);
  g.position = {x, y, altitude};
  g.orientation.heading = headingDegrees * kRadians;
  g.phase = phase;
  return g;
}

// Frames 1/30 s apart; the tow plane far away to the north unless a case
// says otherwise.
FrameSample At(long frame, std::vector<GliderSample> gliders) {
  FrameSample f;
  f.frame = frame;
  f.time = double(frame) / 30;
  f.towPlane = {9000, 9000, 500};
  f.gliders = std::move(gliders);
  return f;
}

FlightFindings Analyse(const std::vector<FrameSample>& frames, bool vantorelFindings = true) {
  Scenario s = World();
  FlightAnalysis analysis(s, vantorelFindings);
  for (const FrameSample& f : frames) analysis.Frame(f);
  FlightRecord record;
  analysis.Finish(record);
  return record.analysis;
}

struct FindingCase {
  const char* name;
  std::vector<FrameSample> frames;
  std::vector<Finding::Kind> kinds;  // found, in order
  double figure;                     // of the first, when there is one
  const char* text;                  // in the first one's text
  // At the contract level (fly --level contract): another plug-in's flight,
  // without Vantorel's line-up and tow findings.
  bool contract = false;
};

class Findings : public ::testing::TestWithParam<FindingCase> {};

TEST_P(Findings, AreFoundWithTheirFigure) {
  const FindingCase& c = GetParam();
  FlightFindings found = Analyse(c.frames, !c.contract);
  std::vector<Finding::Kind> kinds;
  std::string texts;
  for (const Finding& f : found.findings) {
    kinds.push_back(f.kind);
    texts += "  " + f.text + "\n";
  }
  ASSERT_EQ(kinds, c.kinds) << "found:\n" << texts;
  if (!found.findings.empty()) {
    EXPECT_NEAR(found.findings.front().figure, c.figure, 0.05) << texts;
    EXPECT_NE((found.findings.front().text + "\n").find(c.text), std::string::npos) << texts;
  }
}

const standin::TowPhase kLinedUp = standin::TowPhase::kLinedUp;
const standin::TowPhase kTowed = standin::TowPhase::kTowed;
const standin::TowPhase kFree = standin::TowPhase::kFree;
using FindingKind = Finding::Kind;

INSTANTIATE_TEST_SUITE_P(
    Frames, Findings,
    ::testing::Values(
        FindingCase{"HeadingSnapsAtTheHook",
                    {At(1, {Glider(1, 0, 100, 103.5, 90, kLinedUp)}),
                     At(2, {Glider(1, 0, 100, 103.5, 2.2, kTowed)})},
                    {FindingKind::kHeadingJump},
                    87.8,
                    "snaps by 87.8 degrees"},
        FindingCase{"HeadingWrapsRoundAt180",
                    {At(1, {Glider(1, 500, 100, 300, 179, kFree)}),
                     At(2, {Glider(1, 500, 101, 300, -179, kFree)})},
                    {FindingKind::kHeadingJump},
                    358,
                    "a turn of 2.0"},
        FindingCase{"ATurnOf29DegreesIsNone",
                    {At(1, {Glider(1, 500, 100, 300, 10, kFree)}),
                     At(2, {Glider(1, 500, 101, 300, 39, kFree)})},
                    {},
                    0,
                    ""},
        FindingCase{"HookedFarAwayJumps",
                    {At(1, {Glider(1, 0, 100, 103.5, 90, kLinedUp)}),
                     At(2, {Glider(1, 0, 1100, 203.5, 90, kTowed)})},
                    {FindingKind::kTeleport},
                    std::hypot(1000.0, 100.0) * 30,
                    "hooked where the tow plane is"},
        FindingCase{"FourMetresAFrameIsFlight",  // 120 m/s
                    {At(1, {Glider(1, 500, 100, 300, 90, kFree)}),
                     At(2, {Glider(1, 500, 104, 300, 90, kFree)})},
                    {},
                    0,
                    ""},
        FindingCase{"BelowTheGroundOnceASpell",
                    {At(1, {Glider(1, 500, 100, 99, 90, kTowed)}),
                     At(2, {Glider(1, 500, 100, 98, 90, kTowed)}),
                     At(3, {Glider(1, 500, 100, 99.5, 90, kTowed)}),
                     At(4, {Glider(1, 500, 100, 101, 90, kTowed)})},
                    {FindingKind::kBelowGround},
                    2,
                    "for 0.07 s"},
        FindingCase{"InsideAHill",  // the ground 160 m at its top
                    {At(1, {Glider(1, 3000, 0, 150, 90, kFree)})},
                    {FindingKind::kInsideHill},
                    10,
                    "inside a hill"},
        FindingCase{
            "LinedUpAMetreApartAndBeforeTheRunwayEnd",
            {At(1, {Glider(1, 0, 0, 103.5, 90, kLinedUp), Glider(2, 0, -1, 103.5, 90, kLinedUp)})},
            {FindingKind::kCloseLineUp, FindingKind::kOffRunway},
            1,
            "1.0 m from GLD1"},
        FindingCase{
            "LinedUpASpanApartOnTheRunway",
            {At(1, {Glider(1, 0, 20, 103.5, 90, kLinedUp), Glider(2, 0, 5, 103.5, 90, kLinedUp)})},
            {},
            0,
            ""},
        FindingCase{"LinedUpBesideTheRunway",
                    {At(1, {Glider(1, 40, 600, 103.5, 90, kLinedUp)})},
                    {FindingKind::kOffRunway},
                    25,
                    "25.0 m beside the edge"},
        // Another plug-in's objects: no line-up to judge, no
        // hook to name; what holds for any plug-in stays.
        FindingCase{
            "ContractLevelLinedUpApartAndOffTheRunwayIsNone",
            {At(1, {Glider(1, 0, 0, 103.5, 90, kLinedUp), Glider(2, 0, -1, 103.5, 90, kLinedUp)})},
            {},
            0,
            "",
            true},
        FindingCase{"ContractLevelJumpNamesNoHook",
                    {At(1, {Glider(1, 0, 100, 103.5, 90, kLinedUp)}),
                     At(2, {Glider(1, 0, 1100, 203.5, 90, kTowed)})},
                    {FindingKind::kTeleport},
                    std::hypot(1000.0, 100.0) * 30,
                    "(30150 m/s)\n",
                    true},
        FindingCase{"ContractLevelBelowTheGround",
                    {At(1, {Glider(1, 500, 100, 99, 90, kTowed)}),
                     At(2, {Glider(1, 500, 100, 101, 90, kTowed)})},
                    {FindingKind::kBelowGround},
                    1,
                    "for one frame",
                    true}),
    [](const auto& param) { return std::string(param.param.name); });

// A tow east with the glider on the tow point, its heading 4 degrees behind
// and easing by 0.025 of the difference a frame, as the plug-in eases it.
TEST(TowGeometry, MeasuresTheTowAndFitsTheLagTimeConstant) {
  Scenario s = World();
  FlightAnalysis analysis(s);
  double glider = 86;
  for (long n = 1; n <= 300; ++n) {
    FrameSample f;
    f.frame = n;
    f.time = double(n) / 30;
    f.towPlane = {0, 100.0 + 30 * f.time, 300};
    f.towHeading = 90 * kRadians;
    f.gliders = {Glider(1, 0, f.towPlane.y - 50, 300, glider, kTowed)};
    analysis.Frame(f);
    glider += 0.025 * (90 - glider);
  }
  FlightRecord record;
  analysis.Finish(record);
  const FlightFindings& a = record.analysis;
  ASSERT_EQ(a.tows.size(), 1u);
  EXPECT_NEAR(a.tows[0].medianOffset, 0, 0.05);
  EXPECT_NEAR(a.tows[0].medianRope, 50, 0.05);
  EXPECT_NEAR(a.tows[0].maxLag, 4, 0.01);
  EXPECT_EQ(a.tows[0].frames, 300);
  ASSERT_TRUE(a.lagTimeConstant);
  EXPECT_NEAR(*a.lagTimeConstant, -1.0 / 30 / std::log(0.975), 1e-6);
  EXPECT_GT(a.lagFitFrames, 100);
}

// At the contract level the same frames are no tow: nothing measured, no
// lag, no time constant, and the findings say what was left out.
TEST(TowGeometry, NoneAtTheContractLevel) {
  Scenario s = World();
  FlightAnalysis analysis(s, false);
  for (long n = 1; n <= 60; ++n) {
    FrameSample f = At(n, {Glider(1, 0, 50.0 + n, 300, 86, kTowed)});
    f.towPlane = {0, 100.0 + n, 300};
    f.towHeading = 90 * kRadians;
    analysis.Frame(f);
  }
  FlightRecord record;
  record.vantorelRules = false;
  analysis.Finish(record);
  EXPECT_TRUE(record.analysis.tows.empty());
  EXPECT_TRUE(record.analysis.lag.empty());
  EXPECT_FALSE(record.analysis.lagTimeConstant);
  std::string text = FormatFindings(record);
  EXPECT_NE(text.find("Vantorel's line-up and tow findings are not looked for"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("Tows"), std::string::npos) << text;
}

// Memory stays bounded however long the flight: a glider snapping its
// heading round every frame for an hour at 240 frames a second.
TEST(FlightAnalysisMemory, KeepsABoundedNumberOfFindingsAndLagPoints) {
  Scenario s = World();
  FlightAnalysis analysis(s);
  const long frames = 240L * 3600;
  for (long n = 1; n <= frames; ++n) {
    FrameSample f;
    f.frame = n;
    f.time = double(n) / 240;
    f.towPlane = {0, 100, 300};
    f.towHeading = 0;
    f.gliders = {Glider(1, 0, 50, 300, n % 2 == 0 ? 0 : 90, kTowed)};
    analysis.Frame(f);
  }
  FlightRecord record;
  analysis.Finish(record);
  const FlightFindings& a = record.analysis;
  EXPECT_EQ(a.findings.size(), FlightAnalysis::kFindingsKept);
  EXPECT_EQ(a.unlisted + long(a.findings.size()), frames - 1);
  EXPECT_LE(a.lag.size(), FlightAnalysis::kLagPointsKept);
  EXPECT_GT(a.lag.size(), FlightAnalysis::kLagPointsKept / 4);
  EXPECT_DOUBLE_EQ(a.tows.at(0).maxLag, 90);  // the peaks survive the thinning
  EXPECT_EQ(record.log.size(), FlightAnalysis::kFindingsKept);
}

TEST(Histogram, MedianToItsBinWidthAndExactMaximum) {
  Histogram h(0.5, 10);  // the last bin takes everything from 4.5
  for (double v : {1.1, 1.2, 3.0, 7.0, 100.0}) h.Add(v);
  EXPECT_NEAR(h.Median(), 3.25, 1e-9);
  EXPECT_DOUBLE_EQ(h.Max(), 100);
  EXPECT_EQ(h.Count(), 5);
  EXPECT_EQ(Histogram(1, 4).Median(), 0);
}

FlightRecord Fly(const std::string& name, int frameRate = 0) {
  Scenario s = LoadScenario(standin::testing::SourcePath("scenarios/" + name + ".scn"));
  if (frameRate > 0) s.frameRate = frameRate;
  FlightOptions options;
  options.plugin = validator::checks::PluginPath();
  return FlyScenario(s, options);
}

const Finding* FindingOf(const FlightRecord& r, Finding::Kind kind, double after = -1) {
  for (const Finding& f : r.analysis.findings) {
    if (f.kind == kind && f.time > after) return &f;
  }
  return nullptr;
}

TEST(ShippedScenarioFindings, TheResetHooksTheFreshGliderInTheAir) {
  FlightRecord r = Fly("reset-while-towing");
  const Finding* jump = FindingOf(r, Finding::Kind::kTeleport);
  ASSERT_NE(jump, nullptr);
  EXPECT_EQ(jump->glider, "GLD1");
  EXPECT_NEAR(jump->time, 60.07, 0.01);
  EXPECT_GT(jump->figure, 150);
  EXPECT_GT(jump->position.altitude - 120, 50);  // up where the tow plane is
  ASSERT_EQ(r.resets.size(), 1u);
  // The log carries the finding at its time.
  bool logged = false;
  for (const LogEntry& e : r.log)
    logged |= e.time == jump->time && e.text == "finding: " + jump->text;
  EXPECT_TRUE(logged);
}

TEST(ShippedScenarioFindings, TheLineUpStandsOneMetreApart) {
  FlightRecord r = Fly("three-gliders");
  std::vector<double> apart;
  for (const Finding& f : r.analysis.findings) {
    if (f.kind == Finding::Kind::kCloseLineUp) apart.push_back(f.figure);
  }
  EXPECT_EQ(apart.size(), 3u);  // GLD2 to GLD1, GLD3 to GLD1 and to GLD2
  for (double d : apart) EXPECT_TRUE(std::fabs(d - 1) < 0.01 || std::fabs(d - 2) < 0.01) << d;
}

// The easing is per frame: the lag's time constant is the same number of
// frames at every rate, so in seconds it halves when the rate doubles.
TEST(FrameRateSweep, TheLagTimeConstantIsANumberOfFrames) {
  Scenario s = LoadScenario(standin::testing::SourcePath("scenarios/default.scn"));
  SweepOptions options;
  options.scenario = s;
  options.frameRates = {30, 60};
  options.flight.plugin = validator::checks::PluginPath();
  SweepResult result = Sweep(options);
  ASSERT_EQ(result.flights.size(), 2u);
  for (const FlightRecord& r : result.flights) {
    ASSERT_TRUE(r.analysis.lagTimeConstant) << r.scenario.frameRate;
    EXPECT_NEAR(*r.analysis.lagTimeConstant / r.frameSeconds, -1 / std::log(0.975), 0.05);
    EXPECT_TRUE(r.ok());
  }
  std::string table = FormatSweepTable(result);
  EXPECT_NE(table.find("| 30 | 1.317 s (39.5 frames) |"), std::string::npos) << table;
  EXPECT_NE(table.find("| 60 | 0.658 s (39.5 frames) |"), std::string::npos) << table;
}

TEST(FrameRates, ReadsAListAndRefusesWhatIsNotARate) {
  EXPECT_EQ(ParseFrameRates("20,30,60,120,240"), (std::vector<int>{20, 30, 60, 120, 240}));
  EXPECT_EQ(ParseFrameRates("1000"), (std::vector<int>{1000}));
  for (const char* bad : {"", "0", "20,,30", "1001", "30x", "-5", "20,"}) {
    EXPECT_THROW(ParseFrameRates(bad), SweepError) << bad;
  }
}

}  // namespace
}  // namespace runner
