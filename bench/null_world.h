// The null world: a host call table whose slots answer at once, so that what a
// benchmark measures is the plug-in's own cost, not the host's.
//
// Every slot of the plug-in's slot list gets an entry generated from that list:
// it fills what the host fills (the user aircraft's reference, position,
// orientation and tow distance scale, a runway list of one runway, a direction
// record, key bindings, the chosen pop-up text) from fixed values and returns a
// constant. Nothing is recorded and nothing is allocated. The only state is
// what a host must keep for the plug-in's calls to make sense: whether the
// options window exists (OpenWindow creates it, WindowExists reports it) and which
// pop-up text GetPopupText writes.
//
// A second table, the tracing one, answers alike and also notes every call, in
// order, in a fixed array: the slot and a digest of the values it was handed
// (numbers, tags, texts and the records read through pointers; not addresses).
// The check mode compares the plug-in's calls with those of its floor by it.
//
// Threading: one thread, like the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "abi/records.h"

namespace nullworld {

// What the host keeps on the plug-in's behalf.
struct State {
  std::int32_t windowExists = 0;          // set by OpenWindow, reported by WindowExists
  const char* popupText = "-NO gliders";  // what GetPopupText writes
  double groundElevation = 100.0;         // what GroundElevation answers
};
extern State state;

// The fixed values that the slots hand out.
inline constexpr vantorel::HostPosition kUserPosition{1000.0, 2000.0, 150.0};
inline constexpr vantorel::HostOrientation kUserOrientation{0.1, 1.0, -0.2};
inline constexpr float kTowDistanceScale = 1.0f;
inline constexpr std::int32_t kReferenceDirection = 100;
inline constexpr std::int32_t kAttachBinding[2] = {14, 0};
inline constexpr std::int32_t kDetachBinding[2] = {14, 1};

// The call table without a trace, and the one with it.
const vantorel::HostCallTable& Table();
const vantorel::HostCallTable& TracingTable();

// The slot numbers that the tracing table saw since the last ClearTrace.
struct TracedCall {
  std::int32_t slot;
  std::uint32_t digest;  // of the values passed in
  friend bool operator==(const TracedCall&, const TracedCall&) = default;
};

// The trace holds the first 2^20 calls; later ones are not noted.
std::span<const TracedCall> Trace();
bool TraceOverflowed();
void ClearTrace();

// Host objects handed out by NewObject and CreateModelObject come from a fixed pool, round
// robin; it holds more objects than the largest fleet that a name fits.
inline constexpr std::size_t kObjectPoolSize = 16384;

}  // namespace nullworld
