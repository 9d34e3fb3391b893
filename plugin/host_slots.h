// The one list of the host slots that the plug-in calls: number, name, result
// type and argument types, in the order the host takes them. The plug-in's
// typed callers (host_calls.h) and the stand-in host's call table and call
// recorder are generated from it, so a slot's signature lives here alone.
//
// Pointers and integers pass as 32-bit values, a float argument as a 32-bit
// float, and a floating result is read as a double. A `const T*` argument is
// read by the host; a plain `T*` argument is filled by it.
#pragma once

#include <cstdint>

#include "plugin/host_abi.h"

// X(slot, Name, Result, Argument types...)
#define VANTOREL_HOST_SLOTS(X)                                                                     \
  /* A new host object for the plug-in with this reference number; the plug-in */                  \
  /* may write its first word and hands it on (window objects). */                                 \
  X(0, NewObject, void*, std::int32_t)                                                             \
  /* A new glider object built from a model file, or null when none can be made. */                \
  /* Its address plus 8 is the handle for the object state calls. */                               \
  X(2, CreateModelObject, void*, const char*, std::int32_t)                                        \
  /* Takes an object back; its first word must have been set to 0 first. */                        \
  X(4, ReleaseObject, void, void*)                                                                 \
  /* Announces a window kind: DLLInit's third argument, "view", the window tag. */                 \
  X(5, RegisterWindowKind, void, std::uint32_t, vantorel::Tag, vantorel::Tag)                      \
  /* Runways near a position into the result record; 0 means no result. */                         \
  X(87, QueryRunways, std::int32_t, const vantorel::HostPosition*, vantorel::RunwayQueryResult*,   \
    std::int32_t*)                                                                                 \
  /* Fills the reference that names the user aircraft. */                                          \
  X(115, GetUserAircraft, void, vantorel::ObjectRef*)                                              \
  /* The user aircraft's position. */                                                              \
  X(118, GetAircraftPosition, void, const vantorel::ObjectRef*, vantorel::HostPosition*)           \
  /* Moves an object (by handle) to a position. */                                                 \
  X(119, SetObjectPosition, void, void*, const vantorel::HostPosition*)                            \
  /* The user aircraft's orientation. */                                                           \
  X(120, GetAircraftOrientation, void, const vantorel::ObjectRef*, vantorel::HostOrientation*)     \
  /* Turns an object (by handle) to an orientation. */                                             \
  X(121, SetObjectOrientation, void, void*, const vantorel::HostOrientation*)                      \
  /* Gives an object (by handle) a speed. */                                                       \
  X(129, SetObjectSpeed, void, void*, const float*)                                                \
  /* Names an object (by handle); the same text comes twice. */                                    \
  X(147, SetObjectName, void, void*, const char*, const char*)                                     \
  /* The user aircraft's tow distance scale. */                                                    \
  X(167, GetTowDistanceScale, void, const vantorel::ObjectRef*, float*)                            \
  /* Puts a new object (by handle) into the world, once, before its first push. */                 \
  X(177, AddObjectToWorld, void, void*)                                                            \
  /* The ground elevation under a position. */                                                     \
  X(183, GroundElevation, double, const vantorel::HostPosition*)                                   \
  /* Fills the direction record with the reference direction. */                                   \
  X(186, GetReferenceDirection, void, vantorel::DirectionRecord*)                                  \
  /* The host's angle conversion for a line-up heading in radians. */                              \
  X(209, ConvertLineupHeading, double, float)                                                      \
  /* The host's angle conversion for the tow plane's heading in radians. */                        \
  X(210, ConvertTowHeading, double, float)                                                         \
  /* Shows a text on screen for a duration. */                                                     \
  X(229, ShowMessage, void, const char*, std::int32_t)                                             \
  /* Takes the first word of an object that the host handed to the plug-in. */                     \
  X(250, TakeObjectWord, void, std::uint32_t)                                                      \
  /* Writes a key command's binding into the two values; (0, 0) when none. */                      \
  X(359, GetKeyBinding, std::int32_t, vantorel::Tag, std::int32_t*, std::int32_t*)                 \
  /* Registers a key command under a display name with a binding. */                               \
  X(360, RegisterKeyCommand, std::int32_t, vantorel::Tag, const char*, std::int32_t, std::int32_t) \
  /* Tells the host that a key command's binding was matched. */                                   \
  X(373, AcknowledgeKeyCommand, void, vantorel::Tag)                                               \
  /* Opens a window from a window description file, visible, with an object. */                    \
  X(374, OpenWindow, void, vantorel::Tag, const char*, void*)                                      \
  /* Non-zero while a window with this tag exists, hidden or not. */                               \
  X(377, WindowExists, std::int32_t, vantorel::Tag)                                                \
  /* Adds a menu to a menu bar. */                                                                 \
  X(388, AddMenu, void, std::int32_t, vantorel::Tag, vantorel::Tag, const char*)                   \
  /* Adds an entry to a menu; its selection reaches the UI event handler. */                       \
  X(389, AddMenuEntry, std::int32_t, std::int32_t, vantorel::Tag, vantorel::Tag, vantorel::Tag,    \
    const char*)                                                                                   \
  /* Sets the flag of a menu entry to 0 or 1. */                                                   \
  X(393, SetMenuEntryFlag, void, std::int32_t, vantorel::Tag, vantorel::Tag, vantorel::Tag,        \
    std::int32_t)                                                                                  \
  /* Appends an item with a tag and a text to a window's pop-up list. */                           \
  X(395, AppendPopupItem, void, vantorel::Tag, vantorel::Tag, vantorel::Tag, const char*)          \
  /* Empties a window's pop-up list. */                                                            \
  X(398, ClearPopup, void, vantorel::Tag, vantorel::Tag)                                           \
  /* Writes the chosen pop-up item's text, NUL-terminated, into the buffer. */                     \
  X(400, GetPopupText, void, vantorel::Tag, vantorel::Tag, char*)                                  \
  /* Shows a window again. */                                                                      \
  X(520, ShowWindow, void, vantorel::Tag)                                                          \
  /* Hides a window; it goes on existing. */                                                       \
  X(521, HideWindow, void, vantorel::Tag)

namespace vantorel {

// The slot numbers by name, `slots::kSetObjectPosition` for 119, for every
// place that names a slot by its number: the host's checks, its records of
// calls and the texts that report them.
namespace slots {
#define VANTOREL_SLOT_NUMBER(slot, Name, ...) inline constexpr int k##Name = slot;
VANTOREL_HOST_SLOTS(VANTOREL_SLOT_NUMBER)
#undef VANTOREL_SLOT_NUMBER
}  // namespace slots

// The longest pop-up text that the plug-in's 32-byte buffer takes with its
// terminator; the host refuses longer item texts where they enter.
constexpr int kMaxPopupTextLength = 31;

}  // namespace vantorel
