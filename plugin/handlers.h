// The handlers that DLLInit installs in the host's callback table, one for
// each entry of the callback list (abi/callbacks.h) under the entry's name:
// the fleet's (fleet/fleet_handlers.h), the user interface's (ui/handlers.h)
// and the shell's own, below. Each runs on the host's thread, one at a time,
// and only after DLLInitPrivate and DLLInit.
#pragma once

#include "abi/callbacks.h"
#include "fleet/fleet_handlers.h"
#include "ui/handlers.h"

// Hidden: the plug-in's own names, reached directly, never through the
// dynamic linker's tables.
#pragma GCC visibility push(hidden)

namespace vantorel {

// Hands the first word of a host object (when not null) to TakeObjectWord.
void VANTOREL_CDECL ForwardObjectWord(void* object);

}  // namespace vantorel
#pragma GCC visibility pop
