// A deliberately faulty plug-in: a file with the five exports that the host
// loads like any other, which breaks the host's contract in one chosen way so
// that the tests can prove the stand-in host catches it. The fault is picked
// by the value the host hands to DLLInit as its third argument (a Fault);
// kNone makes a clean create, push and release cycle.
//
// It keeps its own copy of the host's call table, as a plug-in must, and
// calls the host through the typed callers generated from the slot list. It
// shares no code with the real plug-in.
// The kit's HostApi and PluginReferenceNumber are defined in this file.
#define VANTOREL_KIT_DEFINITIONS

#include <atomic>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
// windows.h first.
#include <direct.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "abi/callbacks.h"
#include "abi/host_tags.h"
#include "host/calls/checked_call.h"  // VANTOREL_NAKED
#include "kit/host_calls.h"
#include "tests/plugins/faulty_plugin/faults.h"

#if defined(_WIN32)
#define FAULTY_EXPORT extern "C" __declspec(dllexport)
#else
#define FAULTY_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

using faulty::Fault;
using vantorel::HandleOf;
using vantorel::HostOrientation;
using vantorel::HostPosition;
using vantorel::PluginReferenceNumber;
namespace host = vantorel::host;

// Keeps the thread busy for this long by the clock the host times a call by:
// the thread's CPU time on Linux, so that a loaded machine, which lends the
// thread fewer cycles, still sees the whole 60 ms; the wall clock on Windows.
void BusyFor(double seconds) {
#if defined(_WIN32)
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
  }
#else
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  };
  const double until = now() + seconds;
  while (now() < until) {
  }
#endif
}

Fault chosenFault = Fault::kNone;

const HostPosition kSpot{10.0, 20.0, 3.5};
const HostOrientation kLevel{0.0, 1.0, 0.0};
const float kStill = 0;

// A new glider object, not yet in the world. Its handle is its address + 8.
void* NewGlider() { return host::CreateModelObject("buddy_gglider1.boy", PluginReferenceNumber); }
std::uint32_t* Words(void* object) { return static_cast<std::uint32_t*>(object); }

void PushState(void* object) {
  host::SetObjectName(HandleOf(object), "GLD1", "GLD1");
  host::SetObjectPosition(HandleOf(object), &kSpot);
  host::SetObjectOrientation(HandleOf(object), &kLevel);
  host::SetObjectSpeed(HandleOf(object), &kStill);
}

// Zeroes the first word and hands the object back, as the contract asks.
void Release(void* object) {
  if (object == nullptr) return;  // the host refused to make it
  Words(object)[0] = 0;
  host::ReleaseObject(object);
}

// A glider created, put into the world and pushed once.
void* PlacedGlider() {
  void* object = NewGlider();
  if (object == nullptr) return nullptr;
  host::AddObjectToWorld(HandleOf(object));
  PushState(object);
  return object;
}

void CommitMemoryFault();
// The faults of the process the plug-in shares with the host.
void VANTOREL_CDECL FaultySignalHandler(int) {}

// Set by the thread as it goes to wait for good in the system's code, so
// that it never comes back to code the unload takes away.
std::atomic<bool> parked{false};

#if defined(_WIN32)
DWORD WINAPI ParkedThread(void*) {
  parked = true;
  Sleep(INFINITE);
  return 0;
}
#else
void* ParkedThread(void*) {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  parked = true;
  for (;;) pause();
}
#endif

void StartParkedThread() {
  parked = false;
#if defined(_WIN32)
  HANDLE thread = CreateThread(nullptr, 64 * 1024, &ParkedThread, nullptr, 0, nullptr);
  if (thread != nullptr) CloseHandle(thread);
#else
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  pthread_create(&thread, &attributes, &ParkedThread, nullptr);
  pthread_attr_destroy(&attributes);
#endif
  while (!parked) std::this_thread::yield();
}

// What a tidy plug-in may do in a call: each change undone before it returns.
void TidyProcessUse() {
  std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_NUMERIC, "C");
  std::setlocale(LC_NUMERIC, numeric.c_str());
  int sum = 0;
  std::thread([&sum] { sum = 1; }).join();
#if defined(_WIN32)
  std::FILE* file = std::fopen("NUL", "rb");
#else
  std::FILE* file = std::fopen("/dev/null", "rb");
#endif
  if (file != nullptr) std::fclose(file);
}

// 900 KiB of stack in one frame, every byte of it written.
int frame = 0;

__attribute__((noinline)) int DeepFrame(int seed) {
  volatile char room[900 * 1024];
  for (std::size_t i = 0; i < sizeof room; i += 64) room[i] = char(seed + int(i));
  return room[seed & 63];
}

// Each fault happens in the first frame (or the chosen one); the host has the next frame to see
// what it could not see at once.
void CommitFault() {
  switch (chosenFault) {
    case Fault::kNone:
      Release(PlacedGlider());
      break;
    case Fault::kAddressForHandle: {
      void* object = NewGlider();
      host::AddObjectToWorld(HandleOf(object));
      host::SetObjectPosition(object, &kSpot);
      break;
    }
    case Fault::kPushAfterRelease: {
      void* object = PlacedGlider();
      Release(object);
      host::SetObjectPosition(HandleOf(object), &kSpot);
      break;
    }
    case Fault::kReleaseWithoutZeroing:
      host::ReleaseObject(PlacedGlider());
      break;
    case Fault::kReleaseTwice: {
      void* object = PlacedGlider();
      Release(object);
      Release(object);
      break;
    }
    case Fault::kPushBeforeIntoTheWorld:
      host::SetObjectPosition(HandleOf(NewGlider()), &kSpot);
      break;
    case Fault::kTwoNames: {
      void* object = NewGlider();
      if (object == nullptr) break;  // the host refused to make it
      host::AddObjectToWorld(HandleOf(object));
      host::SetObjectName(HandleOf(object), "GLD1", "GLD2");
      break;
    }
    case Fault::kWriteAfterRelease: {
      void* object = PlacedGlider();
      Release(object);
      Words(object)[0] = 1;
      break;
    }
    case Fault::kSlotOutsideTheContract:
      // Through the type of the host's trap in that slot, so that the call
      // itself is defined and the sanitizer builds let the host see it.
      vantorel::SlotCaller<1, std::int32_t()>::Call();
      break;
    case Fault::kFourGliders:
      for (int i = 0; i < 4; ++i) NewGlider();
      break;
    case Fault::kForeignText:
      host::ShowMessage("GLIDERS READY", 10);
      break;
    case Fault::kRefAndPositionSwapped: {
      // The ObjectRef sits at the start of storage as large as a position:
      // the host's record of the call reads the position argument back
      // after the call, and must stay within the plug-in's memory for the
      // sanitizer builds to let the host's check be seen.
      struct alignas(HostPosition) {
        vantorel::ObjectRef ref;
        std::uint32_t room[3];
      } user{};
      static_assert(sizeof user == sizeof(HostPosition));
      HostPosition position{};
      host::GetUserAircraft(&user.ref);
      host::GetAircraftPosition(reinterpret_cast<const vantorel::ObjectRef*>(&position),
                                reinterpret_cast<HostPosition*>(&user));
      break;
    }
    case Fault::kBadPointerToHost: {
      void* object = NewGlider();
      host::AddObjectToWorld(HandleOf(object));
      host::SetObjectPosition(HandleOf(object), reinterpret_cast<const HostPosition*>(16));
      break;
    }
    case Fault::kCrashInHandler:
      *static_cast<volatile std::int32_t*>(nullptr) = 1;
      break;
    case Fault::kHangInHandler:
      for (volatile bool forever = true; forever;) {
      }
      break;
    case Fault::kSlowFrame:
      BusyFor(0.060);
      break;
    case Fault::kSlotFromAnotherThread: {
      // A query whose outputs the host must leave alone on that thread.
      std::int32_t binding[2] = {-1, -1};
      std::thread([&binding] {
        host::GetKeyBinding(vantorel::MakeTag("atch"), &binding[0], &binding[1]);
      }).join();
      break;
    }
    case Fault::kUmaskChanged:
#if defined(_WIN32)
      _umask(_S_IWRITE);
#else
      umask(077);
#endif
      break;
    case Fault::kEnvironmentChanged:
#if defined(_WIN32)
      _putenv("VANTOREL_FAULTY_SETTING=1");
#else
      setenv("VANTOREL_FAULTY_SETTING", "1", 1);
#endif
      break;
    case Fault::kNumericLocaleChanged:
#if defined(_WIN32)
      std::setlocale(LC_NUMERIC, "German");
#else
      std::setlocale(LC_NUMERIC, "C.UTF-8");
#endif
      break;
    case Fault::kAllSignalsBlocked: {
#if !defined(_WIN32)
      sigset_t all;
      sigfillset(&all);
      pthread_sigmask(SIG_BLOCK, &all, nullptr);
#endif
      break;
    }
    case Fault::kTidyProcessUse:
      TidyProcessUse();
      break;
    case Fault::kDeepStack:
      DeepFrame(frame);
      break;
    case Fault::kEbxChanged:  // the handlers of kMachineStateFaults commit these
    case Fault::kEsiChanged:
    case Fault::kEdiChanged:
    case Fault::kEbpChanged:
    case Fault::kDirectionFlagSet:
    case Fault::kX87RoundingChanged:
    case Fault::kX87PrecisionChanged:
    case Fault::kX87ValueLeft:
    case Fault::kFlushToZeroSet:
    case Fault::kStdcallKeyHandler:   // DLLInit installs it
    case Fault::kGrowsEveryFrame:     // every frame commits it
    case Fault::kKeyEventAnswersTwo:  // HandleKeyEvent commits it
    case Fault::kUnsetCallback:       // DLLInit commits these
    case Fault::kSlot5BeforeCallbacks:
    case Fault::kNoisyInfo:
    case Fault::kCrashWithAGliderAloft:  // HandleTimeSlice commits it
    case Fault::kWorkingFolderChanged:
    case Fault::kHandlerLeftAfterUnload:
    case Fault::kDescriptorPerLoad:
    case Fault::kThreadLeftRunning:
    case Fault::kRunwayListKept:  // HandleTimeSlice commits it, over two frames
    case Fault::kFaultCount:
      break;
    case Fault::kWritePastTheEnd:
    case Fault::kWriteOverTheGuard:
    case Fault::kWriteAfterFree:
    case Fault::kFreeTwice:
    case Fault::kFreeNotFromTheHeap:
    case Fault::kSlotTableWrittenLater:
    case Fault::kInfoRecordKept:
      CommitMemoryFault();
      break;
    case Fault::kSlotTablePatched:  // DLLInitPrivate commits it
    case Fault::kOutPastTheEnd:     // CreateWindowObject commits it
      break;
  }
}

// The array of three 20-byte records of the memory faults.
constexpr std::size_t kArrayBytes = 60;
// What kFreeNotFromTheHeap hands to free.
std::uint32_t notABlock[4];
// The host's records, kept where a plug-in must not keep them.
vantorel::HostCallTable* keptTable = nullptr;
vantorel::PluginInfo* keptInfo = nullptr;

// A pointer the compiler cannot follow, so that it leaves the fault as written.
template <typename T>
T* Opaque(T* pointer) {
  T* volatile hidden = pointer;
  return hidden;
}

void CommitMemoryFault() {
  switch (chosenFault) {
    case Fault::kWritePastTheEnd: {
      auto* array = Opaque(static_cast<std::uint8_t*>(std::malloc(kArrayBytes)));
      *reinterpret_cast<volatile std::uint32_t*>(array + kArrayBytes) = 0;
      break;  // kept: the host looks when the call returns
    }
    case Fault::kWriteOverTheGuard: {
      auto* array = Opaque(static_cast<std::uint8_t*>(std::malloc(kArrayBytes)));
      *reinterpret_cast<volatile std::uint32_t*>(array + kArrayBytes + 4) = 0;
      break;
    }
    case Fault::kWriteAfterFree: {
      auto* array = static_cast<std::uint32_t*>(std::malloc(kArrayBytes));
      auto* kept = Opaque(array);
      std::free(array);
      static_cast<volatile std::uint32_t*>(kept)[2] = 1;
      break;
    }
    case Fault::kFreeTwice: {
#if defined(_WIN32)
      void* array = HeapAlloc(GetProcessHeap(), 0, kArrayBytes);
      void* kept = Opaque(array);
      HeapFree(GetProcessHeap(), 0, array);
      HeapFree(GetProcessHeap(), 0, kept);
#else
      void* array = std::malloc(kArrayBytes);
      void* kept = Opaque(array);
      std::free(array);
      std::free(kept);
#endif
      break;
    }
    case Fault::kFreeNotFromTheHeap:
      std::free(Opaque(static_cast<void*>(notABlock)));
      break;
    case Fault::kSlotTableWrittenLater:
      Opaque(keptTable)->slot[119] = nullptr;
      break;
    case Fault::kInfoRecordKept:
      Opaque(keptInfo)->name[0] = 'X';
      break;
    default:
      break;
  }
}

int FaultFrame() {
  const char* chosen = std::getenv(faulty::kFaultFrameVariable);
  long number = chosen != nullptr ? std::strtol(chosen, nullptr, 10) : 1;
  return number > 0 ? int(number) : 1;
}

// What kGrowsEveryFrame keeps, the last block of it reachable.
void* volatile kept = nullptr;

// kCrashWithAGliderAloft's glider, moved in every frame before the crash.
void* aloft = nullptr;

void MoveAloft() {
  if (aloft == nullptr) {
    aloft = NewGlider();
    if (aloft == nullptr) return;
    host::AddObjectToWorld(HandleOf(aloft));
  }
  host::SetObjectName(HandleOf(aloft), "GLD1", "GLD1");
  const HostPosition at{10.0 * frame, 20.0, 300.0};
  const HostOrientation heading{0.0, frame % 2 == 0 ? 0.0 : 3.14159, 0.0};
  const float speed = 80;
  host::SetObjectPosition(HandleOf(aloft), &at);
  host::SetObjectOrientation(HandleOf(aloft), &heading);
  host::SetObjectSpeed(HandleOf(aloft), &speed);
}

// kRunwayListKept: from the fault frame on, each frame asks for the runways
// near the user until the host lists some, and keeps the list; the frame
// after reads its first heading.
const vantorel::RunwayEntry* keptRunways = nullptr;
volatile float runwayHeading = 0;

void KeepTheRunwayList() {
  if (keptRunways != nullptr) {
    runwayHeading = *static_cast<const volatile float*>(&Opaque(keptRunways)->firstHeadingDegrees);
    keptRunways = nullptr;
  } else if (frame >= FaultFrame()) {
    vantorel::ObjectRef user{};
    HostPosition userAt{};
    host::GetUserAircraft(&user);
    host::GetAircraftPosition(&user, &userAt);
    vantorel::RunwayQueryResult result{};
    std::int32_t count = 0;
    if (host::QueryRunways(&userAt, &result, &count) != 0) keptRunways = result.first;
  }
}

void VANTOREL_CDECL HandleTimeSlice() {
  if (chosenFault == Fault::kCrashWithAGliderAloft) {
    if (++frame < FaultFrame()) {
      MoveAloft();
    } else {
      *static_cast<volatile std::int32_t*>(nullptr) = 1;
    }
    return;
  }
  if (++frame == FaultFrame()) CommitFault();
  if (chosenFault == Fault::kRunwayListKept) KeepTheRunwayList();
  if (chosenFault == Fault::kGrowsEveryFrame) {
    void* block = std::malloc(256);
    if (block != nullptr) std::memset(block, frame & 0xFF, 256);
    kept = block;
  }
}

std::int32_t VANTOREL_CDECL HandleKeyEvent(std::int32_t, std::int32_t) {
  return chosenFault == Fault::kKeyEventAnswersTwo ? 2 : 0;
}

// The same, declared stdcall: it returns with `ret $8`, popping its two
// arguments, which the host's cdecl call pops again.
std::int32_t __attribute__((stdcall)) StdcallKeyEvent(std::int32_t, std::int32_t) { return 0; }

}  // namespace

// Counts the frame, as HandleTimeSlice does; true from the fault frame on.
extern "C" int VANTOREL_CDECL faulty_state_frame() { return ++frame >= FaultFrame(); }

namespace {

#define FAULTY_TEXT(x) FAULTY_TEXT_(x)
#define FAULTY_TEXT_(x) #x
#define FAULTY_SYMBOL(name) FAULTY_TEXT(__USER_LABEL_PREFIX__) #name

// A time-slice handler written in assembly: it counts the frame and, from
// the fault frame on, runs `instructions` as its last act, returning with
// what they changed. (The stack stays 16-byte aligned for the call.)
// clang-format off
#define FAULTY_FROM_THE_FAULT_FRAME                  \
  "subl $12, %esp\n\t"                               \
  "call " FAULTY_SYMBOL(faulty_state_frame) "\n\t"   \
  "addl $12, %esp\n\t"                               \
  "testl %eax, %eax\n\t"                             \
  "jz 1f\n\t"
// clang-format on
#define FAULTY_STATE_HANDLER(Name, instructions)               \
  VANTOREL_NAKED void VANTOREL_CDECL Name() {                  \
    asm(FAULTY_FROM_THE_FAULT_FRAME instructions "\n1:\tret"); \
  }

FAULTY_STATE_HANDLER(ChangeEbx, "notl %ebx")
FAULTY_STATE_HANDLER(ChangeEsi, "notl %esi")
FAULTY_STATE_HANDLER(ChangeEdi, "notl %edi")
FAULTY_STATE_HANDLER(ChangeEbp, "notl %ebp")
FAULTY_STATE_HANDLER(SetDirectionFlag, "std")
// The x87 control word's rounding field (bits 10, 11) to 3, toward zero.
FAULTY_STATE_HANDLER(RoundTowardZero,
                     "subl $4, %esp\n\tfnstcw (%esp)\n\torw $0x0C00, (%esp)\n\t"
                     "fldcw (%esp)\n\taddl $4, %esp")
// Its precision field (bits 8, 9) to 0, 24 bits.
FAULTY_STATE_HANDLER(RoundTo24Bits,
                     "subl $4, %esp\n\tfnstcw (%esp)\n\tandw $0xFCFF, (%esp)\n\t"
                     "fldcw (%esp)\n\taddl $4, %esp")
FAULTY_STATE_HANDLER(LeaveX87Value, "fldz")
// MXCSR's flush-to-zero bit (15).
FAULTY_STATE_HANDLER(FlushToZero,
                     "subl $4, %esp\n\tstmxcsr (%esp)\n\torl $0x8000, (%esp)\n\t"
                     "ldmxcsr (%esp)\n\taddl $4, %esp")

struct MachineStateFault {
  Fault fault;
  vantorel::HandleTimeSliceFn handler;
};
constexpr MachineStateFault kMachineStateFaults[] = {
    {Fault::kEbxChanged, &ChangeEbx},
    {Fault::kEsiChanged, &ChangeEsi},
    {Fault::kEdiChanged, &ChangeEdi},
    {Fault::kEbpChanged, &ChangeEbp},
    {Fault::kDirectionFlagSet, &SetDirectionFlag},
    {Fault::kX87RoundingChanged, &RoundTowardZero},
    {Fault::kX87PrecisionChanged, &RoundTo24Bits},
    {Fault::kX87ValueLeft, &LeaveX87Value},
    {Fault::kFlushToZeroSet, &FlushToZero},
};

// The other handlers do nothing, but are in place.
std::int32_t VANTOREL_CDECL RegisterKeyCommands() { return 0; }
void VANTOREL_CDECL ResetFleet() {}
void VANTOREL_CDECL ForwardObjectWord(void*) {}
void VANTOREL_CDECL CreateWindowObject(vantorel::Tag, vantorel::Tag, void** out) {
  if (chosenFault == Fault::kOutPastTheEnd) Opaque(out)[1] = nullptr;
}
void VANTOREL_CDECL HandleUiEvent(std::uint32_t, vantorel::Tag, vantorel::Tag, vantorel::Tag,
                                  vantorel::Tag) {}
std::int32_t VANTOREL_CDECL SetUpMenus() { return 0; }

Fault FaultFor(std::uint32_t hostValue) {
  if (hostValue < static_cast<std::uint32_t>(Fault::kFaultCount))
    return static_cast<Fault>(hostValue);
  const char* chosen = std::getenv(faulty::kFaultVariable);
  if (chosen == nullptr) return Fault::kNone;
  unsigned long number = std::strtoul(chosen, nullptr, 10);
  return number < static_cast<unsigned long>(Fault::kFaultCount) ? static_cast<Fault>(number)
                                                                 : Fault::kNone;
}

}  // namespace

FAULTY_EXPORT std::int32_t VANTOREL_CDECL DLLGetSDKVersion() { return 200; }

FAULTY_EXPORT std::int32_t VANTOREL_CDECL DLLInitPrivate(const vantorel::HostCallTable* table,
                                                         std::int32_t reference) {
  // DLLInit has not said the fault yet: the environment does.
  const char* chosen = std::getenv(faulty::kFaultVariable);
  unsigned long fault = chosen != nullptr ? std::strtoul(chosen, nullptr, 10) : 0;
  keptTable = const_cast<vantorel::HostCallTable*>(table);
  if (fault == static_cast<unsigned long>(Fault::kSlotTablePatched)) {
    keptTable->slot[119] = table->slot[121];
  }
  vantorel::TakeHostTable(table, reference);
  return reference;
}

FAULTY_EXPORT std::int32_t VANTOREL_CDECL DLLInit(vantorel::PluginCallbacks* callbacks,
                                                  vantorel::PluginInfo* info,
                                                  std::uint32_t hostValue) {
  chosenFault = FaultFor(hostValue);
  keptInfo = info;
  if (chosenFault == Fault::kNoisyInfo) {
    // An escape sequence, a bell, a lone lead byte and a broken sequence
    // round a well-formed "é".
    const char name[] = "\xa5\xad\"\xab\x1b[2J\x07Noisy \xc3\xa9 \xff\xe2\x82 plug-in";
    std::memcpy(info->name, name, sizeof name);
    std::memset(info->version, 0xfe, sizeof info->version);
  }
  if (chosenFault == Fault::kWorkingFolderChanged) {
#if defined(_WIN32)
    _chdir("..");
#else
    if (chdir("..") != 0) std::abort();
#endif
  }
  if (chosenFault == Fault::kHandlerLeftAfterUnload) {
#if defined(_WIN32)
    std::signal(SIGTERM, &FaultySignalHandler);
#else
    struct sigaction action {};
    action.sa_handler = &FaultySignalHandler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
#endif
  }
  if (chosenFault == Fault::kDescriptorPerLoad) {
#if defined(_WIN32)
    CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                nullptr);
#else
    if (open("/dev/null", O_RDONLY | O_CLOEXEC) < 0) std::abort();
#endif
  }
  if (chosenFault == Fault::kThreadLeftRunning) StartParkedThread();
  if (chosenFault == Fault::kSlot5BeforeCallbacks) {
    host::RegisterWindowKind(hostValue, vantorel::kViewKindTag, vantorel::MakeTag("gldw"));
  }
  callbacks->registerKeyCommands = &RegisterKeyCommands;
  callbacks->resetFleet = &ResetFleet;
  callbacks->forwardObjectWord = &ForwardObjectWord;
  callbacks->createWindowObject = &CreateWindowObject;
  callbacks->handleTimeSlice = &HandleTimeSlice;
  for (const MachineStateFault& f : kMachineStateFaults) {
    if (f.fault == chosenFault) callbacks->handleTimeSlice = f.handler;
  }
  callbacks->handleUiEvent = &HandleUiEvent;
  callbacks->handleKeyEvent = &HandleKeyEvent;
  if (chosenFault == Fault::kStdcallKeyHandler) {
    callbacks->handleKeyEvent = reinterpret_cast<vantorel::HandleKeyEventFn>(
        reinterpret_cast<void (*)()>(&StdcallKeyEvent));
  }
  if (chosenFault != Fault::kUnsetCallback) callbacks->setUpMenus = &SetUpMenus;
  return 1;
}

FAULTY_EXPORT void VANTOREL_CDECL DLLKill() {}

FAULTY_EXPORT std::int32_t VANTOREL_CDECL DLLGetReferenceNumber() { return PluginReferenceNumber; }
