#include "host/world/user_interface.h"

#include <algorithm>
#include <cstdlib>

#include "common/program_location.h"
#include "host/core/host_event.h"

namespace standin {

WindowControl* Window::FindControl(vantorel::Tag control) {
  for (WindowControl& c : description.controls) {
    if (c.tag == control) return &c;
  }
  return nullptr;
}

WindowControl* Window::FindPopup(vantorel::Tag control) {
  WindowControl* c = FindControl(control);
  return c != nullptr && c->kind == WindowControl::Kind::kPopup ? c : nullptr;
}

std::vector<std::string> Window::PopupTexts(vantorel::Tag popup) {
  std::vector<std::string> texts;
  if (WindowControl* c = FindPopup(popup)) {
    for (const PopupItem& item : c->items) texts.push_back(item.text);
  }
  return texts;
}

UserInterface::UserInterface() {
  const char* folder = std::getenv("VANTOREL_WINDOW_FOLDER");
  windowFolder_ =
      folder != nullptr && *folder != '\0' ? folder : common::BesideProgram(VANTOREL_DATA_FOLDER);
}

Menu* UserInterface::FindMenu(vantorel::Tag menu) {
  for (Menu& m : menus_) {
    if (m.tag == menu) return &m;
  }
  return nullptr;
}

MenuEntry* UserInterface::FindMenuEntry(vantorel::Tag menu, vantorel::Tag entry) {
  Menu* m = FindMenu(menu);
  if (m == nullptr) return nullptr;
  for (MenuEntry& e : m->entries) {
    if (e.tag == entry) return &e;
  }
  return nullptr;
}

std::string UserInterface::WindowFilePath(const std::string& name) const {
  if (windowFolder_.empty()) return name;
  char last = windowFolder_.back();
  return last == '/' || last == '\\' ? windowFolder_ + name : windowFolder_ + "/" + name;
}

void UserInterface::NoteUnopenedWindow(vantorel::Tag window, std::string why) {
  unopened_.emplace_back(window, std::move(why));
}

std::string UserInterface::UnopenedWindowsText() const {
  std::string text;
  for (const auto& [window, why] : unopened_) {
    text += why + "; the plug-in's window " + TagText(window) + " was not opened\n";
  }
  return text;
}

Window* UserInterface::FindWindow(vantorel::Tag window) {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

Window* UserInterface::FindWindowOwning(const HostObject* object) {
  for (auto& [tag, window] : windows_) {
    if (window.object == object || window.viewObject == object) return &window;
  }
  return nullptr;
}

void UserInterface::Announce(vantorel::Tag kind, vantorel::Tag tag) {
  if (!IsAnnounced(kind, tag)) announced_.emplace_back(kind, tag);
}

bool UserInterface::IsAnnounced(vantorel::Tag kind, vantorel::Tag tag) const {
  return std::find(announced_.begin(), announced_.end(), std::pair{kind, tag}) != announced_.end();
}

void UserInterface::BindKey(vantorel::Tag command, KeyBinding binding) {
  KeyCommandFor(command).binding = binding;
}

KeyBinding UserInterface::BindingOf(vantorel::Tag command) const {
  auto it = keyCommands_.find(command);
  return it == keyCommands_.end() ? KeyBinding{} : it->second.binding;
}

KeyCommand* UserInterface::FindKeyCommand(vantorel::Tag command) {
  auto it = keyCommands_.find(command);
  return it == keyCommands_.end() ? nullptr : &it->second;
}

KeyCommand& UserInterface::KeyCommandFor(vantorel::Tag command) {
  KeyCommand& c = keyCommands_[command];
  c.tag = command;
  return c;
}

}  // namespace standin
