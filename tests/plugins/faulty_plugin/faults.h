// The faults the faulty plug-in can commit, chosen by the value the host
// hands to its DLLInit.
#pragma once

#include <cstdint>

namespace faulty {

enum class Fault : std::uint32_t {
  kNone,                    // a clean create, push and release cycle
  kAddressForHandle,        // SetObjectPosition with the object's address, not its handle
  kPushAfterRelease,        // SetObjectPosition after ReleaseObject took the object back
  kReleaseWithoutZeroing,   // ReleaseObject with the object's first word as the host made it
  kReleaseTwice,            // ReleaseObject twice for one object
  kPushBeforeIntoTheWorld,  // SetObjectPosition before AddObjectToWorld
  kTwoNames,                // SetObjectName with two different names
  kWriteAfterRelease,       // the first word written after ReleaseObject
  kSlotOutsideTheContract,  // slot 1, which the plug-in does not use
  kFourGliders,             // four glider objects alive at once
  kForeignText,             // an on-screen text that is no status line
  kKeyEventAnswersTwo,      // HandleKeyEvent answers 2
  kUnsetCallback,           // DLLInit leaves SetUpMenus as the host's own value
  kBadPointerToHost,        // SetObjectPosition with a position pointer into unmapped memory
  kCrashInHandler,          // HandleTimeSlice writes through a null pointer
  kHangInHandler,           // HandleTimeSlice never returns
  kSlot5BeforeCallbacks,    // DLLInit calls RegisterWindowKind before it installs its handlers
  kRefAndPositionSwapped,   // GetAircraftPosition with the position first and the ObjectRef second
  // From the fault frame on, in every frame, HandleTimeSlice returns with
  // machine state changed that the host relies on across a call:
  kEbxChanged,             // EBX
  kEsiChanged,             // ESI
  kEdiChanged,             // EDI
  kEbpChanged,             // EBP
  kDirectionFlagSet,       // the direction flag set
  kX87RoundingChanged,     // the x87 unit rounding toward zero
  kX87PrecisionChanged,    // the x87 unit rounding to 24 bits
  kX87ValueLeft,           // a value left on the x87 register stack
  kFlushToZeroSet,         // MXCSR's flush-to-zero set
  kStdcallKeyHandler,      // HandleKeyEvent pops its own two arguments (stdcall)
  kSlotFromAnotherThread,  // HandleTimeSlice calls GetKeyBinding on a thread of its own
  kSlowFrame,              // HandleTimeSlice keeps the thread busy for 60 ms
  kGrowsEveryFrame,        // every HandleTimeSlice allocates 256 bytes it never frees
  kNoisyInfo,              // DLLInit fills its information record with control bytes and
                           // bytes that are not UTF-8, the version without a terminator
  // Its own memory, in the fault frame's time slice, of a 60-byte block (an
  // array of three 20-byte records) from malloc:
  kWritePastTheEnd,        // a word written just past the end (within its alignment)
  kWriteOverTheGuard,      // a word written 4 bytes past the end (past its alignment)
  kWriteAfterFree,         // a word written after free
  kFreeTwice,              // freed twice (on Windows a block of HeapAlloc's, by HeapFree)
  kFreeNotFromTheHeap,     // free of a pointer into its own static data
  kCrashWithAGliderAloft,  // a glider 300 m up, 10 m further on and its heading turned
                           // half round every frame, then a crash in the fault frame
  // The host's memory it is handed:
  kSlotTablePatched,       // DLLInitPrivate changes entry 119 of the host's table, then copies it
  kSlotTableWrittenLater,  // the fault frame's time slice writes entry 119 through a kept pointer
  kInfoRecordKept,         // the fault frame's time slice writes the information record kept
                           // from DLLInit
  kOutPastTheEnd,          // CreateWindowObject writes the word after its out
  // The process the plug-in shares with the host:
  kWorkingFolderChanged,    // DLLInit changes the working folder to its parent
  kUmaskChanged,            // HandleTimeSlice sets the umask (077; on Windows, _S_IWRITE)
  kEnvironmentChanged,      // HandleTimeSlice sets VANTOREL_FAULTY_SETTING=1
  kNumericLocaleChanged,    // HandleTimeSlice sets LC_NUMERIC (C.UTF-8; on Windows, German)
  kAllSignalsBlocked,       // HandleTimeSlice blocks every signal on the host's thread (Linux)
  kHandlerLeftAfterUnload,  // DLLInit installs a handler of SIGUSR1 (Windows: SIGTERM) and
                            // leaves it for the unload
  kDescriptorPerLoad,       // DLLInit opens the null device and never closes it
  kThreadLeftRunning,       // DLLInit starts a thread that DLLKill leaves running
  kTidyProcessUse,          // no fault: a call sets the locale and puts it back, starts a
                            // thread and joins it, opens a file and closes it
  kDeepStack,               // HandleTimeSlice writes 900 KiB of stack in one frame
  kRunwayListKept,          // from the fault frame on, a time slice queries the runways and
                            // keeps the list; the next frame's reads it
  kFaultCount
};

// The host's usual DLLInit value is no fault: the faulty plug-in then takes
// its fault from this environment variable (the fault's number), so that a
// host it does not control (the validator) can pick it.
inline constexpr const char* kFaultVariable = "VANTOREL_FAULT";
// The frame whose time slice commits the fault (default 1), so that a
// flight has frames before it.
inline constexpr const char* kFaultFrameVariable = "VANTOREL_FAULT_FRAME";

}  // namespace faulty
