// One glider: its state as the plug-in computes it, and the host object that
// stands for it in the simulation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "abi/records.h"

// Hidden: the plug-in's own names, reached directly, never through the
// dynamic linker's tables.
#pragma GCC visibility push(hidden)

namespace vantorel {

// The three model files a glider's host object is built from, one picked at
// random per object.
constexpr int kGliderModelCount = 3;
extern const char* const GliderModelNames[kGliderModelCount];

// A plain record in zero-filled process-heap storage: no constructor runs on
// it, and an all-zero record is a fresh glider without a host object.
struct GliderRecord {
  std::uint8_t needsPush;       // changed since the last push
  std::uint8_t used;            // hooked once; never hooked again
  std::uint8_t releasePending;  // released this frame; its release state is due
  char name[8];                 // kGliderNameFormat of its number: by array position
  float speed;                  // 0 until released, then 110
  HostPosition position;        // the third component is the altitude
  HostOrientation orientation;
  void* hostObject;    // from CreateModelObject; null when there is none
  void* objectHandle;  // hostObject + 8: what the host's state calls take

  // Creates the host object from a model picked at random, puts it into the
  // world and pushes the record's state to it. When the host makes no
  // object, the record stays without one.
  void CreateHostObject();
  // Pushes name, position, orientation and speed; clears needsPush.
  // REQUIRES: the record has a host object.
  void PushState();
  // Pushes name, orientation and speed, keeping the last position pushed;
  // clears needsPush. REQUIRES: the record has a host object.
  void PushReleaseState();
  // Hands the host object back (first word zeroed first); nothing without one.
  void ReleaseHostObject();

  // Places the record at `index` in the line-up behind LineupOrigin.
  void PlaceInLineup(std::int32_t index);
  // Sets the record behind the tow plane, easing its orientation toward the
  // tow plane's.
  void UpdateTowTarget();
};

// A glider's name, from its number (1 for the first record): "GLD1", "GLD2",
// ...
inline constexpr char kGliderNameFormat[] = "GLD%d";

// The record's layout is the same in both builds; the array is raw memory
// sized by it, and no constructor may be needed to make a record valid.
static_assert(std::is_trivial_v<GliderRecord> && std::is_standard_layout_v<GliderRecord>);
static_assert(offsetof(GliderRecord, name) == 3);
static_assert(offsetof(GliderRecord, speed) == 12);
static_assert(offsetof(GliderRecord, position) == 16);
static_assert(offsetof(GliderRecord, orientation) == 40);
static_assert(offsetof(GliderRecord, hostObject) == 64);
static_assert(offsetof(GliderRecord, objectHandle) == 68);
static_assert(sizeof(GliderRecord) == 72);

}  // namespace vantorel
#pragma GCC visibility pop
