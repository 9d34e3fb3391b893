// What the fleet tests start from: a booted plug-in in a world with an
// airport near the user aircraft, and the user's two ways of driving the
// fleet: the glider count chosen in the options window, and the attach and
// detach key commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runner/flight/ui_driver.h"
#include "validator/checks/plugin_fixture.h"

namespace validator::checks {

// What the checks know of Vantorel's glider array, the host's own copy (the
// checks never include the plug-in's headers; tests/validator/validator_test.cpp
// holds it to the plug-in's record): one record of this size per glider, its
// name at this offset, written by this format from the glider's number (1 for
// the first record).
inline constexpr std::size_t kGliderRecordBytes = 72;
inline constexpr std::size_t kGliderNameOffset = 3;
inline constexpr char kGliderNameFormat[] = "GLD%d";

// Chooses `count` gliders (0 to 3) in the options window, the way a user
// does: "Plugins" > "Gliders", the pop-up item, OK. From a nonzero count it
// confirms "-NO gliders" first. `current` is the count chosen before. The
// plug-in applies the new count on the next frame.
void SetRequestedCount(standin::StandInHost& host, int current, int count);
// Presses the key bound to the attach or the detach command.
void PressAttach(standin::StandInHost& host);
void PressDetach(standin::StandInHost& host);

// The runway of the fleet tests' airport: its first end faces 200 degrees,
// 200 away from the reference direction 0, so the first end is the one
// taken.
standin::Runway HomeRunway();

// Names a parameterised case by its `name` field.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
  return param.param.name;
}

class FleetTest : public PluginTest {
 protected:
  // Boots the plug-in, sets up its menus and key commands, and puts one
  // airport with HomeRunway() next to the user aircraft; clears the record.
  void SetUp() override;

  void RequestCount(int count);  // through the options window
  void Attach() { PressAttach(host); }
  void Detach() { PressDetach(host); }
  void Frame(int frames = 1);

  // The glider objects the host made, live or taken back, in creation order.
  std::vector<standin::HostObject*> Gliders() { return host.objects().Gliders(); }
  standin::HostObject& Glider(std::size_t i);
  // The messages shown in `frame`, and in the last frame.
  std::vector<standin::ScreenMessage> MessagesIn(std::int64_t frame) const;
  std::vector<standin::ScreenMessage> LastFrameMessages() const { return MessagesIn(host.frame()); }
  // The slot calls of the last frame, or those of one slot.
  std::vector<standin::HostEvent> LastFrameCalls(int slot = -1) const;

  // Builds `count` gliders on the next frame, then attaches and runs the
  // hooking frame: glider 0 is hooked, not yet towed.
  void BuildAndHook(int count);

  standin::World& world() { return host.world(); }

  int requestedCount = 0;
  std::size_t lastFrameStart = 0;  // index of the last frame's first event
};

}  // namespace validator::checks
