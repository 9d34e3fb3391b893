// The host's checked-call thunk (host/calls/checked_call.h) on its own: it passes
// the argument words and hands back EAX, notes each kind of state a callee
// leaves changed, puts the caller's state back whatever the callee did
// (registers, ESP, the direction flag, the x87 unit, MXCSR), keeps one
// record per call when calls nest, and describes each change by its fields.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/calls/checked_call.h"
#include "tests/host/thread_state.h"
#include "validator/checks/fleet_test_support.h"

#define TEST_TEXT(x) TEST_TEXT_(x)
#define TEST_TEXT_(x) #x
#define TEST_SYMBOL(name) TEST_TEXT(__USER_LABEL_PREFIX__) #name

namespace standin::testing {

// The fixtures the host's tests share with the validator's checks.
using namespace validator::checks;
namespace {

std::int32_t VANTOREL_CDECL Weighted(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                                     std::int32_t e, std::int32_t f, std::int32_t g,
                                     std::int32_t h) {
  return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h;
}
std::int32_t VANTOREL_CDECL Seven() { return 7; }
const char* VANTOREL_CDECL Echo(const char* text) { return text; }

TEST(CheckedCall, PassesTheArgumentWordsAndHandsBackEax) {
  CallRecord record;
  EXPECT_EQ(CheckedCall(record, &Weighted, 1, 2, 3, 4, 5, 6, 7, -100), 140 - 800);
  EXPECT_TRUE(StateChanges(record, "Weighted", 8).empty());
  EXPECT_EQ(CheckedCall(record, &Seven), 7);
  const char* text = "gldw";
  EXPECT_EQ(CheckedCall(record, &Echo, text), text);
  // A clean callee: the state it returned with is the one it was called with.
  for (std::uint32_t MachineState::*field :
       {&MachineState::ebx, &MachineState::esi, &MachineState::edi, &MachineState::ebp,
        &MachineState::esp, &MachineState::mxcsr, &MachineState::x87Control,
        &MachineState::x87Tag}) {
    EXPECT_EQ(record.before.*field, record.after.*field);
  }
  EXPECT_EQ(record.after.x87Tag & 0xFFFF, 0xFFFFu) << "the x87 stack is empty across the call";
}

// A callee that breaks every rule at once: all four callee-saved registers
// inverted, the direction flag set, the x87 unit rounding toward zero with a
// value left on its stack, MXCSR flushing to zero, and its two argument words
// popped as a stdcall function pops them.
VANTOREL_NAKED void VANTOREL_CDECL BreaksEverything(std::int32_t, std::int32_t) {
  asm("notl %ebx\n\t"
      "notl %esi\n\t"
      "notl %edi\n\t"
      "notl %ebp\n\t"
      "std\n\t"
      "subl $4, %esp\n\t"
      "fnstcw (%esp)\n\t"
      "orw $0x0C00, (%esp)\n\t"
      "fldcw (%esp)\n\t"
      "stmxcsr (%esp)\n\t"
      "orl $0x8000, (%esp)\n\t"
      "ldmxcsr (%esp)\n\t"
      "addl $4, %esp\n\t"
      "fldz\n\t"
      "ret $8");
}

// Calls the thunk with known values in EBX, ESI, EDI and EBP, and writes the
// four as the thunk left them into `kept`.
extern "C" VANTOREL_NAKED void VANTOREL_CDECL test_call_with_known_registers(
    const void*, const std::uint32_t*, std::uint32_t, CallRecord*, std::uint32_t*) {
  asm("pushl %ebp\n\t"
      "pushl %ebx\n\t"
      "pushl %esi\n\t"
      "pushl %edi\n\t"
      "subl $16, %esp\n\t"  // the thunk's four arguments; ours are at 36 ... 52
      "movl 36(%esp), %eax\n\t"
      "movl %eax, 0(%esp)\n\t"
      "movl 40(%esp), %eax\n\t"
      "movl %eax, 4(%esp)\n\t"
      "movl 44(%esp), %eax\n\t"
      "movl %eax, 8(%esp)\n\t"
      "movl 48(%esp), %eax\n\t"
      "movl %eax, 12(%esp)\n\t"
      "movl $0x0EB0EB01, %ebx\n\t"
      "movl $0x0E510E52, %esi\n\t"
      "movl $0x0ED10ED3, %edi\n\t"
      "movl $0x0EB90EB4, %ebp\n\t"
      "call " TEST_SYMBOL(vantorel_checked_call) "\n\t"
      "movl 52(%esp), %eax\n\t"
      "movl %ebx, 0(%eax)\n\t"
      "movl %esi, 4(%eax)\n\t"
      "movl %edi, 8(%eax)\n\t"
      "movl %ebp, 12(%eax)\n\t"
      "addl $16, %esp\n\t"
      "popl %edi\n\t"
      "popl %esi\n\t"
      "popl %ebx\n\t"
      "popl %ebp\n\t"
      "ret");
}

TEST(CheckedCall, NotesEveryKindOfChangeAndPutsTheCallersStateBack) {
  const ThreadState before = CurrentThreadState();
  CallRecord record;
  const std::uint32_t words[] = {1, 2};
  std::uint32_t kept[4] = {};
  test_call_with_known_registers(reinterpret_cast<const void*>(&BreaksEverything), words, 2,
                                 &record, kept);
  EXPECT_EQ(kept[0], 0x0EB0EB01u) << "EBX";
  EXPECT_EQ(kept[1], 0x0E510E52u) << "ESI";
  EXPECT_EQ(kept[2], 0x0ED10ED3u) << "EDI";
  EXPECT_EQ(kept[3], 0x0EB90EB4u) << "EBP";
  EXPECT_EQ(CurrentThreadState(), before);
  EXPECT_EQ(record.before.ebx, 0x0EB0EB01u);
  EXPECT_EQ(record.after.ebx, ~0x0EB0EB01u);

  std::vector<StateChange> changes = StateChanges(record, "BreaksEverything", 2);
  std::vector<StateKind> kinds;
  for (const StateChange& change : changes) kinds.push_back(change.kind);
  EXPECT_EQ(kinds, (std::vector<StateKind>{StateKind::kEbx, StateKind::kEsi, StateKind::kEdi,
                                           StateKind::kEbp, StateKind::kEsp,
                                           StateKind::kDirectionFlag, StateKind::kX87Control,
                                           StateKind::kX87Stack, StateKind::kMxcsr}));
  ASSERT_EQ(changes.size(), std::size_t(kStateKinds));
  EXPECT_EQ(changes[0].what,
            "BreaksEverything returned with EBX changed (0x0eb0eb01 before, "
            "0xf14f14fe after); the host keeps its values in EBX, ESI, EDI and "
            "EBP across a call");
  EXPECT_EQ(changes[4].what,
            "BreaksEverything returned with ESP 8 bytes higher: it popped its own "
            "arguments (stdcall?); the host calls it cdecl");
}

// A call made while another is in progress has a record of its own: the
// inner callee's change is the inner call's, and the outer call, whose
// callee got its state back from the inner thunk, changed nothing.
CallRecord* innerRecord = nullptr;

VANTOREL_NAKED void VANTOREL_CDECL LeavesAValue() { asm("fldz\n\tret"); }

void VANTOREL_CDECL CallsAgain() { CheckedCall(*innerRecord, &LeavesAValue); }

TEST(CheckedCall, NestedCallsKeepARecordEach) {
  CallRecord outer, inner;
  innerRecord = &inner;
  CheckedCall(outer, &CallsAgain);
  EXPECT_TRUE(StateChanges(outer, "CallsAgain", 0).empty());
  std::vector<StateChange> changes = StateChanges(inner, "LeavesAValue", 0);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].what,
            "LeavesAValue left 1 value on the x87 register stack; it must be empty when a call "
            "returns");
  EXPECT_LT(inner.before.esp, outer.before.esp);
}

// How a change is told, field by field, from records made up for the case.
struct DescribeCase {
  const char* name;
  std::function<void(CallRecord&)> change;  // of a clean record's `after`
  const char* expected;                     // "": no change reported
};
void PrintTo(const DescribeCase& c, std::ostream* os) { *os << c.name; }

class DescribeTest : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(DescribeTest, NamesWhatChanged) {
  CallRecord record{};
  record.before.x87Control = 0x037F;
  record.before.x87Tag = 0xFFFF;
  record.before.mxcsr = 0x1F80;
  record.before.esp = 0x00FFE000;
  record.after = record.before;
  GetParam().change(record);
  std::vector<StateChange> changes = StateChanges(record, "HandleTimeSlice", 0);
  if (*GetParam().expected == '\0') {
    EXPECT_TRUE(changes.empty()) << changes.front().what;
  } else {
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].what, GetParam().expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, DescribeTest,
    ::testing::Values(
        DescribeCase{"ExceptionFlagsAreNoChange",
                     [](CallRecord& r) {
                       r.after.mxcsr |= 0x3F;
                       r.after.x87Status = 0x3F;
                     },
                     ""},
        DescribeCase{"Precision53", [](CallRecord& r) { r.after.x87Control = 0x027F; },
                     "HandleTimeSlice left the x87 control word changed: 0x037f before, 0x027f "
                     "after (precision 64 -> 53 bits)"},
        DescribeCase{"X87RoundingUpAndMasks", [](CallRecord& r) { r.after.x87Control = 0x0B72; },
                     "HandleTimeSlice left the x87 control word changed: 0x037f before, 0x0b72 "
                     "after (rounding to nearest -> up; exceptions unmasked: invalid operation, "
                     "divide by zero, overflow)"},
        DescribeCase{"MxcsrDenormalsRoundingAndMasks",
                     [](CallRecord& r) { r.after.mxcsr = 0x6000 | 0x1F00 | 0x40 | 0x01; },
                     "HandleTimeSlice left MXCSR changed: 0x1f80 before, 0x7f41 after "
                     "(denormals-are-zero set; rounding to nearest -> toward zero; exceptions "
                     "unmasked: invalid operation)"},
        DescribeCase{"EspLower", [](CallRecord& r) { r.after.esp -= 4; },
                     "HandleTimeSlice returned with ESP 4 bytes lower; the host calls it cdecl "
                     "and pops the arguments itself, so ESP must come back unchanged"},
        // Two pushes fill physical registers 7 and 6.
        DescribeCase{"TwoValuesLeft", [](CallRecord& r) { r.after.x87Tag = 0x0FFF; },
                     "HandleTimeSlice left 2 values on the x87 register stack; it must be empty "
                     "when a call returns"},
        DescribeCase{"DirectionFlag", [](CallRecord& r) { r.after.eflags |= 1u << 10; },
                     "HandleTimeSlice left the direction flag set; the host expects it clear "
                     "when a call returns"}),
    CaseName<DescribeCase>);

#if !defined(_WIN32)
// A callee that moves ESP far out of the thunk's reach and returns: the
// host's frame is lost, and the host stops with a message, not a wild jump.
VANTOREL_NAKED void VANTOREL_CDECL LosesTheStack() {
  asm("popl %ecx\n\t"
      "addl $1024, %esp\n\t"
      "jmp *%ecx");
}

TEST(CheckedCallDeathTest, ACalleeThatLosesTheStackStopsTheHost) {
  CallRecord record;
  EXPECT_DEATH(CheckedCall(record, &LosesTheStack), "more than 256 bytes from where the host left");
}
#endif

}  // namespace
}  // namespace standin::testing
