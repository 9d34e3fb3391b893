// One flight driven only as the user drives it, through the host's menu,
// options window and keys: two gliders lined up, GLD1 towed into the air
// and released, GLD2 hooked next.
#include <cmath>

#include "validator/checks/check_registry.h"
#include "validator/checks/fleet_test_support.h"
#include "validator/checks/ui_fixture.h"

namespace validator::checks {

// The stand-in host; the fixtures the checks share with the host's own
// tests are in this namespace.
using namespace standin;

namespace {

using vantorel::HostPosition;

std::vector<std::string> Texts(const std::vector<ScreenMessage>& messages) {
  std::vector<std::string> texts;
  for (const ScreenMessage& m : messages)
    texts.push_back(m.text + " /" + std::to_string(m.duration));
  return texts;
}

VANTOREL_CHECK_F(Behaviour, FleetTest, TwoGlidersLinedUpTheFirstTowedAndReleasedTheSecondHookedNext,
                 "through the menu, the options window and the keys: two gliders lined up, GLD1 "
                 "towed and released, GLD2 hooked next") {
  // "Plugins" > "Gliders", "- 2 gliders", OK.
  SelectGliders(host);
  ChoosePopupItem(host, "- 2 gliders");
  PressOk(host);
  EXPECT_FALSE(host.ui().FindWindow(kOptionsWindow)->visible);
  EXPECT_TRUE(Gliders().empty()) << "built before the next frame";

  // The next frame lines both up at the runway end, one behind the other.
  Frame();
  ASSERT_EQ(Gliders().size(), 2u);
  const HostPosition end = HomeRunway().first.position;
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE("glider " + std::to_string(i));
    EXPECT_EQ(Glider(i).name, "GLD" + std::to_string(i + 1));
    EXPECT_EQ(Glider(i).stage(), ObjectStage::kPushed);
    EXPECT_EQ(Glider(i).position.altitude, end.altitude + 3.5);
  }
  EXPECT_EQ(Glider(0).position.x, end.x);
  EXPECT_EQ(Glider(0).position.y, end.y);
  EXPECT_NEAR(std::hypot(Glider(1).position.x - end.x, Glider(1).position.y - end.y), 1.0, 1e-9);

  // The attach key: GLD1 is hooked on the next frame, and follows the tow
  // plane from the frame after as it takes off and climbs.
  EXPECT_EQ(PressKey(host, kAttachCommand), 1);
  Frame();
  EXPECT_EQ(Texts(LastFrameMessages()), std::vector<std::string>{"GLIDER #0 ATTACHED /10"});
  const HostPosition gld2Parked = Glider(1).position;
  for (int climb = 1; climb <= 5; ++climb) {
    world().userPosition.x -= 40.0;
    world().userPosition.altitude += 30.0;
    Frame();
    EXPECT_EQ(Glider(0).position.altitude, world().userPosition.altitude) << "climb " << climb;
  }
  EXPECT_EQ(Glider(1).position, gld2Parked) << "GLD2 moved while GLD1 was towed";

  // The detach key, 150 above the field: GLD1 is released on the next frame.
  EXPECT_EQ(PressKey(host, kDetachCommand), 1);
  Frame();
  EXPECT_EQ(Texts(LastFrameMessages()), std::vector<std::string>{"GLIDER DETACHED /10"});
  EXPECT_EQ(Glider(0).speed, 110.0f);
  EXPECT_EQ(Glider(0).orientation.first, 0.015);
  EXPECT_EQ(Glider(0).orientation.third, 0.0);
  const std::int64_t released = host.frame();

  // The attach key again hooks GLD2, which then follows the tow plane; GLD1
  // is left to the host.
  EXPECT_EQ(PressKey(host, kAttachCommand), 1);
  Frame();
  EXPECT_EQ(Texts(LastFrameMessages()),
            (std::vector<std::string>{"NO GLIDERS : PLEASE DETACH /1", "GLIDER #1 ATTACHED /10"}));
  Frame(2);
  EXPECT_EQ(Glider(1).position.altitude, world().userPosition.altitude);
  for (std::int64_t frame = released + 1; frame <= host.frame(); ++frame) {
    EXPECT_TRUE(Glider(0).SlotsInFrame(frame).empty()) << "GLD1 got calls in frame " << frame;
  }
}

}  // namespace
}  // namespace validator::checks
