#include "plugin/handlers.h"

namespace vantorel {

// TODO(ui): the attach and detach key commands.
std::int32_t VANTOREL_CDECL RegisterKeyCommands() { return 0; }

std::int32_t VANTOREL_CDECL HandleKeyEvent(std::int32_t, std::int32_t) { return 0; }

}  // namespace vantorel
