// Drives the stand-in host's user interface the way a user does, for tests
// and scenarios: each action sends the plug-in the event the host sends for
// it, and refuses (UiDriverError) what a user could not do, such as pressing
// a button of a hidden window or choosing an item the pop-up does not show.
//
//   SetUpUserInterface(host);          // after Boot: menus and key commands
//   SelectGliders(host);               // "Plugins" > "Gliders"
//   ChoosePopupItem(host, "- 2 gliders");
//   PressOk(host);                     // the count is 2 from the next frame
//   PressKey(host, kAttachCommand);    // the attach key, as bound now
//
// or, in one step, ChooseGliderCount(host, 2).
//
// Events sent:
// - a menu selection: HandleUiEvent(0, "MBar", menu, "slct", entry);
// - a button press:   HandleUiEvent(0, window, button, "clck", 0);
// - a key press:      HandleKeyEvent(first, second) of the command's binding.
// Choosing a pop-up item and closing a window send nothing; the first sets
// what GetPopupText copies, the second hides the window.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/core/stand_in_host.h"

namespace standin {

// What a user could not do in the host's user interface as it stands.
class UiDriverError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// The plug-in's tags that tests and scenarios drive: the host's own copy, so
// that a wrong tag in the plug-in is caught, not shared. This is the one
// place on the host side that names them; the host's own tags (its menu bar,
// window kinds and events) are UserInterface's.
inline constexpr vantorel::Tag kPluginsMenu = vantorel::MakeTag("plug");
inline constexpr vantorel::Tag kGlidersEntry = vantorel::MakeTag("gldw");
inline constexpr vantorel::Tag kOptionsWindow = vantorel::MakeTag("gldw");
inline constexpr vantorel::Tag kCountPopup = vantorel::MakeTag("npop");
inline constexpr vantorel::Tag kOkButton = vantorel::MakeTag("okbt");
inline constexpr vantorel::Tag kAttachCommand = vantorel::MakeTag("atch");
inline constexpr vantorel::Tag kDetachCommand = vantorel::MakeTag("dtch");

// The pop-up text the plug-in offers for a glider count (0 to 3).
std::string GliderCountText(int count);

// What the host does after DLLInit: builds the plug-in's menus (SetUpMenus),
// then lets it register its key commands (RegisterKeyCommands).
void SetUpUserInterface(StandInHost& host);

// Selects an entry of a menu in the menu bar.
// REQUIRES: the menu bar has that menu and the menu that entry.
void SelectMenuEntry(StandInHost& host, vantorel::Tag menu, vantorel::Tag entry);
// "Plugins" > "Gliders".
void SelectGliders(StandInHost& host);

// Chooses the item with this text, byte for byte, in a pop-up list.
// REQUIRES: the window is shown and its pop-up holds such an item.
void ChoosePopupItem(StandInHost& host, vantorel::Tag window, vantorel::Tag popup,
                     const std::string& text);
// The same in the options window's pop-up list.
void ChoosePopupItem(StandInHost& host, const std::string& text);

// Closes a window with its close box: the host hides it and tells the
// plug-in nothing. REQUIRES: the window is shown.
void CloseWindow(StandInHost& host, vantorel::Tag window);

// Presses a button. REQUIRES: the window is shown and has that button.
void PressButton(StandInHost& host, vantorel::Tag window, vantorel::Tag button);
// The options window's OK button.
void PressOk(StandInHost& host);

// Presses the key bound to a command now; returns the plug-in's answer.
// REQUIRES: the host holds a binding for the command.
std::int32_t PressKey(StandInHost& host, vantorel::Tag command);

// Selects "Gliders", chooses the item for the count and presses OK.
// REQUIRES: the pop-up offers it (from no gliders 1 to 3, from gliders 0).
void ChooseGliderCount(StandInHost& host, int count);

// The texts the options window's pop-up list shows; empty when there is no
// such window.
std::vector<std::string> OptionsPopupTexts(StandInHost& host);

}  // namespace standin
