// The plug-in's typed callers, one per host slot that it uses. A call site
// reads `host::SetObjectPosition(handle, &position)`; the cast from a table
// entry to its function type lives in SlotCaller alone.
#pragma once

#include "abi/slots.h"

// Hidden: the plug-in's own names, reached directly, never through the
// dynamic linker's tables.
#pragma GCC visibility push(hidden)

namespace vantorel {

// The plug-in's own copy of the host call table. DLLInitPrivate copies the
// host's table once, so later changes to the host's table do not reach the
// plug-in. Every entry is null until then.
extern HostCallTable HostApi;

// The number the host hands to DLLInitPrivate; NewObject and CreateModelObject take it back.
extern std::int32_t PluginReferenceNumber;

template <int Slot, typename Signature>
struct SlotCaller;

template <int Slot, typename Result, typename... Args>
struct SlotCaller<Slot, Result(Args...)> {
  static_assert(Slot >= 0 && Slot < int(kHostSlotCount));
  using Function = Result(VANTOREL_CDECL*)(Args...);
  static Result Call(Args... args) {
    return reinterpret_cast<Function>(HostApi.slot[Slot])(args...);
  }
};

namespace host {
#define VANTOREL_DECLARE_CALLER(slot, Name, Result, ...) \
  inline constexpr auto Name = &SlotCaller<slot, Result(__VA_ARGS__)>::Call;
VANTOREL_HOST_SLOTS(VANTOREL_DECLARE_CALLER)
#undef VANTOREL_DECLARE_CALLER
}  // namespace host

}  // namespace vantorel
#pragma GCC visibility pop
