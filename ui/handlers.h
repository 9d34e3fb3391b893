// The user interface's handlers, which DLLInit installs in the host's
// callback table under their entries' names (abi/callbacks.h). Each runs on
// the host's thread, one at a time, and only after DLLInitPrivate and DLLInit.
#pragma once

#include <cstdint>

#include "abi/callbacks.h"

// Hidden: the plug-in's own names, reached directly, never through the
// dynamic linker's tables.
#pragma GCC visibility push(hidden)

namespace vantorel {

// Registers the attach and detach key commands; returns the result
// of the last host call it made.
std::int32_t VANTOREL_CDECL RegisterKeyCommands();
// Answers the host's request for the options window's object.
void VANTOREL_CDECL CreateWindowObject(Tag kind, Tag tag, void** out);
// Menu selections and the options window's OK button.
void VANTOREL_CDECL HandleUiEvent(std::uint32_t unused, Tag window, Tag control, Tag event,
                                  Tag item);
// A key event; 1 when it matched the attach or detach binding.
std::int32_t VANTOREL_CDECL HandleKeyEvent(std::int32_t first, std::int32_t second);
// Adds "Gliders" to the "Plugins" menu; returns AddMenuEntry's result.
std::int32_t VANTOREL_CDECL SetUpMenus();

}  // namespace vantorel
#pragma GCC visibility pop
