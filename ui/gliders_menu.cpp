// The "Gliders" entry in the host's "Plugins" menu.
#include "plugin/handlers.h"
#include "plugin/host_calls.h"

namespace vantorel {

namespace {
constexpr Tag kMenuBar = MakeTag("MBar");
constexpr Tag kPluginsMenu = MakeTag("plug");
constexpr Tag kGlidersEntry = MakeTag("gldw");
}  // namespace

// Adds the menu "Plugins" to the host's menu bar and the entry "Gliders" to
// it; the entry's selection reaches HandleUiEvent. Returns slot 389's result.
std::int32_t VANTOREL_CDECL SetUpMenus() {
  host::AddMenu(0, kMenuBar, kPluginsMenu, "Plugins");
  return host::AddMenuEntry(0, kMenuBar, kPluginsMenu, kGlidersEntry, "Gliders");
}

}  // namespace vantorel
