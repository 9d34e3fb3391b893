// The fleet's handlers, which DLLInit installs in the host's callback table
// under their entries' names (abi/callbacks.h). Each runs on the host's
// thread, one at a time, and only after DLLInitPrivate and DLLInit.
#pragma once

#include "abi/callbacks.h"

// Hidden: the plug-in's own names, reached directly, never through the
// dynamic linker's tables.
#pragma GCC visibility push(hidden)

namespace vantorel {

// Throws the fleet away; the next frame builds the requested one.
void VANTOREL_CDECL ResetFleet();
// Once per frame, applies the requested count and runs the tow cycle.
void VANTOREL_CDECL HandleTimeSlice();

}  // namespace vantorel
#pragma GCC visibility pop
