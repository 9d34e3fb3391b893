// A mutant of the real plug-in: a file with the five exports that loads the
// real plug-in file ($VANTOREL_MUTANT_TARGET) and hands it a call table in
// which one host slot is answered a little differently from the host, or
// stands between the host and one of its handlers, so that the plug-in as
// the host sees it departs from one behaviour in one small way
// ($VANTOREL_MUTANT):
//
//   float-as-double   ConvertLineupHeading's float radians passed on to the host as a double
//   bindings-cached   GetKeyBinding asked once per command; later presses get that answer
//   at-least-ten      GroundElevation's ground one step lower, so that a glider exactly
//                     10 above the ground is released: "at least 10", not "more than 10"
//   frame-allocates   HandleTimeSlice takes a scratch buffer with new[] and gives it
//                     back with delete[] in every frame, around the real handler
//
// Without a mutation it passes every call through. The validator's
// behaviour checks must catch each mutation.
#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "abi/callbacks.h"
#include "abi/exports.h"
#include "abi/records.h"
#include "abi/slots.h"

#define MUTANT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using vantorel::HostCallTable;
using vantorel::Tag;

struct Real {
  void* module = nullptr;
#define MUTANT_REAL_EXPORT(Name, member, Signature) vantorel::Name##Fn member = nullptr;
  VANTOREL_PLUGIN_EXPORTS(MUTANT_REAL_EXPORT)
#undef MUTANT_REAL_EXPORT

  Real() {
    const char* path = std::getenv("VANTOREL_MUTANT_TARGET");
    module = dlopen(path != nullptr ? path : VANTOREL_MUTANT_TARGET, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return;
#define MUTANT_FIND_EXPORT(Name, member, Signature) \
  member = reinterpret_cast<vantorel::Name##Fn>(dlsym(module, #Name));
    VANTOREL_PLUGIN_EXPORTS(MUTANT_FIND_EXPORT)
#undef MUTANT_FIND_EXPORT
  }
  ~Real() {
    if (module != nullptr) dlclose(module);
  }
};

Real real;
vantorel::HandleTimeSliceFn realTimeSlice = nullptr;
HostCallTable host{};     // the host's table, as handed to DLLInitPrivate
HostCallTable mutated{};  // what the real plug-in gets
std::map<Tag, std::pair<std::int32_t, std::int32_t>> cachedBindings;
std::map<Tag, std::int32_t> cachedResults;

template <typename Function>
Function HostSlot(int slot) {
  return reinterpret_cast<Function>(host.slot[slot]);
}

double VANTOREL_CDECL FloatAsDouble(float radians) {
  // The mistake: a double where the host takes a float.
  return HostSlot<double(VANTOREL_CDECL*)(double)>(vantorel::slots::kConvertLineupHeading)(radians);
}

std::int32_t VANTOREL_CDECL CachedBinding(Tag command, std::int32_t* first, std::int32_t* second) {
  auto cached = cachedBindings.find(command);
  if (cached == cachedBindings.end()) {
    std::int32_t result =
        HostSlot<std::int32_t(VANTOREL_CDECL*)(Tag, std::int32_t*, std::int32_t*)>(
            vantorel::slots::kGetKeyBinding)(command, first, second);
    cachedBindings[command] = {*first, *second};
    cachedResults[command] = result;
    return result;
  }
  *first = cached->second.first;
  *second = cached->second.second;
  return cachedResults[command];
}

double VANTOREL_CDECL GroundOneStepLower(const vantorel::HostPosition* position) {
  double ground = HostSlot<double(VANTOREL_CDECL*)(const vantorel::HostPosition*)>(
      vantorel::slots::kGroundElevation)(position);
  return std::nextafter(ground, -INFINITY);
}

void VANTOREL_CDECL AllocatingTimeSlice() {
  // The mistake: a buffer from the heap in every frame, where the plug-in
  // allocates nothing.
  char* volatile scratch = new char[32];
  realTimeSlice();
  delete[] scratch;
}

std::string Mutation() {
  const char* chosen = std::getenv("VANTOREL_MUTANT");
  return chosen != nullptr ? chosen : "";
}

}  // namespace

MUTANT_EXPORT std::int32_t VANTOREL_CDECL DLLGetSDKVersion() { return real.getSdkVersion(); }

MUTANT_EXPORT std::int32_t VANTOREL_CDECL DLLInitPrivate(const HostCallTable* table,
                                                         std::int32_t reference) {
  host = *table;
  mutated = *table;
  cachedBindings.clear();
  std::string mutation = Mutation();
  if (mutation == "float-as-double") {
    mutated.slot[vantorel::slots::kConvertLineupHeading] =
        reinterpret_cast<vantorel::HostSlot>(&FloatAsDouble);
  } else if (mutation == "bindings-cached") {
    mutated.slot[vantorel::slots::kGetKeyBinding] =
        reinterpret_cast<vantorel::HostSlot>(&CachedBinding);
  } else if (mutation == "at-least-ten") {
    mutated.slot[vantorel::slots::kGroundElevation] =
        reinterpret_cast<vantorel::HostSlot>(&GroundOneStepLower);
  }
  return real.initPrivate(&mutated, reference);
}

MUTANT_EXPORT std::int32_t VANTOREL_CDECL DLLInit(vantorel::PluginCallbacks* callbacks,
                                                  vantorel::PluginInfo* info,
                                                  std::uint32_t hostValue) {
  std::int32_t result = real.init(callbacks, info, hostValue);
  if (Mutation() == "frame-allocates") {
    realTimeSlice = callbacks->handleTimeSlice;
    callbacks->handleTimeSlice = &AllocatingTimeSlice;
  }
  return result;
}

MUTANT_EXPORT void VANTOREL_CDECL DLLKill() { real.kill(); }

MUTANT_EXPORT std::int32_t VANTOREL_CDECL DLLGetReferenceNumber() {
  return real.getReferenceNumber();
}
