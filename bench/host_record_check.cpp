// Whether the stand-in host allocates to record a slot call: the host slots of
// a towing frame called through the host's table as the plug-in calls them,
// with the flight's watchers on (the contract monitor, Vantorel's rules, the
// progress record a crash report reads) and the record cleared after each
// frame as a flight clears it. After a few frames to warm up, every C++
// allocation of the process is counted (operator new is replaced here) over
// many frames, and also with each call's trace line written into one buffer;
// both must be 0. Prints "check host_record allocations=N trace_allocations=M"
// and fails otherwise.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "host/calls/progress.h"
#include "host/core/stand_in_host.h"
#include "runner/flight/vantorel_rules.h"

namespace {

bool counting = false;
long allocations = 0;

}  // namespace

void* operator new(std::size_t bytes) {
  if (counting) ++allocations;
  if (void* block = std::malloc(bytes == 0 ? 1 : bytes)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t bytes) { return operator new(bytes); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace {

using standin::StandInHost;
using vantorel::HostCallTable;
namespace slots = vantorel::slots;

template <int Slot, typename Result, typename... Params, typename... Args>
Result Call(StandInHost& host, Args... args) {
  using Function = Result(VANTOREL_CDECL*)(Params...);
  return reinterpret_cast<Function>(host.table().slot[Slot])(args...);
}

// The slot calls of a towing frame, in the plug-in's order.
void TowingFrame(StandInHost& host, void* handle, int frame) {
  vantorel::ObjectRef ref{};
  vantorel::HostPosition position{};
  vantorel::HostOrientation orientation{};
  Call<slots::kGetUserAircraft, void, vantorel::ObjectRef*>(host, &ref);
  Call<slots::kGetAircraftOrientation, void, const vantorel::ObjectRef*,
       vantorel::HostOrientation*>(host, &ref, &orientation);
  Call<slots::kGetAircraftPosition, void, const vantorel::ObjectRef*, vantorel::HostPosition*>(
      host, &ref, &position);
  Call<slots::kConvertTowHeading, double, float>(host, float(orientation.heading));
  Call<slots::kSetObjectName, void, void*, const char*, const char*>(host, handle, "GLD1", "GLD1");
  vantorel::HostPosition glider{position.x - 50, position.y + 0.1 * frame, position.altitude};
  Call<slots::kSetObjectPosition, void, void*, const vantorel::HostPosition*>(host, handle,
                                                                              &glider);
  vantorel::HostOrientation heading{0, orientation.heading + 1e-3 * frame, 0};
  Call<slots::kSetObjectOrientation, void, void*, const vantorel::HostOrientation*>(host, handle,
                                                                                    &heading);
  float speed = 30.5f;
  Call<slots::kSetObjectSpeed, void, void*, const float*>(host, handle, &speed);
}

}  // namespace

int main() {
  standin::progress::Record record;
  standin::progress::UseRecord(&record);
  StandInHost host;
  host.Boot(VANTOREL_PLUGIN_FILE);
  runner::VantorelRules rules(host);
  void* object = Call<slots::kCreateModelObject, void*, const char*, std::int32_t>(
      host, "buddy_gglider1.boy", StandInHost::kReferenceNumber);
  void* handle = static_cast<std::uint8_t*>(object) + vantorel::kObjectHandleOffset;
  Call<slots::kAddObjectToWorld, void, void*>(host, handle);
  host.ClearEvents();

  std::string lines;
  lines.reserve(64 * 1024);
  long counted[2] = {};
  for (int pass = 0; pass < 2; ++pass) {
    const bool trace = pass == 1;
    for (int frame = 0; frame < 600; ++frame) {
      counting = frame >= 100;
      if (counting) allocations = 0;
      TowingFrame(host, handle, frame);
      if (trace) {
        lines.clear();
        for (const standin::HostEvent& event : host.events()) {
          event.AppendTraceLine(lines, frame);
          lines += '\n';
        }
      }
      host.ClearEvents();
      counting = false;
      counted[pass] += allocations;
      allocations = 0;
    }
  }
  bool clean = host.violations().empty();
  for (const standin::Violation& violation : host.violations()) {
    std::fprintf(stderr, "violation: %s\n", violation.Sentence().c_str());
  }
  host.Unload();
  std::printf("check host_record allocations=%ld trace_allocations=%ld\n", counted[0], counted[1]);
  return clean && counted[0] == 0 && counted[1] == 0 ? 0 : 1;
}
