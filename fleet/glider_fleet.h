// The third class of the chain: the one glider array of the library, and the
// operations that throw a fleet away and set up a new one.
#pragma once

#include <cstdint>

#include "fleet/glider_record.h"
#include "fleet/heap_user.h"

// Hidden: the plug-in's own names, reached directly, never through the
// dynamic linker's tables.
#pragma GCC visibility push(hidden)

namespace vantorel {

// Threading: the host's thread only. The array is class-wide; the global
// FleetManager is the only object that uses it.
class GliderFleet : public HeapUser {
 public:
  // Frees an array left in place (handing back no host object) and leaves
  // the fleet empty; appliedCount is kept.
  GliderFleet();
  // Releases nothing: the host objects and the array are left to the host.
  ~GliderFleet() override;

  // Hands every glider's host object back, in index order, and frees the
  // array. gliderCount keeps its value.
  static void ReleaseAll();
  // Replaces the array by appliedCount fresh records (none for 0).
  static void RecreateRecords();
  // Allocates and names appliedCount fresh records, and sets gliderCount to
  // their number once the block exists: an allocation that raises leaves an
  // empty fleet, never a count over a missing array. REQUIRES: no array.
  static void AllocateRecords();

  // Sets glider `index` behind the tow plane for this frame and marks it for
  // a push. REQUIRES: 0 <= index < gliderCount.
  static void TowStep(std::int32_t index);

  static GliderRecord* gliders;       // null when there is no array
  static std::int32_t gliderCount;    // records in the array; 0 without one
  static std::uint16_t appliedCount;  // the count applied last
};

}  // namespace vantorel
#pragma GCC visibility pop
