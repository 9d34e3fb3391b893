#include "bench/null_world.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "abi/slots.h"

namespace nullworld {

State state;

namespace {

struct PoolObject {
  std::uint32_t words[4];  // the plug-in writes the first; the handle is the third
};
PoolObject objectPool[kObjectPoolSize];
std::size_t nextObject = 0;

void* NextObject() {
  PoolObject* object = &objectPool[nextObject];
  nextObject = (nextObject + 1) % kObjectPoolSize;
  return object;
}

// One runway near the user aircraft. Its first end lies 94.5 degrees off the
// reference direction, so the line-up takes the first end.
vantorel::RunwayEntry MakeRunway() {
  vantorel::RunwayEntry runway{};
  runway.firstHeadingDegrees = 5.5f;
  runway.firstPosition = {1100.0, 2100.0, 140.0};
  runway.secondHeadingDegrees = 185.5f;
  runway.secondPosition = {1900.0, 2900.0, 140.0};
  runway.next = nullptr;
  return runway;
}
vantorel::RunwayEntry runway = MakeRunway();

std::array<TracedCall, 1 << 20> traceBuffer;
std::size_t traceLength = 0;

// FNV-1a over the values a slot is handed. Addresses (object handles, output
// records) differ from one run to the next and are left out.
struct Digest {
  std::uint32_t value = 2166136261u;
  void Bytes(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) value = (value ^ bytes[i]) * 16777619u;
  }
};
template <typename T>
void Feed(Digest&, T) {}
void Feed(Digest& digest, std::int32_t v) { digest.Bytes(&v, sizeof v); }
void Feed(Digest& digest, std::uint32_t v) { digest.Bytes(&v, sizeof v); }
void Feed(Digest& digest, vantorel::Tag v) { digest.Bytes(&v, sizeof v); }
void Feed(Digest& digest, float v) { digest.Bytes(&v, sizeof v); }
void Feed(Digest& digest, const char* text) {
  if (text != nullptr) digest.Bytes(text, std::strlen(text) + 1);
}
void Feed(Digest& digest, const float* v) {
  if (v != nullptr) digest.Bytes(v, sizeof *v);
}
void Feed(Digest& digest, const vantorel::HostPosition* v) {
  if (v != nullptr) digest.Bytes(v, sizeof *v);
}
void Feed(Digest& digest, const vantorel::HostOrientation* v) {
  if (v != nullptr) digest.Bytes(v, sizeof *v);
}

template <typename... Args>
void Note(int slot, Args... args) {
  Digest digest;
  (Feed(digest, args), ...);
  if (traceLength < traceBuffer.size()) traceBuffer[traceLength++] = {slot, digest.value};
}

// What the host writes through an output argument, by the argument's type.
// Inputs are left alone.
template <typename T>
void Fill(T) {}
void Fill(vantorel::ObjectRef* ref) { *ref = vantorel::ObjectRef{{0x05E4, 1, 0}}; }
void Fill(vantorel::HostPosition* position) { *position = kUserPosition; }
void Fill(vantorel::HostOrientation* orientation) { *orientation = kUserOrientation; }
void Fill(float* scale) { *scale = kTowDistanceScale; }
void Fill(vantorel::DirectionRecord* direction) {
  direction->referenceDirection = kReferenceDirection;
}

// The slots whose answer depends on more than the types of their arguments.
// Each signature must match the slot list, or the table does not compile.
template <int Slot>
struct NullWorldAnswer {
  static constexpr bool kDefined = false;
};
template <>
struct NullWorldAnswer<vantorel::slots::kQueryRunways> {  // the runway query: always the one runway
  static constexpr bool kDefined = true;
  static std::int32_t Call(const vantorel::HostPosition*, vantorel::RunwayQueryResult* result,
                           std::int32_t*) {
    result->first = &runway;
    return 1;
  }
};
template <>
struct NullWorldAnswer<vantorel::slots::kGroundElevation> {  // flat ground
  static constexpr bool kDefined = true;
  static double Call(const vantorel::HostPosition*) { return state.groundElevation; }
};
template <>
struct NullWorldAnswer<vantorel::slots::kConvertLineupHeading> {  // the line-up heading conversion:
                                                                  // the angle unchanged
  static constexpr bool kDefined = true;
  static double Call(float heading) { return heading; }
};
template <>
struct NullWorldAnswer<vantorel::slots::kConvertTowHeading> {  // the tow heading conversion: the
                                                               // angle unchanged
  static constexpr bool kDefined = true;
  static double Call(float heading) { return heading; }
};
template <>
struct NullWorldAnswer<vantorel::slots::kGetKeyBinding> {  // the default bindings of the two key
                                                           // commands
  static constexpr bool kDefined = true;
  static std::int32_t Call(vantorel::Tag command, std::int32_t* first, std::int32_t* second) {
    const std::int32_t* binding =
        command == vantorel::MakeTag("atch") ? kAttachBinding : kDetachBinding;
    *first = binding[0];
    *second = binding[1];
    return 1;
  }
};
template <>
struct NullWorldAnswer<vantorel::slots::kOpenWindow> {  // opening the options window
  static constexpr bool kDefined = true;
  static void Call(vantorel::Tag, const char*, void*) { state.windowExists = 1; }
};
template <>
struct NullWorldAnswer<vantorel::slots::kWindowExists> {
  static constexpr bool kDefined = true;
  static std::int32_t Call(vantorel::Tag) { return state.windowExists; }
};
template <>
struct NullWorldAnswer<vantorel::slots::kGetPopupText> {  // the chosen pop-up item
  static constexpr bool kDefined = true;
  static void Call(vantorel::Tag, vantorel::Tag, char* buffer) {
    std::strcpy(buffer, state.popupText);
  }
};

// The table entry of one slot. Named NullSlot so that an instruction count
// can tell the host's share (these functions and what they call) from the
// plug-in's.
template <int Slot, bool kTraced, typename Signature>
struct NullSlot;

template <int Slot, bool kTraced, typename Result, typename... Args>
struct NullSlot<Slot, kTraced, Result(Args...)> {
  static Result VANTOREL_CDECL Call(Args... args) {
    if constexpr (kTraced) Note(Slot, args...);
    if constexpr (NullWorldAnswer<Slot>::kDefined) {
      return NullWorldAnswer<Slot>::Call(args...);
    } else {
      (Fill(args), ...);
      if constexpr (std::is_same_v<Result, void*>) {
        return NextObject();
      } else if constexpr (!std::is_void_v<Result>) {
        return Result{};
      }
    }
  }
};

// A slot that is not in the list: the plug-in called the host outside its
// contract.
template <int Slot>
void VANTOREL_CDECL Trap() {
  std::fprintf(stderr, "null world: the plug-in called host slot %d, which it does not use\n",
               Slot);
  std::abort();
}

template <std::size_t... Slots>
void InstallTraps(vantorel::HostCallTable& table, std::index_sequence<Slots...>) {
  ((table.slot[Slots] = reinterpret_cast<vantorel::HostSlot>(&Trap<int(Slots)>)), ...);
}

template <bool kTraced>
vantorel::HostCallTable MakeTable() {
  vantorel::HostCallTable table{};
  InstallTraps(table, std::make_index_sequence<vantorel::kHostSlotCount>());
#define VANTOREL_NULL_SLOT(number, Name, Result, ...) \
  table.slot[number] =                                \
      reinterpret_cast<vantorel::HostSlot>(&NullSlot<number, kTraced, Result(__VA_ARGS__)>::Call);
  VANTOREL_HOST_SLOTS(VANTOREL_NULL_SLOT)
#undef VANTOREL_NULL_SLOT
  return table;
}

}  // namespace

const vantorel::HostCallTable& Table() {
  static const vantorel::HostCallTable table = MakeTable<false>();
  return table;
}

const vantorel::HostCallTable& TracingTable() {
  static const vantorel::HostCallTable table = MakeTable<true>();
  return table;
}

bool TraceOverflowed() { return traceLength == traceBuffer.size(); }

std::span<const TracedCall> Trace() { return {traceBuffer.data(), traceLength}; }

void ClearTrace() { traceLength = 0; }

}  // namespace nullworld
