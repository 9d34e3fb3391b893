// The host's user interface as the plug-in sees it: the menu bar, windows
// opened from window description files, their pop-up lists and buttons, and
// the key commands with the bindings the host holds for them.
//
// UserInterface is the model alone: the host slots (slots_ui.cpp) change it
// on the plug-in's behalf and check the plug-in's calls against it, and a
// test or scenario reads it and presets it (key bindings, the window
// folder). To act as the user does (select a menu entry, choose a pop-up
// item, press a button or a key), use the driver in runner/flight/ui_driver.h, which
// sends the plug-in the events the host would send.
//
// Threading: the host's thread only, like the rest of the stand-in host.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "abi/host_tags.h"
#include "host/world/window_file.h"

namespace standin {

struct HostObject;

// A key command's binding, as the host reports it (GetKeyBinding) and sends it
// with a key event. (0, 0) is no binding.
struct KeyBinding {
  std::int32_t first = 0;
  std::int32_t second = 0;
  bool bound() const { return first != 0 || second != 0; }
  friend bool operator==(const KeyBinding&, const KeyBinding&) = default;
};

// A key command the host knows: registered by the plug-in (RegisterKeyCommand), or
// bound by the host's own configuration before the plug-in asked (a preset).
struct KeyCommand {
  vantorel::Tag tag{};
  std::string displayName;  // empty until the plug-in registers the command
  KeyBinding binding;
  bool registered = false;   // RegisterKeyCommand registered it
  int acknowledgements = 0;  // AcknowledgeKeyCommand calls for it
};

struct MenuEntry {
  vantorel::Tag tag{};
  std::string name;
  std::int32_t flag = 0;  // set by SetMenuEntryFlag; shown as a check mark
};

struct Menu {
  vantorel::Tag tag{};
  std::string name;
  std::vector<MenuEntry> entries;
};

// A window the plug-in opened (OpenWindow). It exists from then on, shown or
// hidden; the plug-in never destroys it.
struct Window {
  vantorel::Tag tag{};
  std::string file;  // the window file name the plug-in gave
  WindowDescription description;
  bool visible = false;
  HostObject* object = nullptr;      // the object handed to OpenWindow
  HostObject* viewObject = nullptr;  // the object CreateWindowObject gave, if any
  bool viewRequested = false;        // the host asked CreateWindowObject for one

  WindowControl* FindControl(vantorel::Tag control);
  WindowControl* FindPopup(vantorel::Tag control);
  // The texts of a pop-up's items, in order.
  std::vector<std::string> PopupTexts(vantorel::Tag popup);
};

class UserInterface {
 public:
  // The window folder is $VANTOREL_WINDOW_FOLDER when set, else the
  // project's data/ folder.
  UserInterface();

  // --- Menu bar -------------------------------------------------------------
  std::vector<Menu>& menus() { return menus_; }
  Menu* FindMenu(vantorel::Tag menu);
  MenuEntry* FindMenuEntry(vantorel::Tag menu, vantorel::Tag entry);

  // --- Windows --------------------------------------------------------------
  // The folder in which the host finds the window files that OpenWindow names.
  const std::string& windowFolder() const { return windowFolder_; }
  void SetWindowFolder(std::string folder) { windowFolder_ = std::move(folder); }
  std::string WindowFilePath(const std::string& name) const;

  std::map<vantorel::Tag, Window>& windows() { return windows_; }
  // A window the plug-in opened (OpenWindow) that the host could not build,
  // since its window file is missing, unreadable or broken: why, starting
  // with the path the host looked at.
  void NoteUnopenedWindow(vantorel::Tag window, std::string why);
  // One line for each such window, each ending with a newline, naming the
  // window file first; empty when every window opened. A user action that
  // fails later most likely fails for this reason.
  std::string UnopenedWindowsText() const;
  Window* FindWindow(vantorel::Tag window);
  // The window whose own or view object this is, if any.
  Window* FindWindowOwning(const HostObject* object);

  // Window tags the plug-in announced through RegisterWindowKind, by kind.
  void Announce(vantorel::Tag kind, vantorel::Tag tag);
  bool IsAnnounced(vantorel::Tag kind, vantorel::Tag tag) const;

  // --- Key commands -----------------------------------------------------------
  // Presets or changes the binding the host holds for a command, as the
  // host's own key configuration does; (0, 0) removes it. The plug-in sees
  // it at its next query (GetKeyBinding).
  void BindKey(vantorel::Tag command, KeyBinding binding);
  KeyBinding BindingOf(vantorel::Tag command) const;
  KeyCommand* FindKeyCommand(vantorel::Tag command);
  KeyCommand& KeyCommandFor(vantorel::Tag command);  // made when missing
  const std::map<vantorel::Tag, KeyCommand>& keyCommands() const { return keyCommands_; }

 private:
  std::vector<Menu> menus_;
  std::string windowFolder_;
  std::map<vantorel::Tag, Window> windows_;
  std::vector<std::pair<vantorel::Tag, std::string>> unopened_;  // the window, why
  std::vector<std::pair<vantorel::Tag, vantorel::Tag>> announced_;
  std::map<vantorel::Tag, KeyCommand> keyCommands_;
};

}  // namespace standin
