#include "fleet/fleet_inputs.h"
#include "fleet/fleet_manager.h"
#include "plugin/handlers.h"

namespace vantorel {

std::uint16_t RequestedGliderCount;
std::uint8_t AttachRequest;

void VANTOREL_CDECL HandleTimeSlice() {
  Fleet.ApplyCount(RequestedGliderCount);
  Fleet.Update(AttachRequest);
}

void VANTOREL_CDECL ResetFleet() { Fleet.ApplyCount(0); }

}  // namespace vantorel
