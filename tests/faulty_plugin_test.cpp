// The stand-in host against a plug-in that breaks its contract: the faulty
// plug-in (tests/faulty_plugin), loaded and booted like the real one, commits
// one chosen fault in its first frame, and the host must name it, either in
// its own slots, through the contract monitor, or (for a rule of Vantorel's
// own) through Vantorel's rules. A fault of the call itself (machine state
// left changed, a slot called from another thread) is reported once, and the
// host goes on with its own state. Without a fault the plug-in keeps the
// contract and the host flags nothing.
#include <memory>

#include "host/contract_monitor.h"
#include "runner/vantorel_rules.h"
#include "tests/faulty_plugin/faults.h"
#include "tests/test_paths.h"
#include "tests/thread_state.h"
#include "validator/checks/fleet_test_support.h"

namespace standin::testing {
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

class FaultTest : public FaultyPluginTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, TheHostCatchesIt) {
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

INSTANTIATE_TEST_SUITE_P(
    FaultyPlugin, FaultTest,
    ::testing::Values(FaultCase{"AddressForHandle", Fault::kAddressForHandle, Catcher::kHost,
                                "slot 119: object#1 passed where its handle (object + 8) belongs"},
                      FaultCase{"PushAfterRelease", Fault::kPushAfterRelease, Catcher::kHost,
                                "slot 119: object#1 was taken back (slot 4) in frame 1"},
                      FaultCase{"ReleaseWithoutZeroing", Fault::kReleaseWithoutZeroing,
                                Catcher::kHost,
                                "slot 4: the first word of object#1 is 0x4F420001, not 0"},
                      FaultCase{"ReleaseTwice", Fault::kReleaseTwice, Catcher::kHost,
                                "slot 4: object#1 taken back a second time"},
                      FaultCase{"PushBeforeIntoTheWorld", Fault::kPushBeforeIntoTheWorld,
                                Catcher::kHost, "slot 119: object#1 was pushed before slot 177"},
                      FaultCase{"TwoNames", Fault::kTwoNames, Catcher::kVantorelRules,
                                "two different names for object#1: \"GLD1\" and \"GLD2\""},
                      FaultCase{"WriteAfterRelease", Fault::kWriteAfterRelease, Catcher::kMonitor,
                                "wrote word 0 of object#1 after slot 4 took it back in frame 1"},
                      FaultCase{"FourGliders", Fault::kFourGliders, Catcher::kVantorelRules,
                                "4 glider objects alive at once"},
                      FaultCase{"ForeignText", Fault::kForeignText, Catcher::kVantorelRules,
                                "\"GLIDERS READY\" is none of the plug-in's status lines"},
                      FaultCase{"KeyEventAnswersTwo", Fault::kKeyEventAnswersTwo,
                                Catcher::kVantorelRules, "HandleKeyEvent answered 2, not 0 or 1"},
                      FaultCase{"RefAndPositionSwapped", Fault::kRefAndPositionSwapped,
                                Catcher::kHost,
                                "slot 118: the ObjectRef and the position look swapped: the "
                                "position argument holds the ObjectRef that slot 115 filled"}),
    CaseName<FaultCase>);

// The faults of the call itself. The values before a change depend on the
// host's registers, and the x87 precision before one on how the host runs
// (VANTOREL_X87_PRECISION).
const FaultCase kCallFaults[] = {
    {"EbxChanged", Fault::kEbxChanged, Catcher::kHost,
     "HandleTimeSlice returned with EBX changed (0x",
     "after); the host keeps its values in EBX, ESI, EDI and EBP across a call"},
    {"EsiChanged", Fault::kEsiChanged, Catcher::kHost,
     "HandleTimeSlice returned with ESI changed (0x"},
    {"EdiChanged", Fault::kEdiChanged, Catcher::kHost,
     "HandleTimeSlice returned with EDI changed (0x"},
    {"EbpChanged", Fault::kEbpChanged, Catcher::kHost,
     "HandleTimeSlice returned with EBP changed (0x"},
    {"StdcallKeyHandler", Fault::kStdcallKeyHandler, Catcher::kHost,
     "HandleKeyEvent returned with ESP 8 bytes higher: it popped its own arguments (stdcall?); the "
     "host calls it cdecl"},
    {"DirectionFlagSet", Fault::kDirectionFlagSet, Catcher::kHost,
     "HandleTimeSlice left the direction flag set"},
    {"X87RoundingChanged", Fault::kX87RoundingChanged, Catcher::kHost,
     "HandleTimeSlice left the x87 control word changed: 0x",
     "(rounding to nearest -> toward zero)"},
    {"X87PrecisionChanged", Fault::kX87PrecisionChanged, Catcher::kHost,
     "HandleTimeSlice left the x87 control word changed: 0x", " -> 24 bits)"},
    {"X87ValueLeft", Fault::kX87ValueLeft, Catcher::kHost,
     "HandleTimeSlice left 1 value on the x87 register stack"},
    {"FlushToZeroSet", Fault::kFlushToZeroSet, Catcher::kHost,
     "HandleTimeSlice left MXCSR changed: 0x", "(flush-to-zero set)"},
    {"SlotFromAnotherThread", Fault::kSlotFromAnotherThread, Catcher::kHost,
     "host slot 359 GetKeyBinding called from another thread"},
};

INSTANTIATE_TEST_SUITE_P(CallFaults, FaultTest, ::testing::ValuesIn(kCallFaults),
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
