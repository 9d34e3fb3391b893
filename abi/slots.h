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

#include "abi/records.h"

// X(slot, Name, Result, Argument types...), each after its contract in the
// host's words: what the plug-in relies on, who owns what the host hands out
// and for how long, and what may be null or NaN.
#define VANTOREL_HOST_SLOTS(X)                                                                     \
  /* A new host object for the plug-in whose reference number is passed. */                        \
  /* The host owns it; the plug-in may write its first word and hands it on (to */                 \
  /* CreateWindowObject's out, or to slot 374), never to slot 4. Null when the */                  \
  /* host has none to give. */                                                                     \
  X(0, NewObject, void*, std::int32_t)                                                             \
  /* A new glider object built from the model file (a NUL-terminated name, read */                 \
  /* during the call), or null when none can be made. The host owns it and lends */                \
  /* it until slot 4 takes it back; the plug-in may write its first word, and its */               \
  /* address plus kObjectHandleOffset (8) is its handle for 119, 121, 129, 147 */                  \
  /* and 177. */                                                                                   \
  X(2, CreateModelObject, void*, const char*, std::int32_t)                                        \
  /* Takes a glider object from slot 2 back, once; its first word must have been */                \
  /* set to 0 first. The plug-in never uses the pointer again. */                                  \
  X(4, ReleaseObject, void, void*)                                                                 \
  /* Announces a window kind: DLLInit's third argument as it came, "view", and */                  \
  /* the window's tag. The host then asks CreateWindowObject for that window's */                  \
  /* object when it builds it. */                                                                  \
  X(5, RegisterWindowKind, void, std::uint32_t, vantorel::Tag, vantorel::Tag)                      \
  /* The runways near a position. The plug-in's result record (272 bytes) comes */                 \
  /* zero-filled and the count set to 0; the count the host writes is not used. */                 \
  /* Answers 0 for no result; otherwise `first` heads a list of RunwayEntry */                     \
  /* records in host memory, null when empty and ended by a null `next`, which */                  \
  /* the plug-in reads within the call that asked, keeping no pointer into it. */                  \
  /* Headings may be any float, NaN included. */                                                   \
  X(87, QueryRunways, std::int32_t, const vantorel::HostPosition*, vantorel::RunwayQueryResult*,   \
    std::int32_t*)                                                                                 \
  /* Fills the plug-in's ObjectRef (12 bytes) with the host's name for the user */                 \
  /* aircraft. The plug-in never looks inside it and keeps it only for the state */                \
  /* calls of the same operation (118, 120, 167). */                                               \
  X(115, GetUserAircraft, void, vantorel::ObjectRef*)                                              \
  /* Writes the user aircraft's position into the plug-in's record. The */                         \
  /* ObjectRef is the one slot 115 filled, and comes first. Any component may be */                \
  /* NaN or infinite. */                                                                           \
  X(118, GetAircraftPosition, void, const vantorel::ObjectRef*, vantorel::HostPosition*)           \
  /* Moves a glider object (by handle) to the position, read during the call. */                   \
  /* The object must be in the world (177) and not taken back (4). */                              \
  X(119, SetObjectPosition, void, void*, const vantorel::HostPosition*)                            \
  /* Writes the user aircraft's orientation (radians; the second angle is the */                   \
  /* heading) into the plug-in's record. The ObjectRef is the one slot 115 */                      \
  /* filled, and comes first. Any angle may be NaN or infinite. */                                 \
  X(120, GetAircraftOrientation, void, const vantorel::ObjectRef*, vantorel::HostOrientation*)     \
  /* Turns a glider object (by handle) to the orientation, read during the call. */                \
  X(121, SetObjectOrientation, void, void*, const vantorel::HostOrientation*)                      \
  /* Gives a glider object (by handle) the speed that the float holds, read */                     \
  /* during the call, in the host's units. */                                                      \
  X(129, SetObjectSpeed, void, void*, const float*)                                                \
  /* Names a glider object (by handle). The same NUL-terminated text, the */                       \
  /* glider record's name, comes as both texts; the host reads it during the */                    \
  /* call. */                                                                                      \
  X(147, SetObjectName, void, void*, const char*, const char*)                                     \
  /* Writes the user aircraft's tow distance scale into the plug-in's float; */                    \
  /* the ObjectRef is the one slot 115 filled. It may be NaN or infinite. */                       \
  X(167, GetTowDistanceScale, void, const vantorel::ObjectRef*, float*)                            \
  /* Puts a new glider object (by handle) into the world: once per object, before */               \
  /* its first push. */                                                                            \
  X(177, AddObjectToWorld, void, void*)                                                            \
  /* The ground elevation under a position (read during the call), in the units */                 \
  /* of the position's altitude. It may be NaN or infinite: a glider is released */                \
  /* only while its altitude is more than 10 above it. */                                          \
  X(183, GroundElevation, double, const vantorel::HostPosition*)                                   \
  /* Fills the plug-in's direction record (96 bytes, not cleared beforehand); */                   \
  /* only the reference direction, in degrees, is read afterwards. */                              \
  X(186, GetReferenceDirection, void, vantorel::DirectionRecord*)                                  \
  /* The host's angle conversion for a line-up heading: radians in, the heading */                 \
  /* of the line-up in radians out. Any value may come back, NaN included. */                      \
  X(209, ConvertLineupHeading, double, float)                                                      \
  /* The host's angle conversion for the tow plane's heading: radians in, the */                   \
  /* heading in radians along which the tow point is set off out. Any value may */                 \
  /* come back, NaN included. */                                                                   \
  X(210, ConvertTowHeading, double, float)                                                         \
  /* Shows a NUL-terminated text on screen for a duration in the host's units */                   \
  /* (the plug-in passes 1 and 10). The host reads the text during the call: the */                \
  /* plug-in reuses its buffer. The result is not used. */                                         \
  X(229, ShowMessage, void, const char*, std::int32_t)                                             \
  /* Takes the first word of an object that the host handed to */                                  \
  /* ForwardObjectWord. */                                                                         \
  X(250, TakeObjectWord, void, std::uint32_t)                                                      \
  /* Writes a key command's binding into the plug-in's two values; (0, 0) when */                  \
  /* the command has none. Its answer is RegisterKeyCommands' answer when no */                    \
  /* registration follows. */                                                                      \
  X(359, GetKeyBinding, std::int32_t, vantorel::Tag, std::int32_t*, std::int32_t*)                 \
  /* Registers a key command under a display name (a text that lives as long as */                 \
  /* the plug-in) with a binding; later queries (359) report it. Answers the */                    \
  /* result that RegisterKeyCommands hands on. */                                                  \
  X(360, RegisterKeyCommand, std::int32_t, vantorel::Tag, const char*, std::int32_t, std::int32_t) \
  /* Tells the host that a key command's binding was matched, once per matching */                 \
  /* command and event. The result is not used. */                                                 \
  X(373, AcknowledgeKeyCommand, void, vantorel::Tag)                                               \
  /* Opens a window under a tag from the window description file named (a text */                  \
  /* that lives as long as the plug-in), visible, backed by an object from slot */                 \
  /* 0, which the host keeps. */                                                                   \
  X(374, OpenWindow, void, vantorel::Tag, const char*, void*)                                      \
  /* Non-zero while a window with this tag exists, hidden or not; 0 before it */                   \
  /* was ever opened. */                                                                           \
  X(377, WindowExists, std::int32_t, vantorel::Tag)                                                \
  /* Adds a menu with a tag and a name to the menu bar ("MBar"); the first */                      \
  /* argument is 0. The result is not used. */                                                     \
  X(388, AddMenu, void, std::int32_t, vantorel::Tag, vantorel::Tag, const char*)                   \
  /* Adds an entry with a tag and a name to a menu of the menu bar; its */                         \
  /* selection reaches HandleUiEvent. Answers SetUpMenus' answer. */                               \
  X(389, AddMenuEntry, std::int32_t, std::int32_t, vantorel::Tag, vantorel::Tag, vantorel::Tag,    \
    const char*)                                                                                   \
  /* Sets the flag of a menu entry to 0 or 1. The result is not used. */                           \
  X(393, SetMenuEntryFlag, void, std::int32_t, vantorel::Tag, vantorel::Tag, vantorel::Tag,        \
    std::int32_t)                                                                                  \
  /* Appends an item with a tag and a text to a window's pop-up list. The text */                  \
  /* lives as long as the plug-in and holds at most kMaxPopupTextLength (31) */                    \
  /* characters. */                                                                                \
  X(395, AppendPopupItem, void, vantorel::Tag, vantorel::Tag, vantorel::Tag, const char*)          \
  /* Empties a window's pop-up list, so that the items appended next are its */                    \
  /* only items. */                                                                                \
  X(398, ClearPopup, void, vantorel::Tag, vantorel::Tag)                                           \
  /* Writes the chosen pop-up item's text, NUL-terminated, into the plug-in's */                   \
  /* buffer: 32 bytes with the terminator, and no length is passed, so the host */                 \
  /* writes at most kMaxPopupTextLength (31) characters. */                                        \
  X(400, GetPopupText, void, vantorel::Tag, vantorel::Tag, char*)                                  \
  /* Shows an existing window again. */                                                            \
  X(520, ShowWindow, void, vantorel::Tag)                                                          \
  /* Hides a window; it goes on existing, so that slot 377 still reports it. */                    \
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
