// The records and tables that cross the boundary between the host and the
// plug-in, laid out byte for byte as the host reads and writes them.
//
// This header is shared by the plug-in, the stand-in host and the tests. Every
// size and offset that the host relies on is asserted at compile time, so a
// layout that drifts fails the build instead of corrupting the host's memory.
// The callback table the plug-in fills is in abi/callbacks.h, the host slots
// in abi/slots.h, the plug-in's exports in abi/exports.h and the tags the
// host owns in abi/host_tags.h.
#pragma once

#include <cstddef>
#include <cstdint>

#if !defined(__i386__) || defined(__x86_64__)
#error "Vantorel targets 32-bit x86 only: the host's tables hold 4-byte pointers."
#endif

// Every function that the host calls, and every host slot, uses the stack-based
// C calling convention: arguments pushed right to left, removed by the caller.
#define VANTOREL_CDECL __attribute__((cdecl))

namespace vantorel {

static_assert(sizeof(void*) == 4, "the host passes pointers as 32-bit values");
static_assert(sizeof(int) == 4 && sizeof(float) == 4 && sizeof(double) == 8);

// A four-character code, first character in the most significant byte.
// The host names windows, menus, controls, events and key commands by tags.
// A distinct type, passed as a 32-bit integer, so that a tag and a plain
// number cannot trade places in an argument list.
enum class Tag : std::uint32_t {};
static_assert(sizeof(Tag) == 4);

constexpr Tag MakeTag(const char (&text)[5]) {
  return Tag((std::uint32_t(std::uint8_t(text[0])) << 24) |
             (std::uint32_t(std::uint8_t(text[1])) << 16) |
             (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3])));
}
static_assert(MakeTag("gldw") == Tag(0x676C6477));

// A position as the host reads and writes it: two horizontal components, then
// the altitude.
struct HostPosition {
  double x;
  double y;
  double altitude;
  friend bool operator==(const HostPosition&, const HostPosition&) = default;
};
static_assert(sizeof(HostPosition) == 24);
static_assert(offsetof(HostPosition, x) == 0);
static_assert(offsetof(HostPosition, y) == 8);
static_assert(offsetof(HostPosition, altitude) == 16);

// Three angles in radians; the second is the heading.
struct HostOrientation {
  double first;
  double heading;
  double third;
  friend bool operator==(const HostOrientation&, const HostOrientation&) = default;
};
static_assert(sizeof(HostOrientation) == 24);
static_assert(offsetof(HostOrientation, first) == 0);
static_assert(offsetof(HostOrientation, heading) == 8);
static_assert(offsetof(HostOrientation, third) == 16);

// A host object's handle, which the object state calls (119, 121, 129, 147,
// 177) take, is the object's address plus this many bytes; the object itself
// goes to slot 4 and its first word to slot 250.
constexpr std::size_t kObjectHandleOffset = 8;

// The host's name for the user aircraft, filled by host slot 115 and passed
// back, unread, to the host's state calls.
struct ObjectRef {
  std::uint32_t words[3];
};
static_assert(sizeof(ObjectRef) == 12);

// The information record that the host hands to DLLInit. The plug-in writes
// these six fields and nothing else; the host's record may be larger.
constexpr std::size_t kPluginInfoTextSize = 128;
struct PluginInfo {
  char name[kPluginInfoTextSize];
  char copyright[kPluginInfoTextSize];
  char author[kPluginInfoTextSize];
  char version[kPluginInfoTextSize];
  char email[kPluginInfoTextSize];
  std::int32_t number;
};
static_assert(offsetof(PluginInfo, name) == 0x000);
static_assert(offsetof(PluginInfo, copyright) == 0x080);
static_assert(offsetof(PluginInfo, author) == 0x100);
static_assert(offsetof(PluginInfo, version) == 0x180);
static_assert(offsetof(PluginInfo, email) == 0x200);
static_assert(offsetof(PluginInfo, number) == 0x280);
static_assert(sizeof(PluginInfo) == 0x284);

// The host call table: 547 function pointers, called by slot number.
using HostSlot = void (*)();
constexpr std::size_t kHostSlotCount = 547;
struct HostCallTable {
  HostSlot slot[kHostSlotCount];
};
static_assert(sizeof(HostCallTable) == 2188);

// A runway of the host's airport database, in host memory. Each of its two
// ends has a heading in degrees followed 12 bytes later by its position. The
// bytes between the named fields belong to the host.
struct RunwayEntry {
  std::uint8_t hostBytes0[60];
  float firstHeadingDegrees;
  std::uint8_t hostBytes64[8];
  HostPosition firstPosition;
  std::uint8_t hostBytes96[84];
  float secondHeadingDegrees;
  std::uint8_t hostBytes184[8];
  HostPosition secondPosition;
  std::uint8_t hostBytes216[84];
  RunwayEntry* next;
};
static_assert(offsetof(RunwayEntry, firstHeadingDegrees) == 60);
static_assert(offsetof(RunwayEntry, firstPosition) == 72);
static_assert(offsetof(RunwayEntry, secondHeadingDegrees) == 180);
static_assert(offsetof(RunwayEntry, secondPosition) == 192);
static_assert(offsetof(RunwayEntry, next) == 300);
static_assert(sizeof(RunwayEntry) == 304);

// The plug-in's zero-filled record for the runway query (host slot 87).
struct RunwayQueryResult {
  std::uint8_t hostBytes0[256];
  RunwayEntry* first;
  std::uint8_t hostBytes260[12];
};
static_assert(offsetof(RunwayQueryResult, first) == 256);
static_assert(sizeof(RunwayQueryResult) == 272);

// The record that host slot 186 fills; only the reference direction is read.
struct DirectionRecord {
  std::uint8_t hostBytes0[32];
  std::int32_t referenceDirection;  // degrees
  std::uint8_t hostBytes36[60];
};
static_assert(offsetof(DirectionRecord, referenceDirection) == 32);
static_assert(sizeof(DirectionRecord) == 96);

}  // namespace vantorel
