// Host slots called straight through the stand-in host's table, as a
// misbehaving plug-in would call them, for tests of the host's checks: the
// plug-in kit's callers, through the host's table instead of HostApi.
#pragma once

#include <cstring>

#include "host/core/stand_in_host.h"
#include "kit/host_calls.h"

namespace standin::testing {

namespace slot {
#define VANTOREL_TEST_CALLER(number, Name, ...)                \
  template <typename... Args>                                  \
  auto Name(StandInHost& host, Args... args) {                 \
    return vantorel::callers::Name::In(host.table())(args...); \
  }
VANTOREL_HOST_SLOTS(VANTOREL_TEST_CALLER)
#undef VANTOREL_TEST_CALLER
}  // namespace slot

using vantorel::HandleOf;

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
