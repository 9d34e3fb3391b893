// The attach and detach key commands: their registration against the
// bindings the host holds, and key events matched against the bindings as
// they stand at each press.
#include "validator/checks/check_registry.h"
#include "validator/checks/fleet_test_support.h"
#include "validator/checks/ui_fixture.h"

namespace validator::checks {

// The stand-in host; the fixtures the checks share with the host's own
// tests are in this namespace.
using namespace standin;

namespace {

using namespace vantorel::slots;  // the slot numbers by name

using vantorel::MakeTag;

// Registration registers a command only when the host holds no binding for
// it, and answers with the result of its last host call.
struct Registration {
  const char* name;
  KeyBinding heldAttach, heldDetach;  // (0, 0): the host holds none
  std::vector<int> slots;             // the calls made, in order
  KeyBinding attachAfter, detachAfter;
};
void PrintTo(const Registration& c, std::ostream* os) { *os << c.name; }

class RegistrationTest : public PluginTest, public ::testing::WithParamInterface<Registration> {};

VANTOREL_CHECK_P(Behaviour, RegistrationTest, RegistersOnlyCommandsWithoutABinding,
                 "RegisterKeyCommands registers \"atch\" and \"dtch\" only where the host holds no "
                 "binding, and answers its last host call's result") {
  const Registration& c = GetParam();
  if (c.heldAttach.bound()) host.ui().BindKey(kAttachCommand, c.heldAttach);
  if (c.heldDetach.bound()) host.ui().BindKey(kDetachCommand, c.heldDetach);

  std::int32_t result = host.RegisterKeyCommands();
  std::vector<HostEvent> calls = host.SlotCalls();
  ASSERT_EQ(SlotNumbers(calls), c.slots) << Describe(calls);
  EXPECT_EQ(calls[0].args[0], Arg::OfTag(kAttachCommand));
  EXPECT_EQ(calls.back().args[0], Arg::OfTag(kDetachCommand));
  EXPECT_EQ(Arg::Integer(result), *calls.back().result) << "the last host call's result";
  EXPECT_EQ(host.ui().BindingOf(kAttachCommand), c.attachAfter);
  EXPECT_EQ(host.ui().BindingOf(kDetachCommand), c.detachAfter);

  for (const HostEvent& call : host.SlotCalls(kRegisterKeyCommand)) {
    bool attach = call.args[0] == Arg::OfTag(kAttachCommand);
    EXPECT_EQ(call.args[1], Arg::Text(attach ? "Glider Attached" : "Glider Detached"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    HeldBindings, RegistrationTest,
    ::testing::Values(
        Registration{"NeitherHeld",
                     {},
                     {},
                     {kGetKeyBinding, kRegisterKeyCommand, kGetKeyBinding, kRegisterKeyCommand},
                     {14, 0},
                     {14, 1}},
        Registration{"AttachHeld",
                     {5, 7},
                     {},
                     {kGetKeyBinding, kGetKeyBinding, kRegisterKeyCommand},
                     {5, 7},
                     {14, 1}},
        Registration{"DetachHeld",
                     {},
                     {9, 0},
                     {kGetKeyBinding, kRegisterKeyCommand, kGetKeyBinding},
                     {14, 0},
                     {9, 0}},
        Registration{"BothHeld", {5, 7}, {0, 3}, {kGetKeyBinding, kGetKeyBinding}, {5, 7}, {0, 3}}),
    [](const auto& test) { return std::string(test.param.name); });

// Key events while the menus and default bindings are set up.
class KeyEventTest : public UiTest {
 protected:
  std::vector<std::string> Acknowledged() {
    std::vector<std::string> tags;
    for (const HostEvent& call : host.SlotCalls(kAcknowledgeKeyCommand))
      tags.push_back(call.args[0].ToString());
    return tags;
  }
};

VANTOREL_CHECK_F(Behaviour, KeyEventTest,
                 KeysAreIgnoredWithoutAskingTheHostWhileNoGlidersAreRequested,
                 "while no gliders are requested, a key event is answered 0 with no host call") {
  EXPECT_EQ(PressKey(host, kAttachCommand), 0);
  EXPECT_EQ(PressKey(host, kDetachCommand), 0);
  EXPECT_TRUE(host.SlotCalls().empty()) << Describe(host.SlotCalls());

  // Also after gliders were requested and given up again.
  ChooseGliderCount(host, 1);
  EXPECT_EQ(PressKey(host, kAttachCommand), 1);
  ChooseGliderCount(host, 0);
  host.ClearEvents();
  EXPECT_EQ(PressKey(host, kDetachCommand), 0);
  EXPECT_TRUE(host.SlotCalls().empty()) << Describe(host.SlotCalls());
}

VANTOREL_CHECK_F(
    Behaviour, KeyEventTest, EachPressReadsBothBindingsThenAcknowledgesTheMatch,
    "each key press reads both bindings, then acknowledges the command it matches and answers 1") {
  ChooseGliderCount(host, 2);
  host.ClearEvents();

  EXPECT_EQ(PressKey(host, kAttachCommand), 1);
  ASSERT_EQ(SlotNumbers(host.SlotCalls()),
            (std::vector<int>{kGetKeyBinding, kGetKeyBinding, kAcknowledgeKeyCommand}))
      << Describe(host.SlotCalls());
  EXPECT_EQ(host.SlotCalls()[0].args[0], Arg::OfTag(kAttachCommand));
  EXPECT_EQ(host.SlotCalls()[1].args[0], Arg::OfTag(kDetachCommand));
  EXPECT_EQ(Acknowledged(), std::vector<std::string>{"'atch'"});

  // The same command again still counts as handled.
  EXPECT_EQ(PressKey(host, kAttachCommand), 1);
  EXPECT_EQ(PressKey(host, kDetachCommand), 1);
  EXPECT_EQ(Acknowledged(), (std::vector<std::string>{"'atch'", "'atch'", "'dtch'"}));

  host.ClearEvents();
  EXPECT_EQ(host.KeyEvent(14, 2), 0);
  EXPECT_EQ(host.KeyEvent(0, 0), 0);
  EXPECT_EQ(SlotNumbers(host.SlotCalls()),
            (std::vector<int>{kGetKeyBinding, kGetKeyBinding, kGetKeyBinding, kGetKeyBinding}))
      << Describe(host.SlotCalls());
}

VANTOREL_CHECK_F(Behaviour, KeyEventTest, BothCommandsOnOneBindingAcknowledgeAttachThenDetach,
                 "with both commands on one binding, a press acknowledges attach, then detach") {
  ChooseGliderCount(host, 1);
  host.ui().BindKey(kDetachCommand, host.ui().BindingOf(kAttachCommand));
  host.ClearEvents();
  EXPECT_EQ(PressKey(host, kAttachCommand), 1);
  EXPECT_EQ(Acknowledged(), (std::vector<std::string>{"'atch'", "'dtch'"}));
}

VANTOREL_CHECK_F(Behaviour, KeyEventTest, ARebindingIsMatchedAtTheNextPress,
                 "a binding changed in the host is matched from the next press on") {
  ChooseGliderCount(host, 3);
  EXPECT_EQ(host.KeyEvent(14, 0), 1);
  host.ui().BindKey(kAttachCommand, KeyBinding{31, 4});
  host.ClearEvents();

  EXPECT_EQ(host.KeyEvent(14, 0), 0) << "the old binding still matched";
  EXPECT_EQ(host.KeyEvent(31, 4), 1);
  EXPECT_EQ(Acknowledged(), std::vector<std::string>{"'atch'"});

  host.ui().BindKey(kDetachCommand, KeyBinding{});
  EXPECT_EQ(host.KeyEvent(14, 1), 0) << "an unbound command still matched";
}

// The pair (0, 0) is no binding: an event that carries it matches neither
// command once the host has removed a binding, and changes no request.
VANTOREL_CHECK_F(Behaviour, KeyEventTest, AnEventOfZeroesMatchesNoCommandWhoseBindingWasRemoved,
                 "a key event of (0, 0) matches no command whose binding was removed, and leaves "
                 "the requests as they were") {
  ChooseGliderCount(host, 1);
  host.TimeSlice();  // builds the fleet of one glider
  EXPECT_EQ(PressKey(host, kAttachCommand), 1);
  host.ui().BindKey(kDetachCommand, KeyBinding{});
  host.ClearEvents();

  EXPECT_EQ(host.KeyEvent(0, 0), 0);
  EXPECT_TRUE(Acknowledged().empty()) << Describe(host.SlotCalls());
  host.ui().BindKey(kAttachCommand, KeyBinding{});
  EXPECT_EQ(host.KeyEvent(0, 0), 0);
  EXPECT_TRUE(Acknowledged().empty()) << Describe(host.SlotCalls());

  // The attach request stands: the next frame hooks the glider.
  host.TimeSlice();
  ASSERT_EQ(host.messages().size(), 1u);
  EXPECT_EQ(host.messages()[0].text, "GLIDER #0 ATTACHED");
}

// What the keys leave in AttachRequest, seen in the frame that follows: a
// standing attach request hooks GLD1 and announces it.
class AttachRequestTest : public FleetTest {
 protected:
  bool HookedInNextFrame() {
    Frame();
    for (const ScreenMessage& m : LastFrameMessages()) {
      if (m.text == "GLIDER #0 ATTACHED") return true;
    }
    return false;
  }
};

VANTOREL_CHECK_F(
    Behaviour, AttachRequestTest, AKeyIgnoredWithNoGlidersKeepsTheAttachRequestLeftFromEarlier,
    "a key ignored while no gliders are requested keeps the attach request left from earlier") {
  ChooseGliderCount(host, 2);
  EXPECT_EQ(PressKey(host, kAttachCommand), 1);
  ChooseGliderCount(host, 0);
  EXPECT_EQ(PressKey(host, kDetachCommand), 0);
  ChooseGliderCount(host, 2);
  EXPECT_TRUE(HookedInNextFrame()) << "the ignored detach key cleared the attach request";
}

VANTOREL_CHECK_F(
    Behaviour, AttachRequestTest, BothCommandsOnOneBindingLeaveTheDetachRequest,
    "a press that matches both commands leaves a detach request: the next frame hooks no glider") {
  ChooseGliderCount(host, 1);
  Frame();
  host.ui().BindKey(kDetachCommand, host.ui().BindingOf(kAttachCommand));
  EXPECT_EQ(PressKey(host, kAttachCommand), 1);
  EXPECT_FALSE(HookedInNextFrame());

  host.ui().BindKey(kDetachCommand, KeyBinding{14, 1});
  EXPECT_EQ(PressKey(host, kAttachCommand), 1);
  EXPECT_TRUE(HookedInNextFrame());
}

}  // namespace
}  // namespace validator::checks
