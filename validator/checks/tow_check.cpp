// Tow following: the towed glider's place behind the tow plane and its
// orientation eased toward the tow plane's, step by step.
#include <cmath>
#include <limits>
#include <numbers>

#include "validator/checks/check_registry.h"
#include "validator/checks/fleet_test_support.h"

namespace validator::checks {

// The stand-in host; the fixtures the checks share with the host's own
// tests are in this namespace.
using namespace standin;

namespace {

using namespace vantorel::slots;  // the slot numbers by name

using vantorel::HostOrientation;
using vantorel::HostPosition;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One tow step from the zero orientation (the first tow after a load).
struct EasingCase {
  const char* name;
  double heading;  // the tow plane's
  double factor;   // how far the glider's angles move toward the tow plane's
};

void PrintTo(const EasingCase& c, std::ostream* os) { *os << c.name; }

class TowEasingTest : public FleetTest, public ::testing::WithParamInterface<EasingCase> {};

VANTOREL_CHECK_P(Behaviour, TowEasingTest, TheFirstStepEasesFromZero,
                 "the first tow step eases the glider's angles from zero toward the tow plane's, "
                 "for any heading, NaN included") {
  const EasingCase& c = GetParam();
  BuildAndHook(1);
  world().userOrientation = HostOrientation{0.1, c.heading, -0.2};
  Frame();

  const HostOrientation& got = Glider(0).orientation;
  EXPECT_NEAR(got.first, c.factor * 0.1, 1e-15);
  EXPECT_NEAR(got.third, c.factor * -0.2, 1e-15);
  if (std::isnan(c.heading)) {
    EXPECT_TRUE(std::isnan(got.heading)) << got.heading;
  } else {
    EXPECT_NEAR(got.heading, c.factor * c.heading, 1e-15);
  }
}

INSTANTIATE_TEST_SUITE_P(Headings, TowEasingTest,
                         ::testing::Values(EasingCase{"Heading2", 2.0, 0.025},
                                           EasingCase{"Zero", 0.0, 0.025},
                                           EasingCase{"Beyond3_2", 3.2, 1.0},
                                           EasingCase{"BeyondMinus3_2", -3.2, 1.0},
                                           EasingCase{"ExactlyFloat3_1", double(3.1f), 0.025},
                                           EasingCase{"ExactlyMinusFloat3_1", -double(3.1f), 0.025},
                                           EasingCase{"Double3_1IsBeyond", 3.1, 1.0},
                                           EasingCase{"MinusDouble3_1IsBeyond", -3.1, 1.0},
                                           EasingCase{"NotANumber", kNaN, 1.0}),
                         CaseName<EasingCase>);

VANTOREL_CHECK_F(
    Behaviour, FleetTest, TheFirstTowFromZeroTakesAFortiethOfTheTowPlanesAngles,
    "the first tow from the zero orientation takes a fortieth of each of the tow plane's angles") {
  BuildAndHook(1);
  world().userOrientation = HostOrientation{0.1, 2.0, -0.2};
  Frame();
  const HostOrientation& got = Glider(0).orientation;
  EXPECT_DOUBLE_EQ(got.first, 0.0025);
  EXPECT_DOUBLE_EQ(got.heading, 0.05);
  EXPECT_DOUBLE_EQ(got.third, -0.005);
}

// Where one tow step puts the glider, with the host's tow heading conversion
// given by `convert`.
struct PlaceCase {
  const char* name;
  float scale;
  double heading;
  double (*convert)(float);
  HostPosition expected;  // for the tow plane at (100, 200, 300)
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

double Unchanged(float radians) { return radians; }
double AlwaysNorth(float) { return std::numbers::pi / 2; }

class TowPlaceTest : public FleetTest, public ::testing::WithParamInterface<PlaceCase> {};

VANTOREL_CHECK_P(Behaviour, TowPlaceTest, TheGliderStandsTwentyScalesBehindAtTheTowPlanesAltitude,
                 "a towed glider stands 20 tow distance scales behind the tow plane, along the "
                 "converted heading, at its altitude") {
  const PlaceCase& c = GetParam();
  world().towDistanceScale = c.scale;  // read when the fleet is lined up
  world().convertTowHeading = c.convert;
  BuildAndHook(1);
  world().userPosition = HostPosition{100.0, 200.0, 300.0};
  world().userOrientation = HostOrientation{0.0, c.heading, 0.0};
  Frame();

  const HostPosition& got = Glider(0).position;
  EXPECT_NEAR(got.x, c.expected.x, 1e-12);
  EXPECT_NEAR(got.y, c.expected.y, 1e-12);
  EXPECT_EQ(got.altitude, 300.0);
  std::vector<HostEvent> conversions = LastFrameCalls(kConvertTowHeading);
  ASSERT_EQ(conversions.size(), 1u);
  EXPECT_EQ(conversions[0].args[0], Arg::Real(double(float(c.heading))));
}

INSTANTIATE_TEST_SUITE_P(
    Places, TowPlaceTest,
    ::testing::Values(
        PlaceCase{"ScaleZeroIsOnTheTowPlane", 0.0f, 0.7, Unchanged, {100.0, 200.0, 300.0}},
        PlaceCase{"ScaleOneHeadingZero", 1.0f, 0.0, Unchanged, {80.0, 200.0, 300.0}},
        PlaceCase{"ScaleTwo", 2.0f, 0.0, Unchanged, {60.0, 200.0, 300.0}},
        // -20 × 0.3f rounds to -6 as a 32-bit float product; exactly it is
        // -6.00000024.
        PlaceCase{"DistanceIsAFloatProduct", 0.3f, 0.0, Unchanged, {94.0, 200.0, 300.0}},
        PlaceCase{"NegativeScaleIsAhead", -0.5f, 0.0, Unchanged, {110.0, 200.0, 300.0}},
        // The position follows the host's conversion, not the raw heading.
        PlaceCase{"HeadingAsTheHostConvertsIt", 1.0f, 0.0, AlwaysNorth, {100.0, 180.0, 300.0}}),
    CaseName<PlaceCase>);

VANTOREL_CHECK_F(
    Behaviour, FleetTest, EveryStepFollowsTheTowPlaneAnewAndEasesOn,
    "every tow step places the glider behind the tow plane anew and eases its angles on") {
  world().convertTowHeading = Unchanged;
  BuildAndHook(1);
  HostOrientation smoothed{0.0, 0.0, 0.0};
  for (int step = 0; step < 5; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const HostPosition tow{10.0 * step, -5.0 * step, 50.0 + 7.0 * step};
    const HostOrientation turn{0.01 * step, 1.0 + 0.1 * step, -0.02 * step};
    world().userPosition = tow;
    world().userOrientation = turn;
    Frame();
    smoothed.first += 0.025 * (turn.first - smoothed.first);
    smoothed.heading += 0.025 * (turn.heading - smoothed.heading);
    smoothed.third += 0.025 * (turn.third - smoothed.third);
    const HostObject& glider = Glider(0);
    EXPECT_EQ(glider.position.altitude, tow.altitude);
    EXPECT_NEAR(glider.position.x, tow.x - 20.0 * std::cos(double(float(turn.heading))), 1e-9);
    EXPECT_NEAR(glider.position.y, tow.y - 20.0 * std::sin(double(float(turn.heading))), 1e-9);
    EXPECT_NEAR(glider.orientation.first, smoothed.first, 1e-12);
    EXPECT_NEAR(glider.orientation.heading, smoothed.heading, 1e-12);
    EXPECT_NEAR(glider.orientation.third, smoothed.third, 1e-12);
  }
}

VANTOREL_CHECK_F(Behaviour, FleetTest, ASecondGliderEasesOnFromWhereTheFirstTowLeftOff,
                 "a second glider's tow eases on from the angles the first tow left") {
  BuildAndHook(2);
  world().userOrientation = HostOrientation{0.2, 1.0, -0.4};
  world().userPosition.altitude = world().fieldElevation + 500.0;
  Frame(2);
  const HostOrientation left = Glider(0).orientation;
  ASSERT_NEAR(left.heading, 1.0 * (1 - 0.975 * 0.975), 1e-12);

  // Release the first glider high above the field, hook the second.
  Detach();
  Frame();
  ASSERT_EQ(Glider(0).speed, 110.0f);
  Attach();
  Frame();
  ASSERT_EQ(LastFrameMessages().back().text, "GLIDER #1 ATTACHED");

  const HostOrientation second{-0.1, 0.5, 0.3};
  world().userOrientation = second;
  Frame();
  const HostOrientation& got = Glider(1).orientation;
  EXPECT_NEAR(got.first, left.first + 0.025 * (second.first - left.first), 1e-12);
  EXPECT_NEAR(got.heading, left.heading + 0.025 * (second.heading - left.heading), 1e-12);
  EXPECT_NEAR(got.third, left.third + 0.025 * (second.third - left.third), 1e-12);
}

}  // namespace
}  // namespace validator::checks
