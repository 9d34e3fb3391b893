// The handlers that DLLInit installs in the host's callback table. Each runs
// on the host's thread, one at a time, and only after DLLInitPrivate and
// DLLInit.
#pragma once

#include <cstdint>

#include "plugin/host_abi.h"

// Hidden: the plug-in's own names, reached directly, never through the
// dynamic linker's tables.
#pragma GCC visibility push(hidden)

namespace vantorel {

// Entry 0: registers the attach and detach key commands; returns the result
// of the last host call it made.
std::int32_t VANTOREL_CDECL RegisterKeyCommands();
// Entry 1: throws the fleet away; the next frame builds the requested one.
void VANTOREL_CDECL ResetFleet();
// Entry 2: hands the first word of a host object (when not null) to slot 250.
void VANTOREL_CDECL ForwardObjectWord(void* object);
// Entry 4: answers the host's request for the options window's object.
void VANTOREL_CDECL CreateWindowObject(Tag kind, Tag tag, void** out);
// Entry 6: once per frame, applies the requested count and runs the tow cycle.
void VANTOREL_CDECL HandleTimeSlice();
// Entry 46: menu selections and the options window's OK button.
void VANTOREL_CDECL HandleUiEvent(std::uint32_t unused, Tag window, Tag control, Tag event,
                                  Tag item);
// Entry 50: a key event; 1 when it matched the attach or detach binding.
std::int32_t VANTOREL_CDECL HandleKeyEvent(std::int32_t first, std::int32_t second);
// Entry 51: adds "Gliders" to the "Plugins" menu; returns slot 389's result.
std::int32_t VANTOREL_CDECL SetUpMenus();

}  // namespace vantorel
#pragma GCC visibility pop
