// The user's wishes, written by the user interface and read by the fleet on
// every frame. Both live on the host's thread; there is no locking.
#pragma once

#include <cstdint>

// Hidden: the plug-in's own names, reached directly, never through the
// dynamic linker's tables.
#pragma GCC visibility push(hidden)

namespace vantorel {

// The glider count chosen in the options window (0 to 3); 0 at load.
extern std::uint16_t RequestedGliderCount;
// 1 after the attach key command, 0 after the detach key command; 0 at load.
extern std::uint8_t AttachRequest;

}  // namespace vantorel
#pragma GCC visibility pop
