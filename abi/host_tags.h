// The tags that belong to the host: its menu bar, the window kinds and the
// events it sends. The plug-in and the stand-in host both name them from
// here; the plug-in's own tags are its own (ui/tags.h), and the stand-in
// host keeps a copy of those apart.
#pragma once

#include "abi/records.h"

namespace vantorel {

// The host's menu bar, the only one a plug-in may add menus to (AddMenu).
inline constexpr Tag kMenuBarTag = MakeTag("MBar");
// The event of a menu selection.
inline constexpr Tag kSelectEventTag = MakeTag("slct");
// The event of a button press.
inline constexpr Tag kButtonEventTag = MakeTag("clck");
// The kind with which a plug-in announces a window tag (RegisterWindowKind).
inline constexpr Tag kViewKindTag = MakeTag("view");
// The window kind the host asks a plug-in's CreateWindowObject for.
inline constexpr Tag kWindowKindTag = MakeTag("wind");

}  // namespace vantorel
