// The contract monitor and Vantorel's rules: each misuse that no single host
// slot can see, made through the call table as a misbehaving plug-in would,
// is flagged by the one whose rule it breaks, and a rule of Vantorel's own is
// no concern of the contract monitor. (That the real plug-in flying a whole
// tow cycle is not flagged is a check of the validator's,
// validator/checks/tow_cycle_check.cpp.)
#include "host/core/contract_monitor.h"

#include "runner/flight/vantorel_rules.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "tests/host/slot_callers.h"
#include "validator/checks/fleet_test_support.h"

namespace standin::testing {

// The fixtures the host's tests share with the validator's checks.
using namespace validator::checks;
using validator::checks::Describe;  // not the host's, of allocation counts
namespace {

using vantorel::HostOrientation;
using vantorel::HostPosition;

const HostPosition kMonitoredPlace{1.0, 2.0, 3.0};
const HostOrientation kMonitoredLevel{0.0, 0.5, 0.0};

// A full push (name, position, orientation, speed), as PushState makes it.
void Push(StandInHost& host, void* object) {
  const float speed = 0;
  slot::SetObjectName(host, HandleOf(object), "GLD1", "GLD1");
  slot::SetObjectPosition(host, HandleOf(object), &kMonitoredPlace);
  slot::SetObjectOrientation(host, HandleOf(object), &kMonitoredLevel);
  slot::SetObjectSpeed(host, HandleOf(object), &speed);
}

// A release push: no position.
void PushRelease(StandInHost& host, void* object) {
  const float speed = 110;
  slot::SetObjectName(host, HandleOf(object), "GLD1", "GLD1");
  slot::SetObjectOrientation(host, HandleOf(object), &kMonitoredLevel);
  slot::SetObjectSpeed(host, HandleOf(object), &speed);
}

namespace slots = vantorel::slots;
using Level = Violation::Level;

struct MonitorCase {
  const char* name;
  std::function<void(StandInHost&)> calls;
  // The one violation they must cause, a part of its text; at the level of
  // the contract or of Vantorel's behaviour, whose rules the host alone has not.
  std::optional<Violation> expected;
};

void PrintTo(const MonitorCase& c, std::ostream* os) { *os << c.name; }

class ContractMonitorTest : public PluginTest, public ::testing::WithParamInterface<MonitorCase> {
 protected:
  void Expect(const std::optional<Violation>& expected) {
    if (!expected) {
      ExpectNoViolations();
      return;
    }
    ASSERT_EQ(host.violations().size(), 1u) << Describe(host.SlotCalls());
    EXPECT_TRUE(IsViolation(host.violations()[0], *expected));
    expectedViolations = 1;
  }
};

TEST_P(ContractMonitorTest, WithVantorelsRulesFlagsWhatBreaksEither) {
  const MonitorCase& c = GetParam();
  runner::VantorelRules rules(host);
  c.calls(host);
  host.CheckContract();
  rules.Check();
  Expect(c.expected);
}

// The border: what another plug-in may do, the host's own monitor lets be.
TEST_P(ContractMonitorTest, AloneFlagsOnlyTheContract) {
  const MonitorCase& c = GetParam();
  c.calls(host);
  host.CheckContract();
  Expect(c.expected && c.expected->level == Level::kContract ? c.expected : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ContractMonitorTest,
    ::testing::Values(
        MonitorCase{
            "TwoGlidersTowedInOneFrame",
            [](StandInHost& host) {
              void* a = NewGlider(host);
              void* b = NewGlider(host);
              host.TimeSlice();
              Push(host, a);
              Push(host, b);
            },
            Violation::Of("object#1 and object#2 both towed in frame 1", 2).At(Level::kBehaviour)},
        MonitorCase{"TwoGlidersPlacedInTheirCreationFrame",
                    [](StandInHost& host) {
                      host.TimeSlice();
                      Push(host, NewGlider(host));
                      Push(host, NewGlider(host));
                      host.TimeSlice();
                    },
                    std::nullopt},
        MonitorCase{"OneGliderTowedWhileAnotherIsReleased",
                    [](StandInHost& host) {
                      void* a = NewGlider(host);
                      void* b = NewGlider(host);
                      host.TimeSlice();
                      Push(host, a);
                      PushRelease(host, b);
                    },
                    std::nullopt},
        MonitorCase{"AFreshFleetAfterAReleaseIsPushedAgain",
                    [](StandInHost& host) {
                      void* a = NewGlider(host);
                      PushRelease(host, a);
                      TakeBack(host, a);
                      Push(host, NewGlider(host));
                    },
                    std::nullopt},
        MonitorCase{"AFourthLiveGlider",
                    [](StandInHost& host) {
                      TakeBack(host, NewGlider(host));
                      for (int i = 0; i < 4; ++i) NewGlider(host);
                    },
                    Violation::Of("4 glider objects alive at once").At(Level::kBehaviour)},
        MonitorCase{"ATextOtherThanTheStatusLines",
                    [](StandInHost& host) { slot::ShowMessage(host, "GLIDER #3 ATTACHED", 10); },
                    Violation::Of("\"GLIDER #3 ATTACHED\" is none of the plug-in's status lines")
                        .Concerning(slots::kShowMessage)
                        .At(Level::kBehaviour)},
        MonitorCase{"ASlotCallAfterDLLKill",
                    [](StandInHost& host) {
                      host.Kill();
                      slot::ShowMessage(host, "GLIDER DETACHED", 10);
                    },
                    Violation::InEntry("DLLKill", "host slot 229 called during DLLKill")
                        .Concerning(slots::kShowMessage)
                        .At(Level::kContract)},
        MonitorCase{"AWriteAfterSlot4TookTheObjectBack",
                    [](StandInHost& host) {
                      void* a = NewGlider(host);
                      TakeBack(host, a);
                      static_cast<std::uint32_t*>(a)[2] = 7;
                    },
                    Violation::Of("wrote word 2 of object#1 after slot 4 took it back", 1)
                        .At(Level::kContract)},
        MonitorCase{"TwoNamesForOneObject",
                    [](StandInHost& host) {
                      void* a = NewGlider(host);
                      slot::SetObjectName(host, HandleOf(a), "GLD1", "GLD2");
                    },
                    Violation::InSlot(slots::kSetObjectName, "two different names for object#1", 1)
                        .At(Level::kBehaviour)}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(VantorelRulesStatusLines, AreTheThreeTextsByteForByte) {
  for (const char* text : {"GLIDER #0 ATTACHED", "GLIDER #1 ATTACHED", "GLIDER #2 ATTACHED",
                           "GLIDER DETACHED", "NO GLIDERS : PLEASE DETACH"}) {
    EXPECT_TRUE(runner::VantorelRules::IsStatusLine(text)) << text;
  }
  for (const char* text :
       {"GLIDER #3 ATTACHED", "GLIDER #-1 ATTACHED", "GLIDER # ATTACHED", "glider detached",
        "GLIDER DETACHED ", "NO GLIDERS: PLEASE DETACH", ""}) {
    EXPECT_FALSE(runner::VantorelRules::IsStatusLine(text)) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace standin::testing
