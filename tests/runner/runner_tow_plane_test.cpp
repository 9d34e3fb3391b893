// The tow plane's kinematic model, flown alone.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "runner/flight/tow_plane.h"
#include "runner/scenario/scenario_parser.h"

namespace runner {
namespace {

constexpr double kStanding = 3.5;

// A tow plane flying the plan of a scenario text over flat ground at 100 m.
struct Flight {
  explicit Flight(const std::string& plan, double x = 0, double y = 0, double heading = 90)
      : scenario(ParseScenario("aircraft 0 0 heading 0\n" + plan, "t.scn")),
        plane(scenario.flight, x, y, heading, 100, kStanding,
              [](double, double) { return 100.0; }) {}

  // Flies at 20 frames a second until `until`.
  void FlyUntil(double until) {
    while (now + 1e-9 < until) {
      plane.Advance(now, 0.05);
      now += 0.05;
      for (Moment& m : plane.TakeMoments()) moments.push_back(m);
    }
  }

  Scenario scenario;
  TowPlane plane;
  double now = 0;
  std::vector<Moment> moments;
};

TEST(TowPlane, TaxiesToThePointAndStopsThere) {
  Flight f("tow taxi to 30 40 speed 5\n");
  f.FlyUntil(20);
  EXPECT_NEAR(f.plane.state().x, 30, 1e-6);
  EXPECT_NEAR(f.plane.state().y, 40, 1e-6);
  EXPECT_EQ(f.plane.state().speed, 0);
  EXPECT_FALSE(f.plane.state().airborne);
  EXPECT_DOUBLE_EQ(f.plane.Position().altitude, 100 + kStanding);
  EXPECT_NEAR(f.plane.state().heading, std::atan2(40, 30), 1e-9);
  EXPECT_TRUE(f.plane.PlanDone());
  // 50 m at 5 m/s: there after 10 s, not before.
  Flight g("tow taxi to 30 40 speed 5\n");
  g.FlyUntil(9.5);
  EXPECT_FALSE(g.plane.PlanDone());
}

TEST(TowPlane, TakesOffAtTheLiftOffSpeedThenClimbsAndLevelsAtTheHeight) {
  Flight f("tow take-off accel 2 speed 30 climb 3\ntow climb 3 to 60\ntow level\n");
  f.FlyUntil(14.9);  // 30 m/s after 15 s at 2 m/s²
  EXPECT_FALSE(f.plane.state().airborne);
  // Heading 90: along the second component; the distance of constant
  // acceleration, to within a step.
  EXPECT_NEAR(f.plane.state().y, 0.5 * 2 * 14.9 * 14.9, 2 * 14.9 * 0.05);
  EXPECT_NEAR(f.plane.state().x, 0, 1e-9);
  f.FlyUntil(15.1);
  EXPECT_TRUE(f.plane.state().airborne);
  f.FlyUntil(40);
  // 60 m above the field after some 20 s of climbing at 3 m/s, then level.
  EXPECT_NEAR(f.plane.Position().altitude, 160, 1e-6);
  EXPECT_EQ(f.plane.state().climbRate, 0);
  EXPECT_NEAR(f.plane.Orientation().first, 0, 1e-12);  // no pitch in level flight
  EXPECT_TRUE(f.plane.PlanDone());
  ASSERT_GE(f.moments.size(), 2u);
  EXPECT_EQ(f.moments[1].text, "tow plane: lift-off");
  EXPECT_NEAR(f.moments[1].time, 15, 0.06);
}

TEST(TowPlane, TurnsTheWayItIsToldAtItsRateAndBanksIntoTheTurn) {
  struct Case {
    const char* turn;
    double seconds;  // at 10 degrees a second
    double bankSign;
    double target;  // degrees
  };
  // From heading 90: to 0 is 90 to the left the short way, 270 to the right.
  const Case cases[] = {{"tow turn to 0 rate 10\n", 9, -1, 0},
                        {"tow turn left to 0 rate 10\n", 9, -1, 0},
                        {"tow turn right to 0 rate 10\n", 27, 1, 0},
                        {"tow turn right to 180 rate 10\n", 9, 1, 180}};
  for (const Case& c : cases) {
    Flight f(std::string("tow take-off accel 10 speed 30 climb 0\n") + c.turn);
    f.FlyUntil(3.1);  // airborne after 3 s
    ASSERT_TRUE(f.plane.state().airborne) << c.turn;
    f.FlyUntil(3.1 + c.seconds / 2);
    EXPECT_GT(f.plane.Orientation().third * c.bankSign, 0.1) << c.turn;
    f.FlyUntil(3 + c.seconds - 0.5);
    EXPECT_FALSE(f.plane.PlanDone()) << c.turn;
    f.FlyUntil(3 + c.seconds + 0.5);
    EXPECT_TRUE(f.plane.PlanDone()) << c.turn;
    EXPECT_NEAR(std::remainder(f.plane.state().heading - c.target * std::numbers::pi / 180,
                               2 * std::numbers::pi),
                0, 1e-9)
        << c.turn;
    EXPECT_EQ(f.plane.Orientation().third, 0) << c.turn;
  }
}

TEST(TowPlane, ReportsItsHeadingInTheHostsRange) {
  // Heading 180 after a right turn from 90: pi, and never -pi.
  Flight f("tow take-off accel 10 speed 30 climb 0\ntow turn right to 180 rate 30\n");
  f.FlyUntil(10);
  EXPECT_DOUBLE_EQ(f.plane.Orientation().heading, std::numbers::pi);
  // Round once more to the right: 540 degrees reads as pi too.
  Flight g("tow take-off accel 10 speed 30 climb 0\ntow turn right to 180 rate 30\n", 0, 0, -270);
  g.FlyUntil(20);
  EXPECT_NEAR(g.plane.Orientation().heading, std::numbers::pi, 1e-9);
  EXPECT_GT(g.plane.Orientation().heading, 0);
}

TEST(TowPlane, LandsBrakesToAStopAndTaxiesAgain) {
  Flight f(
      "tow take-off accel 10 speed 30 climb 5\ntow climb 5 to 50\ntow land rate 5 brake 3\n"
      "tow taxi to 0 0 speed 5\n");
  f.FlyUntil(14);  // 3 s roll, 10 s climb
  EXPECT_TRUE(f.plane.state().airborne);
  f.FlyUntil(26);  // 10 s down
  EXPECT_FALSE(f.plane.state().airborne);
  EXPECT_DOUBLE_EQ(f.plane.Position().altitude, 100 + kStanding);
  f.FlyUntil(300);
  EXPECT_TRUE(f.plane.PlanDone());
  EXPECT_NEAR(f.plane.state().y, 0, 1e-6);
  bool touchDown = false;
  for (const Moment& m : f.moments) touchDown |= m.text == "tow plane: touch-down";
  EXPECT_TRUE(touchDown);
}

TEST(TowPlane, ASegmentWaitsForItsStartTime) {
  Flight f("at 5 tow taxi to 0 10 speed 5\n");
  f.FlyUntil(4.9);
  EXPECT_EQ(f.plane.state().y, 0);
  f.FlyUntil(8);
  EXPECT_NEAR(f.plane.state().y, 10, 1e-6);
  ASSERT_EQ(f.moments.size(), 1u);
  EXPECT_NEAR(f.moments[0].time, 5, 1e-6);
}

TEST(TowPlane, StaysAboveTheGroundWhenItSinks) {
  Scenario s = ParseScenario(
      "aircraft 0 0 heading 0\ntow take-off accel 10 speed 30 climb 5\ntow climb -10\n", "t.scn");
  // Rising ground ahead.
  TowPlane plane(s.flight, 0, 0, 0, 100, kStanding, [](double x, double) { return 100 + x / 10; });
  double now = 0;
  for (int i = 0; i < 600; ++i, now += 0.05) {
    plane.Advance(now, 0.05);
    ASSERT_GE(plane.HeightAboveGround(), kStanding - 1e-9) << "at " << now;
  }
}

}  // namespace
}  // namespace runner
