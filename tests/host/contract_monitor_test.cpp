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

#include "tests/host/slot_callers.h"
#include "validator/checks/fleet_test_support.h"

namespace standin::testing {

// The fixtures the host's tests share with the validator's checks.
using namespace validator::checks;
using validator::checks::Describe;  // not the host's, of allocation counts
namespace {

using vantorel::HostOrientation;
using vantorel::HostPosition;

const HostPosition kSomewhere{1.0, 2.0, 3.0};
const HostOrientation kLevel{0.0, 0.5, 0.0};

// A full push (name, position, orientation, speed), as PushState makes it.
void Push(StandInHost& host, void* object) {
  const float speed = 0;
  slot::SetObjectName(host, HandleOf(object), "GLD1", "GLD1");
  slot::SetObjectPosition(host, HandleOf(object), &kSomewhere);
  slot::SetObjectOrientation(host, HandleOf(object), &kLevel);
  slot::SetObjectSpeed(host, HandleOf(object), &speed);
}

// A release push: no position.
void PushRelease(StandInHost& host, void* object) {
  const float speed = 110;
  slot::SetObjectName(host, HandleOf(object), "GLD1", "GLD1");
  slot::SetObjectOrientation(host, HandleOf(object), &kLevel);
  slot::SetObjectSpeed(host, HandleOf(object), &speed);
}

// Whose rule a case breaks.
enum class Rule { kContract, kVantorel };

struct MonitorCase {
  const char* name;
  std::function<void(StandInHost&)> calls;
  const char* expected;  // part of the one violation they must cause; "" for none
  Rule rule = Rule::kVantorel;
};

void PrintTo(const MonitorCase& c, std::ostream* os) { *os << c.name; }

class ContractMonitorTest : public PluginTest, public ::testing::WithParamInterface<MonitorCase> {
 protected:
  void Expect(const char* expected) {
    if (*expected == '\0') {
      ExpectNoViolations();
      return;
    }
    ASSERT_EQ(host.violations().size(), 1u) << Describe(host.SlotCalls());
    EXPECT_NE(host.violations()[0].find(expected), std::string::npos) << host.violations()[0];
    expectedViolations = 1;
  }
};

TEST_P(ContractMonitorTest, WithVantorelsRulesFlagsWhatBreaksEither) {
  const MonitorCase& c = GetParam();
  ContractMonitor monitor(host);
  runner::VantorelRules rules(host);
  c.calls(host);
  monitor.Check();
  rules.Check();
  Expect(c.expected);
}

// The border: what another plug-in may do, the contract monitor lets be.
TEST_P(ContractMonitorTest, AloneFlagsOnlyTheContract) {
  const MonitorCase& c = GetParam();
  ContractMonitor monitor(host);
  c.calls(host);
  monitor.Check();
  Expect(c.rule == Rule::kContract ? c.expected : "");
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ContractMonitorTest,
    ::testing::Values(
        MonitorCase{"TwoGlidersTowedInOneFrame",
                    [](StandInHost& host) {
                      void* a = NewGlider(host);
                      void* b = NewGlider(host);
                      host.TimeSlice();
                      Push(host, a);
                      Push(host, b);
                    },
                    "both towed in frame"},
        MonitorCase{"TwoGlidersPlacedInTheirCreationFrame",
                    [](StandInHost& host) {
                      host.TimeSlice();
                      Push(host, NewGlider(host));
                      Push(host, NewGlider(host));
                      host.TimeSlice();
                    },
                    ""},
        MonitorCase{"OneGliderTowedWhileAnotherIsReleased",
                    [](StandInHost& host) {
                      void* a = NewGlider(host);
                      void* b = NewGlider(host);
                      host.TimeSlice();
                      Push(host, a);
                      PushRelease(host, b);
                    },
                    ""},
        MonitorCase{"AFreshFleetAfterAReleaseIsPushedAgain",
                    [](StandInHost& host) {
                      void* a = NewGlider(host);
                      PushRelease(host, a);
                      TakeBack(host, a);
                      Push(host, NewGlider(host));
                    },
                    ""},
        MonitorCase{"AFourthLiveGlider",
                    [](StandInHost& host) {
                      TakeBack(host, NewGlider(host));
                      for (int i = 0; i < 4; ++i) NewGlider(host);
                    },
                    "4 glider objects alive at once"},
        MonitorCase{"ATextOtherThanTheStatusLines",
                    [](StandInHost& host) { slot::ShowMessage(host, "GLIDER #3 ATTACHED", 10); },
                    "\"GLIDER #3 ATTACHED\" is none of the plug-in's status lines"},
        MonitorCase{"ASlotCallAfterDLLKill",
                    [](StandInHost& host) {
                      host.Kill();
                      slot::ShowMessage(host, "GLIDER DETACHED", 10);
                    },
                    "host slot 229 called during DLLKill", Rule::kContract},
        MonitorCase{"AWriteAfterSlot4TookTheObjectBack",
                    [](StandInHost& host) {
                      void* a = NewGlider(host);
                      TakeBack(host, a);
                      static_cast<std::uint32_t*>(a)[2] = 7;
                    },
                    "wrote word 2 of object#1 after slot 4 took it back", Rule::kContract},
        MonitorCase{"TwoNamesForOneObject",
                    [](StandInHost& host) {
                      void* a = NewGlider(host);
                      slot::SetObjectName(host, HandleOf(a), "GLD1", "GLD2");
                    },
                    "slot 147: two different names for object#1"}),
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
