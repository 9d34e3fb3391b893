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
  // What the one violation it must cause concerns (its text left empty),
  // at the level of its catcher's rules.
  Violation concerns;
  const char* expected;   // part of its sentence
  const char* also = "";  // and another part
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

constexpr int kObject1 = 1;  // the first host object the plug-in makes
Violation InSlot(int slot, int object = Violation::kNone) {
  return Violation::InSlot(slot, "", object);
}
Violation InEntry(const char* entry) { return Violation::InEntry(entry, ""); }
Violation Named(int slot) { return Violation::Of("").Concerning(slot); }

// A fault and the check that catches it, with what its violation concerns
// and its expected message.
FaultCase Caught(Fault fault, Catcher catcher, Violation concerns) {
  constexpr Violation::Level kLevels[] = {Violation::Level::kHost, Violation::Level::kContract,
                                          Violation::Level::kBehaviour};
  const faulty::ExpectedMessage& message = faulty::ExpectedMessageOf(fault);
  return {message.name, fault,       catcher, std::move(concerns).At(kLevels[int(catcher)]),
          message.text, message.also};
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
    std::unique_ptr<runner::VantorelRules> rules;
    if (c.catcher == Catcher::kVantorelRules) rules = std::make_unique<runner::VantorelRules>(host);
    Boot(c.fault);
    Run();
    host.CheckContract();
    if (rules) rules->Check();
    ASSERT_EQ(host.violations().size(), 1u) << Describe(host.events());
    ExpectSentence(host.violations()[0]);
    EXPECT_TRUE(IsViolation(host.violations()[0], c.concerns));
    expectedViolations = 1;
  }
  // The sentence the log and the validator print of it.
  void ExpectSentence(const Violation& found) {
    const FaultCase& c = GetParam();
    const std::string sentence = found.Sentence();
    EXPECT_NE(sentence.find(c.expected), std::string::npos)
        << "expected \"" << c.expected << "\", got \"" << sentence << "\"";
    EXPECT_NE(sentence.find(c.also), std::string::npos)
        << "expected \"" << c.also << "\", got \"" << sentence << "\"";
  }
};

TEST_P(FaultTest, TheHostCatchesIt) { ExpectCaught(); }

INSTANTIATE_TEST_SUITE_P(
    FaultyPlugin, FaultTest,
    ::testing::Values(
        Caught(Fault::kAddressForHandle, Catcher::kHost, InSlot(kSetObjectPosition, kObject1)),
        Caught(Fault::kPushAfterRelease, Catcher::kHost, InSlot(kSetObjectPosition, kObject1)),
        Caught(Fault::kReleaseWithoutZeroing, Catcher::kHost, InSlot(kReleaseObject, kObject1)),
        Caught(Fault::kReleaseTwice, Catcher::kHost, InSlot(kReleaseObject, kObject1)),
        Caught(Fault::kPushBeforeIntoTheWorld, Catcher::kHost,
               InSlot(kSetObjectPosition, kObject1)),
        Caught(Fault::kTwoNames, Catcher::kVantorelRules, InSlot(kSetObjectName, kObject1)),
        Caught(Fault::kWriteAfterRelease, Catcher::kMonitor, Violation::Of("", kObject1)),
        Caught(Fault::kFourGliders, Catcher::kVantorelRules, Violation::Of("")),
        Caught(Fault::kForeignText, Catcher::kVantorelRules, Named(kShowMessage)),
        Caught(Fault::kKeyEventAnswersTwo, Catcher::kVantorelRules, InEntry("HandleKeyEvent")),
        Caught(Fault::kRefAndPositionSwapped, Catcher::kHost, InSlot(kGetAircraftPosition))),
    CaseName<FaultCase>);

// The faults of the call itself, all caught by the host.
const FaultCase kCallFaults[] = {
    Caught(Fault::kEbxChanged, Catcher::kHost, InEntry("HandleTimeSlice")),
    Caught(Fault::kEsiChanged, Catcher::kHost, InEntry("HandleTimeSlice")),
    Caught(Fault::kEdiChanged, Catcher::kHost, InEntry("HandleTimeSlice")),
    Caught(Fault::kEbpChanged, Catcher::kHost, InEntry("HandleTimeSlice")),
    Caught(Fault::kStdcallKeyHandler, Catcher::kHost, InEntry("HandleKeyEvent")),
    Caught(Fault::kDirectionFlagSet, Catcher::kHost, InEntry("HandleTimeSlice")),
    Caught(Fault::kX87RoundingChanged, Catcher::kHost, InEntry("HandleTimeSlice")),
    Caught(Fault::kX87PrecisionChanged, Catcher::kHost, InEntry("HandleTimeSlice")),
    Caught(Fault::kX87ValueLeft, Catcher::kHost, InEntry("HandleTimeSlice")),
    Caught(Fault::kFlushToZeroSet, Catcher::kHost, InEntry("HandleTimeSlice")),
    Caught(Fault::kSlotFromAnotherThread, Catcher::kHost, Named(kGetKeyBinding)),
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

INSTANTIATE_TEST_SUITE_P(
    MemoryFaults, MemoryFaultTest,
    ::testing::Values(Caught(Fault::kWritePastTheEnd, Catcher::kHost, Violation::Of("")),
                      Caught(Fault::kFreeTwice, Catcher::kHost, Violation::Of("")),
                      Caught(Fault::kFreeNotFromTheHeap, Catcher::kHost, Violation::Of(""))),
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
    Caught(Fault::kWorkingFolderChanged, Catcher::kHost, InEntry("DLLInit")),
    Caught(Fault::kUmaskChanged, Catcher::kHost, InEntry("HandleTimeSlice")),
    Caught(Fault::kEnvironmentChanged, Catcher::kHost, InEntry("HandleTimeSlice")),
    Caught(Fault::kNumericLocaleChanged, Catcher::kHost, InEntry("HandleTimeSlice")),
#if !defined(_WIN32)
    Caught(Fault::kAllSignalsBlocked, Catcher::kHost, InEntry("HandleTimeSlice")),
#endif
    Caught(Fault::kHandlerLeftAfterUnload, Catcher::kHost, InEntry("unload")),
    Caught(Fault::kDescriptorPerLoad, Catcher::kHost, InEntry("unload")),
    Caught(Fault::kThreadLeftRunning, Catcher::kHost, InEntry("DLLKill")),
    // The stack every call runs on.
    Caught(Fault::kDeepStack, Catcher::kHost, InEntry("HandleTimeSlice")),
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
  ExpectSentence(host.violations()[0]);
  EXPECT_TRUE(IsViolation(host.violations()[0], c.concerns));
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
  std::vector<Violation> violations;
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
  EXPECT_NE(violations[0].text.find("VANTOREL_FAULTY_SETTING"), std::string::npos)
      << violations[0].text;
  EXPECT_EQ(violations[0].text.find("VANTOREL_HOST_SETTING"), std::string::npos)
      << violations[0].text;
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
  Boot(Fault::kNone);
  Run();
  host.CheckContract();
  EXPECT_EQ(host.SlotCalls(kReleaseObject).size(), 1u) << Describe(host.events());
  ExpectNoViolations();
}

}  // namespace
}  // namespace standin::testing
