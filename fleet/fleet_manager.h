// The last class of the chain, and the one object of it: applies the glider
// count the user asked for and runs the per-frame tow cycle.
#pragma once

#include <cstdint>

#include "fleet/glider_fleet.h"

// Hidden: the plug-in's own names, reached directly, never through the
// dynamic linker's tables.
#pragma GCC visibility push(hidden)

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
  void ApplyCount(std::uint16_t count) {
    if (!IsApplied(count)) ApplyNewCount(count);
  }
  // Whether `count` is the count applied last: ApplyCount has nothing to do.
  static bool IsApplied(std::uint16_t count) { return count == appliedCount; }
  // One frame of the tow cycle; any nonzero `attachRequest` asks for a tow.
  // The state is decided once, here: the same host calls, in the same order,
  // as walking every glider through every test. Only a hook or a release
  // changes it within a frame, and neither leaves anything to do for the
  // gliders after the one it concerns.
  void Update(std::uint8_t attachRequest) {
    if (towFree != 0) {
      if (attachRequest == 0) {
        if (gliderCount != 0) PushChanged();
      } else {
        Seek();
      }
    } else if (attachRequest != 0) {
      Tow();
    } else {
      Hold();
    }
  }

  std::uint8_t towFree;     // 1 while no glider is hooked
  std::int32_t towedIndex;  // index of the glider hooked last; -1 for none

 private:
  // ApplyCount's work when the count changed, out of the frame's code.
  [[gnu::noinline]] void ApplyNewCount(std::uint16_t count);
  void Rebuild();
  void PlaceAll();

  // The four states of the tow cycle, each out of line, so that the frame's
  // tests end in a jump to the one due and a frame with nothing to do needs
  // no stack frame. A hooked glider (towedIndex, while towFree is 0) always
  // has a host object: only such a glider is hooked, and only a rebuild,
  // which frees the cycle, takes objects away.
  //   Free: pushes each glider whose state changed. A push is due only in
  //   the frame that changed a glider, so in practice none is; the test
  //   stays, one per glider.
  [[gnu::noinline]] void PushChanged();
  //   Seeking: hooks the lowest-index glider never hooked, showing "NO
  //   GLIDERS : PLEASE DETACH" for each used one before it.
  [[gnu::noinline]] void Seek();
  //   Towing: the hooked glider follows the tow plane and is pushed.
  [[gnu::noinline]] void Tow();
  //   Holding: the hooked glider is released once it is more than 10 above
  //   the ground under it.
  [[gnu::noinline]] void Hold();
};

// The plug-in's one FleetManager, constructed when the library is loaded.
extern FleetManager Fleet;

}  // namespace vantorel
#pragma GCC visibility pop
