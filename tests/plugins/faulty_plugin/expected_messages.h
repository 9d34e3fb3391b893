// What the stand-in host says about each fault of the faulty plug-in that it
// catches in a flight: a part of the one violation the fault causes, and a
// second part where one part cannot hold it all. The host's own test
// (tests/host/faulty_plugin_test.cpp) finds it among the host's violations, the
// validator's (tests/validator/validator_test.cpp) in the validator's report of them.
#pragma once

#include <cstdlib>

#include "tests/plugins/faulty_plugin/faults.h"

namespace faulty {

#if defined(_WIN32)
#define FAULTY_FILE "vantorel_faulty_plugin.dll"
#define FAULTY_ALLOCATE "HeapAlloc"
#define FAULTY_FREE "HeapFree"
#else
#define FAULTY_FILE "vantorel_faulty_plugin.so"
#define FAULTY_ALLOCATE "malloc"
#define FAULTY_FREE "free"
#endif

struct ExpectedMessage {
  Fault fault;
  const char* name;  // the fault's test case name
  const char* text;
  const char* also = "";
};

inline constexpr ExpectedMessage kExpectedMessages[] = {
    // The host's objects, caught by the host's slots and its contract monitor.
    {Fault::kAddressForHandle, "AddressForHandle",
     "slot 119: object#1 passed where its handle (object + 8) belongs"},
    {Fault::kPushAfterRelease, "PushAfterRelease",
     "slot 119: object#1 was taken back (slot 4) in frame 1"},
    {Fault::kReleaseWithoutZeroing, "ReleaseWithoutZeroing",
     "slot 4: the first word of object#1 is 0x4F420001, not 0"},
    {Fault::kReleaseTwice, "ReleaseTwice", "slot 4: object#1 taken back a second time"},
    {Fault::kPushBeforeIntoTheWorld, "PushBeforeIntoTheWorld",
     "slot 119: object#1 was pushed before slot 177"},
    {Fault::kWriteAfterRelease, "WriteAfterRelease",
     "wrote word 0 of object#1 after slot 4 took it back in frame 1"},
    {Fault::kRefAndPositionSwapped, "RefAndPositionSwapped",
     "slot 118: the ObjectRef and the position look swapped: the position argument holds the "
     "ObjectRef that slot 115 filled"},
    // Vantorel's own rules.
    {Fault::kTwoNames, "TwoNames",
     "behaviour: slot 147: two different names for object#1: \"GLD1\" and \"GLD2\""},
    {Fault::kFourGliders, "FourGliders", "behaviour: 4 glider objects alive at once"},
    {Fault::kForeignText, "ForeignText",
     "behaviour: on-screen text \"GLIDERS READY\" is none of the plug-in's status lines"},
    {Fault::kKeyEventAnswersTwo, "KeyEventAnswersTwo",
     "behaviour: HandleKeyEvent answered 2, not 0 or 1"},
    // The call itself: machine state left changed, a slot from another thread.
    // The values before a change depend on the host's registers, and the x87
    // precision before one on how the host runs (VANTOREL_X87_PRECISION).
    {Fault::kEbxChanged, "EbxChanged", "HandleTimeSlice returned with EBX changed (0x",
     "after); the host keeps its values in EBX, ESI, EDI and EBP across a call"},
    {Fault::kEsiChanged, "EsiChanged", "HandleTimeSlice returned with ESI changed (0x"},
    {Fault::kEdiChanged, "EdiChanged", "HandleTimeSlice returned with EDI changed (0x"},
    {Fault::kEbpChanged, "EbpChanged", "HandleTimeSlice returned with EBP changed (0x"},
    {Fault::kStdcallKeyHandler, "StdcallKeyHandler",
     "HandleKeyEvent returned with ESP 8 bytes higher: it popped its own arguments (stdcall?); the "
     "host calls it cdecl"},
    {Fault::kDirectionFlagSet, "DirectionFlagSet", "HandleTimeSlice left the direction flag set"},
    {Fault::kX87RoundingChanged, "X87RoundingChanged",
     "HandleTimeSlice left the x87 control word changed: 0x",
     "(rounding to nearest -> toward zero)"},
    {Fault::kX87PrecisionChanged, "X87PrecisionChanged",
     "HandleTimeSlice left the x87 control word changed: 0x", " -> 24 bits)"},
    {Fault::kX87ValueLeft, "X87ValueLeft",
     "HandleTimeSlice left 1 value on the x87 register stack"},
    {Fault::kFlushToZeroSet, "FlushToZeroSet", "HandleTimeSlice left MXCSR changed: 0x",
     "(flush-to-zero set)"},
    {Fault::kSlotFromAnotherThread, "SlotFromAnotherThread",
     "host slot 359 GetKeyBinding called from another thread"},
    // Its own memory, caught by the page heap when the call returns or at
    // the free; the instructions' offsets depend on the build.
    {Fault::kWritePastTheEnd, "WritePastTheEnd",
     "past the end by 4 bytes: the 60-byte block that malloc gave in HandleTimeSlice (frame 1) "
     "at " FAULTY_FILE "+0x",
     " was written after its end, found when HandleTimeSlice (frame 1) returned"},
    {Fault::kFreeTwice, "FreeTwice",
     "freed twice: the 60-byte block that " FAULTY_ALLOCATE " gave in HandleTimeSlice (frame 1) "
     "at " FAULTY_FILE "+0x",
     "; " FAULTY_FREE " in HandleTimeSlice (frame 1) at " FAULTY_FILE "+0x"},
    {Fault::kFreeNotFromTheHeap, "FreeNotFromTheHeap", "not from this heap: 0x",
     ", a place in a module's image (" FAULTY_FILE "+0x"},
    // The process the plug-in shares with the host. The state before a
    // change is the host's (its folder, its umask).
    {Fault::kWorkingFolderChanged, "WorkingFolderChanged", "DLLInit changed the working folder: \"",
     " after; the host opens its own files by paths relative to it"},
#if defined(_WIN32)
    {Fault::kUmaskChanged, "UmaskChanged", "HandleTimeSlice (frame 1) changed the umask: ",
     " before, 0200 after; every file the host creates from then on gets other permissions"},
    {Fault::kNumericLocaleChanged, "NumericLocaleChanged",
     "HandleTimeSlice (frame 1) changed the locale: LC_NUMERIC \"C\" -> \"German",
     "the decimal point is now \",\": printf writes 1,500000"},
    {Fault::kHandlerLeftAfterUnload, "HandlerLeftAfterUnload",
     "after the unload, the C runtime's handler of signal 15 still points into the plug-in "
     "(vantorel_faulty_plugin.dll+0x"},
    {Fault::kThreadLeftRunning, "ThreadLeftRunning",
     "1 thread started since the load still runs after DLLKill: thread ",
     " started at vantorel_faulty_plugin.dll+0x"},
#else
    {Fault::kUmaskChanged, "UmaskChanged", "HandleTimeSlice (frame 1) changed the umask: ",
     " before, 0077 after; every file the host creates from then on gets other permissions"},
    {Fault::kNumericLocaleChanged, "NumericLocaleChanged",
     "HandleTimeSlice (frame 1) changed the locale: LC_NUMERIC \"C\" -> \"C.UTF-8\"",
     "the host shares it"},
    {Fault::kAllSignalsBlocked, "AllSignalsBlocked",
     "HandleTimeSlice (frame 1) changed the host thread's signal mask: blocked SIGHUP SIGINT ",
     "a blocked signal never reaches the host"},
    {Fault::kHandlerLeftAfterUnload, "HandlerLeftAfterUnload",
     "after the unload, the handler of SIGUSR1 still points into the plug-in "
     "(vantorel_faulty_plugin.so+0x"},
    {Fault::kThreadLeftRunning, "ThreadLeftRunning",
     "1 thread started since the load still runs after DLLKill: thread ",
     ", its stack holding vantorel_faulty_plugin.so+0x"},
#endif
    {Fault::kDeepStack, "DeepStack", "HandleTimeSlice (frame 1) used ",
     " KiB of stack in one call, more than the 512 KiB a plug-in may take: the host's thread has "
     "1024 KiB in all"},
    // A descriptor on Linux, a handle on Windows.
    {Fault::kDescriptorPerLoad, "DescriptorPerLoad",
     ", opened in DLLInit, is still open after the unload: every load leaks"},
    {Fault::kEnvironmentChanged, "EnvironmentChanged", "HandleTimeSlice (frame 1) changed the ",
     "VANTOREL_FAULTY_SETTING set to \"1\" (unset before)"},
};

// The faults of its own memory that fault at the instruction, and end the
// process with the crash named.
inline constexpr ExpectedMessage kExpectedMemoryCrashes[] = {
    {Fault::kWriteOverTheGuard, "WriteOverTheGuard",
     "past the end by 5 bytes: a write to the 60-byte block that malloc gave in HandleTimeSlice "
     "(frame 1) at " FAULTY_FILE "+0x",
     "; instruction " FAULTY_FILE "+0x"},
    {Fault::kWriteAfterFree, "WriteAfterFree",
     "after free: a write to the 60-byte block that malloc gave in HandleTimeSlice (frame 1) at ",
     ", freed by free in HandleTimeSlice (frame 1) at " FAULTY_FILE "+0x"},
    // A record the host lends, read after the call it was lent to.
    {Fault::kRunwayListKept, "RunwayListKept",
     "a read of the runway list of slot 87 (its byte 60), which the host lends only until the "
     "call that asked for it returns; instruction " FAULTY_FILE "+0x",
     "in HandleTimeSlice (frame 2)"},
};

// The table's entry for a fault. REQUIRES: the table has one.
inline const ExpectedMessage& ExpectedMessageOf(Fault fault) {
  for (const ExpectedMessage& message : kExpectedMessages) {
    if (message.fault == fault) return message;
  }
  std::abort();
}

}  // namespace faulty
