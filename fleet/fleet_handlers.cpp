#include "fleet/fleet_handlers.h"
#include "fleet/fleet_inputs.h"
#include "fleet/fleet_manager.h"

namespace vantorel {

std::uint16_t RequestedGliderCount;
std::uint8_t AttachRequest;

namespace {

// A frame in which the requested count differs from the one applied: rare,
// and out of the frame's own code, so that the usual frame runs its tests
// and hands on to its state's work without a stack frame of its own.
[[gnu::noinline]] void FrameWithNewCount() {
  Fleet.ApplyCount(RequestedGliderCount);
  Fleet.Update(AttachRequest);
}

}  // namespace

void VANTOREL_CDECL HandleTimeSlice() {
  if (!FleetManager::IsApplied(RequestedGliderCount)) return FrameWithNewCount();
  Fleet.Update(AttachRequest);
}

void VANTOREL_CDECL ResetFleet() { Fleet.ApplyCount(0); }

}  // namespace vantorel
