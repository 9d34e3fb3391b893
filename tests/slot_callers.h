// Host slots called straight through the stand-in host's table, as a
// misbehaving plug-in would call them, for tests of the host's checks.
#pragma once

#include <cstdint>
#include <cstring>

#include "host/core/stand_in_host.h"

namespace standin::testing {

namespace slot {
#define VANTOREL_TEST_CALLER(number, Name, Result, ...)                    \
  template <typename... Args>                                              \
  Result Name(StandInHost& host, Args... args) {                           \
    using Function = Result(VANTOREL_CDECL*)(__VA_ARGS__);                 \
    return reinterpret_cast<Function>(host.table().slot[number])(args...); \
  }
VANTOREL_HOST_SLOTS(VANTOREL_TEST_CALLER)
#undef VANTOREL_TEST_CALLER
}  // namespace slot

inline void* HandleOf(void* object) { return static_cast<std::uint8_t*>(object) + 8; }

// A glider object made the way the plug-in makes one, put into the world.
inline void* NewGlider(StandInHost& host) {
  void* object = slot::CreateModelObject(host, "buddy_gglider1.boy", StandInHost::kReferenceNumber);
  slot::AddObjectToWorld(host, HandleOf(object));
  return object;
}

// Hands an object back the way the plug-in does: first word zeroed, ReleaseObject.
inline void TakeBack(StandInHost& host, void* object) {
  std::memset(object, 0, 4);
  slot::ReleaseObject(host, object);
}

}  // namespace standin::testing
