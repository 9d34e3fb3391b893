// The last class of the chain, and the one object of it: applies the glider
// count the user asked for and runs the per-frame tow cycle.
#pragma once

#include <cstdint>

#include "fleet/glider_fleet.h"

namespace vantorel {

// The tow cycle is told by towFree and the frame's attach request:
//   Free     (towFree 1, no request)  nothing happens;
//   Seeking  (towFree 1, request)     the lowest-index glider with a host
//                                     object that was never hooked is hooked;
//   Towing   (towFree 0, request)     the hooked glider follows the tow plane;
//   Holding  (towFree 0, no request)  the hooked glider is released once it is
//                                     more than 10 above the ground.
// Threading: the host's thread only, from the time-slice and reset handlers.
class FleetManager : public GliderFleet {
 public:
  FleetManager();
  ~FleetManager() override;

  // Rebuilds the fleet for `count` gliders, lined up at a runway end near the
  // user aircraft, when it differs from the count applied last; otherwise
  // does nothing. A rebuild puts the tow cycle back to free.
  void ApplyCount(std::uint16_t count);
  // One frame of the tow cycle; any nonzero `attachRequest` asks for a tow.
  void Update(std::uint8_t attachRequest);

  std::uint8_t towFree;     // 1 while no glider is hooked
  std::int32_t towedIndex;  // index of the glider hooked last; -1 for none

 private:
  void Rebuild();
  void PlaceAll();
};

// The plug-in's one FleetManager, constructed when the library is loaded.
extern FleetManager Fleet;

}  // namespace vantorel
