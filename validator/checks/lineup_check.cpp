// The line-up: the runway end taken from the host's runway list, and the
// gliders' places one behind another along it.
#include <cmath>
#include <functional>
#include <numbers>

#include "validator/checks/check_registry.h"
#include "validator/checks/fleet_test_support.h"
#include "validator/checks/ui_fixture.h"

namespace validator::checks {

// The stand-in host; the fixtures the checks share with the host's own
// tests are in this namespace.
using namespace standin;

namespace {

using namespace vantorel::slots;  // the slot numbers by name

using vantorel::HostOrientation;
using vantorel::HostPosition;

// The heading in radians that the plug-in hands to ConvertLineupHeading for a heading
// in degrees: computed in double, narrowed to a 32-bit float.
float LineupRadians(float degrees) { return float(double(degrees) * std::numbers::pi / 180.0); }

class LineupTest : public FleetTest {
 protected:
  // An airport next to the user aircraft with these runways, listed in order.
  void PutRunways(std::vector<Runway> runways) { world().airports[0].runways = std::move(runways); }
};

VANTOREL_CHECK_F(
    Behaviour, LineupTest, GlidersStandOneBehindAnotherAlongTheRunwayEnd,
    "one to three gliders stand one behind another from the chosen runway end, along its heading") {
  const Runway runway{RunwayEnd{200.0f, {1200.0, -300.0, 45.0}},
                      RunwayEnd{20.0f, {-800.0, 400.0, 41.0}}};
  PutRunways({runway});
  for (int count = 1; count <= 3; ++count) {
    SCOPED_TRACE("count " + std::to_string(count));
    RequestCount(0);
    Frame();
    std::size_t first = Gliders().size();
    RequestCount(count);
    Frame();

    std::vector<HostObject*> gliders = Gliders();
    ASSERT_EQ(gliders.size(), first + std::size_t(count));
    const double heading = NormalizeAngle(LineupRadians(200.0f));
    for (int i = 0; i < count; ++i) {
      const HostObject& glider = *gliders[first + std::size_t(i)];
      SCOPED_TRACE("glider " + std::to_string(i));
      EXPECT_EQ(glider.name, "GLD" + std::to_string(i + 1));
      EXPECT_NEAR(glider.position.x, 1200.0 - i * std::cos(heading), 1e-9);
      EXPECT_NEAR(glider.position.y, -300.0 - i * std::sin(heading), 1e-9);
      EXPECT_EQ(glider.position.altitude, 45.0 + 3.0 + 0.5);
      EXPECT_EQ(glider.orientation, (HostOrientation{0.0, heading, 0.0}));
      EXPECT_EQ(glider.speed, 0.0f);
    }
    // The first glider stands on the line-up origin itself.
    EXPECT_EQ(gliders[first]->position.x, 1200.0);
    EXPECT_EQ(gliders[first]->position.y, -300.0);
  }
}

VANTOREL_CHECK_F(Behaviour, LineupTest,
                 ALineupReadsTheAircraftQueriesTheRunwaysThenBuildsEachGlider,
                 "a line-up reads the user aircraft, queries the runways at its position, then "
                 "builds each glider in turn") {
  RequestCount(2);
  Frame();
  std::vector<int> slots = SlotNumbers(LastFrameCalls());
  const std::vector<int> glider = {kCreateModelObject, kAddObjectToWorld,     kSetObjectName,
                                   kSetObjectPosition, kSetObjectOrientation, kSetObjectSpeed};
  std::vector<int> expected = {
      kGetUserAircraft, kGetAircraftOrientation, kGetAircraftPosition, kGetTowDistanceScale,
      kQueryRunways,    kGetReferenceDirection,  kConvertLineupHeading};  // the line-up
  expected.insert(expected.end(), glider.begin(), glider.end());          // GLD1
  expected.insert(expected.end(), glider.begin(), glider.end());          // GLD2
  EXPECT_EQ(slots, expected) << Describe(LastFrameCalls());
  // QueryRunways is asked about the user aircraft's position, just read.
  std::vector<HostEvent> query = LastFrameCalls(kQueryRunways);
  ASSERT_EQ(query.size(), 1u);
  EXPECT_EQ(query[0].args[0], Arg::Position(world().userPosition));
}

struct EndCase {
  const char* name;
  std::int32_t referenceDirection;
  float firstHeading;
  bool firstEnd;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class RunwayEndTest : public LineupTest, public ::testing::WithParamInterface<EndCase> {};

VANTOREL_CHECK_P(Behaviour, RunwayEndTest, TheDifferenceTruncatedTowardZeroChoosesTheEnd,
                 "the runway end is chosen by its difference from the reference direction, "
                 "truncated toward zero") {
  const EndCase& c = GetParam();
  const Runway runway{RunwayEnd{c.firstHeading, {10.0, 20.0, 30.0}},
                      RunwayEnd{c.firstHeading + 180.0f, {-10.0, -20.0, 35.0}}};
  PutRunways({runway});
  world().referenceDirection = c.referenceDirection;
  RequestCount(1);
  Frame();

  const RunwayEnd& end = c.firstEnd ? runway.first : runway.second;
  ASSERT_EQ(Gliders().size(), 1u);
  EXPECT_EQ(Glider(0).position,
            (HostPosition{end.position.x, end.position.y, end.position.altitude + 3.5}));
  std::vector<HostEvent> conversions = LastFrameCalls(kConvertLineupHeading);
  ASSERT_EQ(conversions.size(), 1u);
  EXPECT_EQ(conversions[0].args[0], Arg::Real(LineupRadians(end.headingDegrees)));
}

INSTANTIATE_TEST_SUITE_P(Ends, RunwayEndTest,
                         ::testing::Values(EndCase{"Diff94_5IsFirst", 100, 5.5f, true},
                                           EndCase{"Diff90_5IsSecond", 95, 4.5f, false},
                                           EndCase{"DiffMinus90_9IsSecond", 0, 90.9f, false},
                                           EndCase{"Diff340IsFirst", 350, 10.0f, true},
                                           EndCase{"Diff91IsFirst", 0, -91.0f, true},
                                           EndCase{"Diff0IsSecond", 45, 45.0f, false}),
                         CaseName<EndCase>);

VANTOREL_CHECK_F(
    Behaviour, LineupTest, TheLastRunwayListedDecidesAndTheThreeIsAddedOnce,
    "the last runway listed gives the line-up, and 3 is added to its end's altitude once") {
  const Runway first{RunwayEnd{200.0f, {1.0, 2.0, 100.0}}, RunwayEnd{20.0f, {3.0, 4.0, 100.0}}};
  const Runway last{RunwayEnd{10.0f, {50.0, 60.0, 7.0}}, RunwayEnd{190.0f, {70.0, 80.0, 9.0}}};
  PutRunways({first, last});
  RequestCount(1);
  Frame();

  EXPECT_EQ(LastFrameCalls(kGetReferenceDirection).size(), 2u);
  EXPECT_EQ(LastFrameCalls(kConvertLineupHeading).size(), 2u);
  // 0 - 10 is 10 apart: the second end of the last runway.
  EXPECT_EQ(Glider(0).position, (HostPosition{70.0, 80.0, 9.0 + 3.0 + 0.5}));
  EXPECT_EQ(Glider(0).orientation.heading, NormalizeAngle(LineupRadians(190.0f)));
}

VANTOREL_CHECK_F(
    Behaviour, LineupTest, SlotTwoOhNineGetsTheFloatRadiansAndItsResultIsTheHeading,
    "slot 209 gets the end's heading as float radians, and its result is the gliders' heading") {
  PutRunways({Runway{RunwayEnd{90.0f, {0.0, 0.0, 0.0}}, RunwayEnd{270.0f, {0.0, 0.0, 0.0}}}});
  world().referenceDirection = 270;  // 180 apart: the first end, 90 degrees
  world().convertLineupHeading = [](float radians) { return double(radians) - 0.125; };
  RequestCount(1);
  Frame();

  std::vector<HostEvent> conversions = LastFrameCalls(kConvertLineupHeading);
  ASSERT_EQ(conversions.size(), 1u);
  EXPECT_EQ(conversions[0].args[0], Arg::Real(double(float(std::numbers::pi / 2))));
  EXPECT_NE(conversions[0].args[0], Arg::Real(std::numbers::pi / 2));
  EXPECT_EQ(Glider(0).orientation,
            (HostOrientation{0.0, double(float(std::numbers::pi / 2)) - 0.125, 0.0}));
}

// The ways a runway query gives no line-up: no airport near, a result of 0
// (with a list the plug-in must not read), and a result without runways.
struct NoLineupCase {
  const char* name;
  std::function<void(World&)> breakQuery;
};

void PrintTo(const NoLineupCase& c, std::ostream* os) { *os << c.name; }

class NoLineupTest : public LineupTest, public ::testing::WithParamInterface<NoLineupCase> {};

VANTOREL_CHECK_P(Behaviour, NoLineupTest, WithoutAnyLineupGlidersStandAtTheZeroLineup,
                 "with no line-up ever (no airport near, a result of 0, no runways) the gliders "
                 "stand at the zero line-up") {
  GetParam().breakQuery(world());
  RequestCount(3);
  Frame();
  ASSERT_EQ(Gliders().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("glider " + std::to_string(i));
    EXPECT_EQ(Glider(std::size_t(i)).position, (HostPosition{-double(i), 0.0, 0.5}));
    EXPECT_EQ(Glider(std::size_t(i)).orientation, (HostOrientation{0.0, 0.0, 0.0}));
  }
  EXPECT_TRUE(LastFrameCalls(kGetReferenceDirection).empty()) << Describe(LastFrameCalls());
}

VANTOREL_CHECK_P(Behaviour, NoLineupTest, AQueryWithoutRunwaysKeepsThePreviousLineup,
                 "a runway query that gives no line-up keeps the previous one") {
  RequestCount(1);
  Frame();
  const HostPosition before = Glider(0).position;
  const HostOrientation turned = Glider(0).orientation;

  GetParam().breakQuery(world());
  world().towDistanceScale = 2.5f;
  RequestCount(2);
  Frame();
  ASSERT_EQ(Gliders().size(), 3u);
  EXPECT_EQ(Glider(1).position, before);
  EXPECT_EQ(Glider(1).orientation, turned);
  // The aircraft and its tow distance scale were read all the same.
  EXPECT_EQ(LastFrameCalls(kGetTowDistanceScale).size(), 1u);
  std::vector<HostEvent> scale = LastFrameCalls(kGetTowDistanceScale);
  ASSERT_EQ(scale.size(), 1u);
  EXPECT_EQ(scale[0].args[1], Arg::Real(2.5));
}

INSTANTIATE_TEST_SUITE_P(
    Queries, NoLineupTest,
    ::testing::Values(
        NoLineupCase{"NoAirportNear", [](World& w) { w.airports[0].location.x = 1e6; }},
        NoLineupCase{"QueryAnswersZero",
                     [](World& w) {
                       w.runwaysNear = [](const HostPosition&) {
                         return RunwayAnswer{0, {HomeRunway()}};
                       };
                     }},
        NoLineupCase{"AirportWithoutRunways", [](World& w) { w.airports[0].runways.clear(); }}),
    CaseName<NoLineupCase>);

}  // namespace
}  // namespace validator::checks
