// The placement state: where the user aircraft is and which way it points,
// as last read from the host, and the runway end the gliders line up at.
// One copy each for the whole library, in static storage, zero at load, and
// touched only on the host's thread.
#pragma once

#include "abi/records.h"

// Hidden: the plug-in's own names, reached directly, never through the
// dynamic linker's tables.
#pragma GCC visibility push(hidden)

namespace vantorel {

// The user aircraft's position and orientation, refreshed at the start of
// every line-up and every tow step.
extern HostPosition UserPosition;
extern HostOrientation UserOrientation;
// The runway end of the last runway query that succeeded; only its heading
// is ever written in LineupOrientation.
extern HostPosition LineupOrigin;
extern HostOrientation LineupOrientation;
// The user aircraft's tow distance scale, read at every line-up.
extern float TowDistanceScale;

}  // namespace vantorel
#pragma GCC visibility pop
