// The "Gliders" entry in the host's "Plugins" menu.
#include "kit/host_calls.h"
#include "ui/handlers.h"
#include "ui/tags.h"

namespace vantorel {

// Adds the menu "Plugins" to the host's menu bar and the entry "Gliders" to
// it; the entry's selection reaches HandleUiEvent. Returns AddMenuEntry's result.
std::int32_t VANTOREL_CDECL SetUpMenus() {
  host::AddMenu(0, kMenuBarTag, kPluginsMenuTag, "Plugins");
  return host::AddMenuEntry(0, kMenuBarTag, kPluginsMenuTag, kGlidersEntryTag, "Gliders");
}

}  // namespace vantorel
