// The host's own flight of released gliders, fed with recorded slot calls
// the way the stand-in host records them.
#include "host/ai_flight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace standin {
namespace {

using vantorel::HostOrientation;
using vantorel::HostPosition;

class AiFlightTest : public ::testing::Test {
 protected:
  HostObject& NewGlider(HostPosition at, HostOrientation facing) {
    HostObject& g = objects.Create(HostObject::Kind::kGlider, "buddy_gglider1.boy");
    g.position = at;
    g.orientation = facing;
    return g;
  }

  void Call(int slot, HostObject& g, std::vector<Arg> rest = {}) {
    HostEvent event;
    event.kind = HostEvent::Kind::kSlot;
    event.number = slot;
    event.args.push_back(Arg::Object(g.id, slot != 4));
    for (Arg& a : rest) event.args.push_back(a);
    ai.Observe(event, objects);
  }
  // What the plug-in sends: slot 147, then 119 unless it leaves the
  // position out, then 121 and 129. The object takes the values as the
  // host's state calls do.
  void Push(HostObject& g, bool withPosition, HostOrientation orientation, float speed) {
    Call(147, g, {Arg::Text("GLD1"), Arg::Text("GLD1")});
    if (withPosition) Call(119, g, {Arg::Position(g.position)});
    g.orientation = orientation;
    Call(121, g, {Arg::Orientation(orientation)});
    g.speed = speed;
    Call(129, g, {Arg::Real(speed)});
  }

  void Fly(double seconds, double step = 1.0 / 30) {
    for (double t = 0; t < seconds - 1e-9; t += step) ai.Advance(objects, step, ground);
  }

  ObjectRegistry objects;
  AiFlight ai;
  AiFlight::Ground ground = [](const HostPosition&) { return 100.0; };
};

TEST_F(AiFlightTest, AReleasedGliderGlidesOnItsHeadingLandsRollsOutAndStops) {
  HostObject& g = NewGlider({0, 0, 400}, {0.2, 0.3, 0.1});
  Push(g, false, {0.015, std::numbers::pi / 2, 0}, 110);
  ASSERT_TRUE(ai.Flies(g.id));

  Fly(10);
  double metresPerSecond = 110 / 3.6;
  EXPECT_NEAR(g.position.x, 0, 1e-6);
  EXPECT_NEAR(g.position.y, 10 * metresPerSecond, 1e-6);
  EXPECT_NEAR(g.position.altitude, 400 - 10 * metresPerSecond / 30, 1e-6);
  EXPECT_EQ(g.orientation, (HostOrientation{0.015, std::numbers::pi / 2, 0}));
  EXPECT_EQ(g.speed, 110.0f);
  EXPECT_EQ(*ai.PhaseOf(g.id), AiFlight::Phase::kGliding);

  Fly(600);
  EXPECT_EQ(*ai.PhaseOf(g.id), AiFlight::Phase::kStopped);
  EXPECT_DOUBLE_EQ(g.position.altitude, 100 + kStandingHeight);
  EXPECT_EQ(g.speed, 0.0f);
  EXPECT_EQ(g.orientation.first, 0);
  // Down from 296.5 m above its standing height at 30 to 1, then the roll.
  double glide = (400 - 100 - kStandingHeight) * 30;
  double roll = metresPerSecond * metresPerSecond / (2 * 2.5);
  EXPECT_NEAR(g.position.y, glide + roll, 2.0);

  std::vector<AiFlight::Moment> moments = ai.TakeMoments();
  ASSERT_EQ(moments.size(), 3u);
  EXPECT_EQ(moments[0].kind, AiFlight::Moment::Kind::kReleased);
  EXPECT_EQ(moments[0].position, (HostPosition{0, 0, 400}));
  EXPECT_EQ(moments[0].speed, 110);
  EXPECT_EQ(moments[1].kind, AiFlight::Moment::Kind::kTouchedDown);
  EXPECT_NEAR(moments[1].position.y, glide, 1.0);
  EXPECT_EQ(moments[2].kind, AiFlight::Moment::Kind::kStopped);
  EXPECT_TRUE(ai.TakeMoments().empty());
}

TEST_F(AiFlightTest, GlidersThePluginStillPlacesStayWhereTheyWerePut) {
  HostObject& linedUp = NewGlider({0, 0, 103.5}, {0, 1, 0});
  HostObject& towed = NewGlider({50, 0, 300}, {0.1, 1, 0});
  Push(linedUp, true, {0, 1, 0}, 0);  // the push after creation
  Push(towed, true, {0.1, 1, 0}, 0);  // a tow step's push
  Fly(5);
  EXPECT_FALSE(ai.Flies(linedUp.id));
  EXPECT_FALSE(ai.Flies(towed.id));
  EXPECT_EQ(linedUp.position, (HostPosition{0, 0, 103.5}));
  EXPECT_EQ(towed.position, (HostPosition{50, 0, 300}));
  EXPECT_TRUE(ai.TakeMoments().empty());
}

TEST_F(AiFlightTest, OnlyAPushWithoutPositionIsARelease) {
  HostObject& a = NewGlider({0, 0, 300}, {});
  HostObject& b = NewGlider({0, 0, 300}, {});
  HostObject& c = NewGlider({0, 0, 300}, {});
  // a: orientation and speed without the name first; b: the name, then the
  // speed alone; c: interleaved with a full push of another object.
  Call(121, a, {Arg::Orientation({0.015, 0, 0})});
  Call(129, a, {Arg::Real(110)});
  Call(147, b, {Arg::Text("GLD2"), Arg::Text("GLD2")});
  Call(129, b, {Arg::Real(110)});
  Call(147, c, {Arg::Text("GLD3"), Arg::Text("GLD3")});
  Push(a, true, {0.015, 0, 0}, 0);
  c.speed = 110;
  Call(121, c, {Arg::Orientation({0.015, 0, 0})});
  Call(129, c, {Arg::Real(110)});
  EXPECT_FALSE(ai.Flies(a.id));
  EXPECT_FALSE(ai.Flies(b.id));
  EXPECT_TRUE(ai.Flies(c.id));
}

TEST_F(AiFlightTest, APositionPushTakesTheGliderBackAndAReleaseOfTheObjectEndsItsFlight) {
  HostObject& g = NewGlider({0, 0, 300}, {});
  Push(g, false, {0.015, 0, 0}, 110);
  Fly(1);
  Push(g, true, {0.015, 0, 0}, 0);
  EXPECT_FALSE(ai.Flies(g.id));
  HostPosition placed = g.position;
  Fly(1);
  EXPECT_EQ(g.position, placed);

  Push(g, false, {0.015, 0, 0}, 110);
  EXPECT_TRUE(ai.Flies(g.id));
  g.state = HostObject::State::kReleased;
  Call(4, g);
  EXPECT_FALSE(ai.Flies(g.id));
  std::vector<AiFlight::Moment> moments = ai.TakeMoments();
  ASSERT_EQ(moments.size(), 3u);
  EXPECT_EQ(moments[2].kind, AiFlight::Moment::Kind::kTakenBack);
}

TEST_F(AiFlightTest, AGliderComesDownWhereTheGroundRisesToMeetIt) {
  ground = [](const HostPosition& p) { return p.x > 1000 ? 280.0 : 100.0; };
  HostObject& g = NewGlider({0, 0, 300}, {});
  Push(g, false, {0.015, 0, 0}, 110);  // heading 0: along the first component
  Fly(60);
  EXPECT_NE(*ai.PhaseOf(g.id), AiFlight::Phase::kGliding);
  EXPECT_GT(g.position.x, 1000);
  EXPECT_LT(g.position.x, 1300);  // the roll on the high ground
  EXPECT_DOUBLE_EQ(g.position.altitude, 280 + kStandingHeight);
}

}  // namespace
}  // namespace standin
