// The stand-in host against a plug-in that breaks its contract: the faulty
// plug-in (tests/plugins/faulty_plugin), loaded and booted like the real one, commits
// one chosen fault in its first frame, and the host must name it, either in
// its own slots, through the contract monitor, or (for a rule of Vantorel's
// own) through Vantorel's rules. A fault of the call itself (machine state
// left changed, a slot called from another thread) is reported once, and the
// host goes on with its own state. Without a fault the plug-in keeps the
// contract and the host flags nothing.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/calls/call_stack.h"
#include "host/core/contract_monitor.h"
#include "runner/flight/vantorel_rules.h"
#include "tests/host/thread_state.h"
#include "tests/plugins/faulty_plugin/expected_messages.h"
#include "tests/plugins/faulty_plugin/faults.h"
#include "tests/test_paths.h"
#include "validator/checks/fleet_test_support.h"

namespace standin::testing {

// The fixtures the host's tests share with the validator's checks.
using namespace validator::checks;
using validator::checks::Describe;  // not the host's, of allocation counts
namespace {

using namespace vantorel::slots;  // the slot numbers by name

using faulty::Fault;

// Where the check that catches a fault lives.
enum class Catcher { kHost, kMonitor, kVantorelRules };

struct FaultCase {
  const char* name;
  Fault fault;
  Catcher catcher;
  const char* expected;   // part of the one violation it must cause
  const char* also = "";  // and another part
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// A fault and the check that catches it, with its expected message.
FaultCase Caught(Fault fault, Catcher catcher) {
  const faulty::ExpectedMessage& message = faulty::ExpectedMessageOf(fault);
  return {message.name, fault, catcher, message.text, message.also};
}

// The faulty plug-in, loaded fresh and booted with its fault as DLLInit's
// third argument.
class FaultyPluginTest : public LoadedPluginTest {
 protected:
  void SetUp() override { host.Load(FaultyPluginPath()); }

  void Boot(Fault fault) {
    host.InitPrivate(StandInHost::kReferenceNumber);
    host.Init(static_cast<std::uint32_t>(fault));
  }

  // Two frames and a key press: the fault, then the host's next look.
  void Run() {
    host.TimeSlice();
    host.TimeSlice();
    host.KeyEvent(0, 0);
  }
};

class FaultTest : public FaultyPluginTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  // The fault committed, and its one violation found by its catcher.
  void ExpectCaught() {
    const FaultCase& c = GetParam();
    std::unique_ptr<ContractMonitor> monitor;
    std::unique_ptr<runner::VantorelRules> rules;
    if (c.catcher == Catcher::kMonitor) monitor = std::make_unique<ContractMonitor>(host);
    if (c.catcher == Catcher::kVantorelRules) rules = std::make_unique<runner::VantorelRules>(host);
    Boot(c.fault);
    Run();
    if (monitor) monitor->Check();
    if (rules) rules->Check();
    ASSERT_EQ(host.violations().size(), 1u) << Describe(host.events());
    EXPECT_NE(host.violations()[0].find(c.expected), std::string::npos)
        << "expected \"" << c.expected << "\", got \"" << host.violations()[0] << "\"";
    EXPECT_NE(host.violations()[0].find(c.also), std::string::npos)
        << "expected \"" << c.also << "\", got \"" << host.violations()[0] << "\"";
    expectedViolations = 1;
  }
};

TEST_P(FaultTest, TheHostCatchesIt) { ExpectCaught(); }

INSTANTIATE_TEST_SUITE_P(FaultyPlugin, FaultTest,
                         ::testing::Values(Caught(Fault::kAddressForHandle, Catcher::kHost),
                                           Caught(Fault::kPushAfterRelease, Catcher::kHost),
                                           Caught(Fault::kReleaseWithoutZeroing, Catcher::kHost),
                                           Caught(Fault::kReleaseTwice, Catcher::kHost),
                                           Caught(Fault::kPushBeforeIntoTheWorld, Catcher::kHost),
                                           Caught(Fault::kTwoNames, Catcher::kVantorelRules),
                                           Caught(Fault::kWriteAfterRelease, Catcher::kMonitor),
                                           Caught(Fault::kFourGliders, Catcher::kVantorelRules),
                                           Caught(Fault::kForeignText, Catcher::kVantorelRules),
                                           Caught(Fault::kKeyEventAnswersTwo,
                                                  Catcher::kVantorelRules),
                                           Caught(Fault::kRefAndPositionSwapped, Catcher::kHost)),
                         CaseName<FaultCase>);

// The faults of the call itself, all caught by the host.
const FaultCase kCallFaults[] = {
    Caught(Fault::kEbxChanged, Catcher::kHost),
    Caught(Fault::kEsiChanged, Catcher::kHost),
    Caught(Fault::kEdiChanged, Catcher::kHost),
    Caught(Fault::kEbpChanged, Catcher::kHost),
    Caught(Fault::kStdcallKeyHandler, Catcher::kHost),
    Caught(Fault::kDirectionFlagSet, Catcher::kHost),
    Caught(Fault::kX87RoundingChanged, Catcher::kHost),
    Caught(Fault::kX87PrecisionChanged, Catcher::kHost),
    Caught(Fault::kX87ValueLeft, Catcher::kHost),
    Caught(Fault::kFlushToZeroSet, Catcher::kHost),
    Caught(Fault::kSlotFromAnotherThread, Catcher::kHost),
};

INSTANTIATE_TEST_SUITE_P(CallFaults, FaultTest, ::testing::ValuesIn(kCallFaults),
                         CaseName<FaultCase>);

// The faults of its own memory that the page heap names without a crash.
// Without the page heap (the sanitizer builds) the sanitizer's allocator
// would end the test at the fault.
class MemoryFaultTest : public FaultTest {
 protected:
  void SetUp() override {
    if (!AllocationWatch::PageHeapInUse()) GTEST_SKIP() << "the page heap is off in this build";
    FaultTest::SetUp();
  }
};

TEST_P(MemoryFaultTest, TheHostCatchesIt) { ExpectCaught(); }

INSTANTIATE_TEST_SUITE_P(MemoryFaults, MemoryFaultTest,
                         ::testing::Values(Caught(Fault::kWritePastTheEnd, Catcher::kHost),
                                           Caught(Fault::kFreeTwice, Catcher::kHost),
                                           Caught(Fault::kFreeNotFromTheHeap, Catcher::kHost)),
                         CaseName<FaultCase>);

class CallFaultTest : public FaultTest {};

// The plug-in commits a state fault in every frame from the first (calls
// from its thread in the first alone), and the stdcall handler pops its
// arguments in every key event: the host reports the fault once, puts its
// own state back after each call and goes on calling.
TEST_P(CallFaultTest, IsReportedOnceAndTheHostGoesOnWithItsOwnState) {
  Boot(GetParam().fault);
  const ThreadState before = CurrentThreadState();
  constexpr int kFrames = 5;
  for (int i = 0; i < kFrames; ++i) {
    host.TimeSlice();
    host.KeyEvent(0, 0);
    ASSERT_EQ(CurrentThreadState(), before) << "after frame " << i + 1;
  }
  EXPECT_EQ(host.violations().size(), 1u) << Describe(host.events());
  int frames = 0, keys = 0;
  for (const HostEvent& event : host.events()) {
    if (event.kind != HostEvent::Kind::kCallback) continue;
    frames += event.name == "HandleTimeSlice";
    keys += event.name == "HandleKeyEvent";
  }
  EXPECT_EQ(frames, kFrames);
  EXPECT_EQ(keys, kFrames);
  expectedViolations = host.violations().size();
}

INSTANTIATE_TEST_SUITE_P(CallFaults, CallFaultTest, ::testing::ValuesIn(kCallFaults),
                         CaseName<FaultCase>);

// The faults of the process the plug-in shares with the host, each named
// once by the end of a whole life: boot, frames, DLLKill, unload. A plug-in
// that changes the process and undoes it within the call is no fault.
const FaultCase kProcessFaults[] = {
    Caught(Fault::kWorkingFolderChanged, Catcher::kHost),
    Caught(Fault::kUmaskChanged, Catcher::kHost),
    Caught(Fault::kEnvironmentChanged, Catcher::kHost),
    Caught(Fault::kNumericLocaleChanged, Catcher::kHost),
#if !defined(_WIN32)
    Caught(Fault::kAllSignalsBlocked, Catcher::kHost),
#endif
    Caught(Fault::kHandlerLeftAfterUnload, Catcher::kHost),
    Caught(Fault::kDescriptorPerLoad, Catcher::kHost),
    Caught(Fault::kThreadLeftRunning, Catcher::kHost),
    // The stack every call runs on.
    Caught(Fault::kDeepStack, Catcher::kHost),
};

class ProcessFaultTest : public FaultTest {};

TEST_P(ProcessFaultTest, IsNamedOnceByTheUnload) {
  const FaultCase& c = GetParam();
  if (c.fault == Fault::kDeepStack && !call_stack::Switched())
    GTEST_SKIP() << "the stack is not measured under the sanitizers";
  Boot(c.fault);
  Run();
  Run();
  host.Kill();
  host.Unload();
  ASSERT_EQ(host.violations().size(), 1u) << Describe(host.events());
  EXPECT_NE(host.violations()[0].find(c.expected), std::string::npos)
      << "expected \"" << c.expected << "\", got \"" << host.violations()[0] << "\"";
  EXPECT_NE(host.violations()[0].find(c.also), std::string::npos)
      << "expected \"" << c.also << "\", got \"" << host.violations()[0] << "\"";
  expectedViolations = 1;
}

INSTANTIATE_TEST_SUITE_P(ProcessFaults, ProcessFaultTest, ::testing::ValuesIn(kProcessFaults),
                         CaseName<FaultCase>);

// A load's environment changes are named against the environment at that
// load: a variable the host set after an earlier load, with a host of its
// own, is none of the next plug-in's changes.
TEST_F(FaultyPluginTest, AnEnvironmentChangeIsNamedAgainstTheEnvironmentOfItsOwnLoad) {
  auto set = [](const char* assignment) {
#if defined(_WIN32)
    _putenv(assignment);
#else
    std::string text = assignment;
    std::size_t equals = text.find('=');
    if (equals + 1 == text.size()) {
      unsetenv(text.substr(0, equals).c_str());
    } else {
      setenv(text.substr(0, equals).c_str(), text.substr(equals + 1).c_str(), 1);
    }
#endif
  };
  Boot(Fault::kNone);
  host.Unload();
  ExpectNoViolations();
  set("VANTOREL_HOST_SETTING=1");
  std::vector<std::string> violations;
  {
    StandInHost next;
    next.Load(FaultyPluginPath());
    next.InitPrivate(StandInHost::kReferenceNumber);
    next.Init(static_cast<std::uint32_t>(Fault::kEnvironmentChanged));
    next.TimeSlice();
    next.Kill();
    next.Unload();
    violations = next.violations();
  }
  set("VANTOREL_HOST_SETTING=");
  set("VANTOREL_FAULTY_SETTING=");
  ASSERT_EQ(violations.size(), 1u);
  EXPECT_NE(violations[0].find("VANTOREL_FAULTY_SETTING"), std::string::npos) << violations[0];
  EXPECT_EQ(violations[0].find("VANTOREL_HOST_SETTING"), std::string::npos) << violations[0];
}

TEST_F(FaultyPluginTest, APluginThatUndoesWhatItChangesInTheProcessIsNoFault) {
  Boot(Fault::kTidyProcessUse);
  Run();
  host.Kill();
  host.Unload();
  ExpectNoViolations();
}

// The control: the same plug-in without a fault makes a whole object life
// (create, into the world, push, release), watched by the monitor too, and
// the host flags nothing.
TEST_F(FaultyPluginTest, WithoutAFaultTheHostFlagsNothing) {
  ContractMonitor monitor(host);
  Boot(Fault::kNone);
  Run();
  monitor.Check();
  EXPECT_EQ(host.SlotCalls(kReleaseObject).size(), 1u) << Describe(host.events());
  ExpectNoViolations();
}

}  // namespace
}  // namespace standin::testing
