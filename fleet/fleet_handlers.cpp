#include "fleet/fleet_inputs.h"
#include "plugin/handlers.h"

namespace vantorel {

std::uint16_t RequestedGliderCount;
std::uint8_t AttachRequest;

// TODO(fleet): apply the requested count and run the tow cycle.
void VANTOREL_CDECL HandleTimeSlice() {}

// TODO(fleet): apply a count of 0.
void VANTOREL_CDECL ResetFleet() {}

}  // namespace vantorel
