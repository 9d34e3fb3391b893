// The host's user interface as the plug-in sees it: the menu bar, windows
// opened from window description files, pop-up lists and key commands.
#pragma once

namespace standin {

// TODO(ui): menus, windows, pop-up lists, key bindings.
struct UserInterface {};

}  // namespace standin
