// The plug-in kit: what every plug-in needs to call the host, written once.
// The plug-in's copy of the host's call table (HostApi), the reference number
// the host hands over, the object handle, and one typed caller per host slot,
// generated from the slot list (abi/slots.h). A call site reads
// `host::SetObjectPosition(handle, &position)`; the cast from a table entry
// to its function type lives in SlotCaller alone.
//
// Header only, and so usable by a plug-in of one source file. The one file
// of a plug-in that holds its exports defines VANTOREL_KIT_DEFINITIONS before
// it includes this header, and HostApi and PluginReferenceNumber are defined
// there; every other file sees their declarations.
#pragma once

#include <cstdint>

#include "abi/records.h"
#include "abi/slots.h"

// Hidden: the plug-in's own names, reached directly, never through the
// dynamic linker's tables.
#pragma GCC visibility push(hidden)

#if defined(VANTOREL_KIT_DEFINITIONS)
#define VANTOREL_KIT_EXTERN
#else
#define VANTOREL_KIT_EXTERN extern
#endif

namespace vantorel {

// The plug-in's own copy of the host call table. DLLInitPrivate copies the
// host's table once (TakeHostTable), so later changes to the host's table do
// not reach the plug-in. Every entry is null (zero) until then.
VANTOREL_KIT_EXTERN HostCallTable HostApi;

// The number the host hands to DLLInitPrivate; NewObject and CreateModelObject
// take it back, and DLLGetReferenceNumber answers it. 0 until then.
VANTOREL_KIT_EXTERN std::int32_t PluginReferenceNumber;

// DLLInitPrivate's work: keeps a copy of the host's table and the reference
// number. REQUIRES: table points at the host's whole call table.
inline void TakeHostTable(const HostCallTable* table, std::int32_t reference) {
  HostApi = *table;
  PluginReferenceNumber = reference;
}

// The handle of a host object from CreateModelObject: what the state calls
// (119, 121, 129, 147, 177) take.
inline void* HandleOf(void* object) {
  return static_cast<std::uint8_t*>(object) + kObjectHandleOffset;
}

// The caller of one slot: `In(table)` is the slot's entry of a table as a
// function of its type, `Call` calls it through HostApi.
template <int Slot, typename Signature>
struct SlotCaller;

template <int Slot, typename Result, typename... Args>
struct SlotCaller<Slot, Result(Args...)> {
  static_assert(Slot >= 0 && Slot < int(kHostSlotCount));
  using Function = Result(VANTOREL_CDECL*)(Args...);
  static Function In(const HostCallTable& table) {
    return reinterpret_cast<Function>(table.slot[Slot]);
  }
  static Result Call(Args... args) { return In(HostApi)(args...); }
};

// Each slot's caller type by name: `callers::SetObjectPosition::In(table)`.
namespace callers {
#define VANTOREL_DECLARE_CALLER_TYPE(slot, Name, Result, ...) \
  using Name = SlotCaller<slot, Result(__VA_ARGS__)>;
VANTOREL_HOST_SLOTS(VANTOREL_DECLARE_CALLER_TYPE)
#undef VANTOREL_DECLARE_CALLER_TYPE
}  // namespace callers

// The typed callers through HostApi: `host::SetObjectPosition(handle, &position)`.
namespace host {
#define VANTOREL_DECLARE_CALLER(slot, Name, ...) inline constexpr auto Name = &callers::Name::Call;
VANTOREL_HOST_SLOTS(VANTOREL_DECLARE_CALLER)
#undef VANTOREL_DECLARE_CALLER
}  // namespace host

}  // namespace vantorel
#undef VANTOREL_KIT_EXTERN
#pragma GCC visibility pop
