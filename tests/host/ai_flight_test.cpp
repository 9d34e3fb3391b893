// The host's own flight of released gliders, told of each step of a
// glider's life the way the stand-in host's slots make them.
#include "host/world/ai_flight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "abi/slots.h"

namespace standin {
namespace {

using vantorel::HostOrientation;
using vantorel::HostPosition;
namespace slots = vantorel::slots;

class AiFlightTest : public ::testing::Test {
 protected:
  AiFlightTest() {
    objects.AddStageListener(
        [this](const HostObject& object, ObjectStage stage) { ai.OnStage(object, stage); });
  }

  // A glider put into the world where it stands.
  HostObject& NewGlider(HostPosition at, HostOrientation facing) {
    HostObject& glider = objects.Create(HostObject::Kind::kGlider, "buddy_gglider1.boy");
    glider.position = at;
    glider.orientation = facing;
    Call(slots::kAddObjectToWorld, glider);
    return glider;
  }

  // One call of a state slot or of ReleaseObject; the violation it makes, if any.
  std::string Call(int slot, HostObject& glider) {
    return objects.Advance(glider, slot, 0).violation;
  }
  // What the plug-in sends: SetObjectName, then 119 unless it leaves the
  // position out, then 121 and 129. The object takes the values as the
  // host's state calls do.
  void Push(HostObject& glider, bool withPosition, HostOrientation orientation, float speed) {
    Call(slots::kSetObjectName, glider);
    if (withPosition) Call(slots::kSetObjectPosition, glider);
    glider.orientation = orientation;
    Call(slots::kSetObjectOrientation, glider);
    glider.speed = speed;
    Call(slots::kSetObjectSpeed, glider);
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

TEST_F(AiFlightTest, OnlyTheReleasePushIsARelease) {
  HostObject& unnamed = NewGlider({0, 0, 300}, {});
  HostObject& speedOnly = NewGlider({0, 0, 300}, {});
  HostObject& interleaved = NewGlider({0, 0, 300}, {});
  // Orientation and speed without the name first; the name, then the speed
  // alone; a release push interleaved with a full push of another object.
  EXPECT_NE(Call(slots::kSetObjectOrientation, unnamed), "");
  Call(slots::kSetObjectSpeed, unnamed);
  Call(slots::kSetObjectName, speedOnly);
  EXPECT_NE(Call(slots::kSetObjectSpeed, speedOnly), "");
  Call(slots::kSetObjectName, interleaved);
  Push(unnamed, true, {0.015, 0, 0}, 0);
  interleaved.speed = 110;
  EXPECT_EQ(Call(slots::kSetObjectOrientation, interleaved), "");
  EXPECT_EQ(Call(slots::kSetObjectSpeed, interleaved), "");
  EXPECT_FALSE(ai.Flies(unnamed.id));
  EXPECT_FALSE(ai.Flies(speedOnly.id));
  EXPECT_TRUE(ai.Flies(interleaved.id));
}

TEST_F(AiFlightTest, APushAfterTheReleaseLeavesTheGliderToTheHostAndTakingItBackEndsItsFlight) {
  HostObject& g = NewGlider({0, 0, 300}, {});
  Push(g, true, {0, 0, 0}, 0);
  Push(g, false, {0.015, 0, 0}, 110);
  Fly(1);
  HostPosition flown = g.position;
  EXPECT_NE(Call(slots::kSetObjectName, g), "");
  EXPECT_EQ(Call(slots::kSetObjectPosition, g), "") << "the push is flagged once";
  EXPECT_TRUE(ai.Flies(g.id));
  Fly(1);
  EXPECT_GT(g.position.x, flown.x);

  Call(slots::kReleaseObject, g);
  EXPECT_FALSE(ai.Flies(g.id));
  std::vector<AiFlight::Moment> moments = ai.TakeMoments();
  ASSERT_EQ(moments.size(), 2u);
  EXPECT_EQ(moments[0].kind, AiFlight::Moment::Kind::kReleased);
  EXPECT_EQ(moments[1].kind, AiFlight::Moment::Kind::kTakenBack);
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
