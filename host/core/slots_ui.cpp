// Host slots of the user interface: the menu bar, windows, pop-up lists and
// key commands. Each answers from the UserInterface model and flags, as a
// contract violation, a call that names a menu, window, control or command
// the host does not have, or that would break a rule the host keeps (one
// window per tag, pop-up texts that fit the plug-in's buffer).
#include <cstring>

#include "host/core/stand_in_host.h"

namespace standin {

namespace slots = vantorel::slots;
using vantorel::Tag;

// --- Key commands -------------------------------------------------------------

// Writes the binding held for the command, (0, 0) when none. Answers 1 when
// the command has a binding, else 0.
std::int32_t StandInHost::GetKeyBinding(Tag command, std::int32_t* first, std::int32_t* second) {
  if (first == nullptr || second == nullptr) {
    SlotViolation(slots::kGetKeyBinding, "a null pointer for the binding of " + TagText(command));
    return 0;
  }
  KeyBinding binding = ui_.BindingOf(command);
  *first = binding.first;
  *second = binding.second;
  return binding.bound() ? 1 : 0;
}

// Registers a command with its display name and binding. A command that
// already has a binding keeps it: the user's binding wins, and a plug-in
// that registers over it has not asked first. Answers 1 when registered.
std::int32_t StandInHost::RegisterKeyCommand(Tag command, const char* name, std::int32_t first,
                                             std::int32_t second) {
  if (name == nullptr) {
    SlotViolation(slots::kRegisterKeyCommand, "no display name for " + TagText(command));
    return 0;
  }
  KeyBinding binding{first, second};
  if (!binding.bound()) {
    SlotViolation(slots::kRegisterKeyCommand,
                  TagText(command) + " registered with no binding (0, 0)");
    return 0;
  }
  KeyCommand& held = ui_.KeyCommandFor(command);
  if (held.binding.bound()) {
    SlotViolation(slots::kRegisterKeyCommand, TagText(command) + " already has the binding (" +
                                                  std::to_string(held.binding.first) + ", " +
                                                  std::to_string(held.binding.second) + ")");
    return 0;
  }
  held.displayName = name;
  held.binding = binding;
  held.registered = true;
  return 1;
}

void StandInHost::AcknowledgeKeyCommand(Tag command) {
  KeyCommand* held = ui_.FindKeyCommand(command);
  if (held == nullptr || !held->binding.bound()) {
    SlotViolation(slots::kAcknowledgeKeyCommand,
                  TagText(command) + " is not a key command with a binding");
    return;
  }
  ++held->acknowledgements;
}

// --- Windows --------------------------------------------------------------------

namespace {

// Why an object may not back a window, or empty when it may.
std::string WhyNotAWindowObject(UserInterface& ui, const HostObject* object) {
  if (object == nullptr) {
    return "an object that is not one the host handed out (slot " +
           std::to_string(slots::kNewObject) + ")";
  }
  if (object->kind != HostObject::Kind::kWindow) return "a glider object, not a window object";
  if (!object->live()) return "a released object";
  if (object->firstWord() != 0) return "an object whose first word is not 0";
  if (ui.FindWindowOwning(object) != nullptr) return "an object that already backs a window";
  return {};
}

}  // namespace

// Builds the window from its window file, under the tag given, visible.
// When the plug-in announced the tag (RegisterWindowKind), the host then asks the
// plug-in's CreateWindowObject for the window's view object, as the host
// does whenever it builds a window of a plug-in's kind.
void StandInHost::OpenWindow(Tag tag, const char* file, void* object) {
  if (file == nullptr) {
    SlotViolation(slots::kOpenWindow, "no window file name for " + TagText(tag));
    return;
  }
  if (ui_.FindWindow(tag) != nullptr) {
    SlotViolation(slots::kOpenWindow, "a window " + TagText(tag) + " exists already");
    return;
  }
  HostObject* owner = object == nullptr ? nullptr : objects_.FindByAddress(object);
  if (object == nullptr) {
    SlotViolation(slots::kOpenWindow, "a null window object for " + TagText(tag));
    return;
  }
  if (std::string why = WhyNotAWindowObject(ui_, owner); !why.empty()) {
    SlotViolation(slots::kOpenWindow, "window " + TagText(tag) + " was given " + why);
    return;
  }
  WindowDescription description;
  try {
    description = ReadWindowFile(ui_.WindowFilePath(file));
  } catch (const WindowFileError& error) {
    SlotViolation(slots::kOpenWindow, error.Summary());
    ui_.NoteUnopenedWindow(tag, error.Summary());
    return;
  }
  Window& window = ui_.windows()[tag];
  window.tag = tag;
  window.file = file;
  window.description = std::move(description);
  window.object = owner;
  window.visible = true;

  if (ui_.IsAnnounced(vantorel::kViewKindTag, tag)) {
    window.viewRequested = true;
    void* view = nullptr;
    CreateWindowObject(vantorel::kWindowKindTag, tag, &view);
    if (view != nullptr) {
      HostObject* viewObject = objects_.FindByAddress(view);
      if (std::string why = WhyNotAWindowObject(ui_, viewObject); !why.empty()) {
        Flag(Violation::InEntry("CreateWindowObject",
                                "CreateWindowObject gave window " + TagText(tag) + " " + why,
                                viewObject != nullptr ? viewObject->id : Violation::kNone));
      } else {
        window.viewObject = viewObject;
      }
    }
  }
}

std::int32_t StandInHost::WindowExists(Tag tag) { return ui_.FindWindow(tag) != nullptr ? 1 : 0; }

void StandInHost::ShowWindow(Tag tag) {
  Window* window = ui_.FindWindow(tag);
  if (window == nullptr) {
    SlotViolation(slots::kShowWindow, "there is no window " + TagText(tag) + " to show");
    return;
  }
  window->visible = true;
}

void StandInHost::HideWindow(Tag tag) {
  Window* window = ui_.FindWindow(tag);
  if (window == nullptr) {
    SlotViolation(slots::kHideWindow, "there is no window " + TagText(tag) + " to hide");
    return;
  }
  window->visible = false;
}

// --- Menu bar ---------------------------------------------------------------------

void StandInHost::AddMenu(std::int32_t, Tag bar, Tag menu, const char* name) {
  if (bar != vantorel::kMenuBarTag) {
    SlotViolation(slots::kAddMenu, TagText(bar) + " is not the host's menu bar");
    return;
  }
  if (name == nullptr) {
    SlotViolation(slots::kAddMenu, "no name for the menu " + TagText(menu));
    return;
  }
  if (ui_.FindMenu(menu) != nullptr) {
    SlotViolation(slots::kAddMenu, "the menu bar has a menu " + TagText(menu) + " already");
    return;
  }
  ui_.menus().push_back(Menu{menu, name, {}});
}

// Answers 1 when the entry was added, else 0.
std::int32_t StandInHost::AddMenuEntry(std::int32_t, Tag bar, Tag menu, Tag entry,
                                       const char* name) {
  if (bar != vantorel::kMenuBarTag) {
    SlotViolation(slots::kAddMenuEntry, TagText(bar) + " is not the host's menu bar");
    return 0;
  }
  Menu* m = ui_.FindMenu(menu);
  if (m == nullptr) {
    SlotViolation(slots::kAddMenuEntry, "the menu bar has no menu " + TagText(menu));
    return 0;
  }
  if (name == nullptr) {
    SlotViolation(slots::kAddMenuEntry, "no name for the entry " + TagText(entry));
    return 0;
  }
  if (ui_.FindMenuEntry(menu, entry) != nullptr) {
    SlotViolation(slots::kAddMenuEntry,
                  "the menu " + TagText(menu) + " has an entry " + TagText(entry) + " already");
    return 0;
  }
  m->entries.push_back(MenuEntry{entry, name, 0});
  return 1;
}

void StandInHost::SetMenuEntryFlag(std::int32_t, Tag bar, Tag menu, Tag entry, std::int32_t flag) {
  MenuEntry* e = bar == vantorel::kMenuBarTag ? ui_.FindMenuEntry(menu, entry) : nullptr;
  if (e == nullptr) {
    SlotViolation(slots::kSetMenuEntryFlag, "no entry " + TagText(entry) + " in menu " +
                                                TagText(menu) + " of menu bar " + TagText(bar));
    return;
  }
  if (flag != 0 && flag != 1) {
    SlotViolation(slots::kSetMenuEntryFlag, "flag " + std::to_string(flag) + " is neither 0 nor 1");
    return;
  }
  e->flag = flag;
}

// --- Pop-up lists ---------------------------------------------------------------------

namespace {

WindowControl* FindPopupOrFlag(StandInHost& host, int slot, Tag window, Tag popup) {
  Window* w = host.ui().FindWindow(window);
  if (w == nullptr) {
    host.SlotViolation(slot, "there is no window " + TagText(window));
    return nullptr;
  }
  WindowControl* p = w->FindPopup(popup);
  if (p == nullptr) {
    host.SlotViolation(slot, "window " + TagText(window) + " has no pop-up list " + TagText(popup));
  }
  return p;
}

}  // namespace

// Appends an item. Its text must fit a plug-in's 32-byte buffer with its
// terminator when GetPopupText copies it back, so a longer text is refused, not
// cut.
void StandInHost::AppendPopupItem(Tag window, Tag popup, Tag item, const char* text) {
  WindowControl* p = FindPopupOrFlag(*this, slots::kAppendPopupItem, window, popup);
  if (p == nullptr) return;
  if (text == nullptr) {
    SlotViolation(slots::kAppendPopupItem, "no text for the item " + TagText(item));
    return;
  }
  std::size_t length = std::strlen(text);
  if (length > std::size_t(vantorel::kMaxPopupTextLength)) {
    SlotViolation(slots::kAppendPopupItem, "the text \"" + std::string(text) + "\" of item " +
                                               TagText(item) + " is " + std::to_string(length) +
                                               " characters; a pop-up item holds at most " +
                                               std::to_string(vantorel::kMaxPopupTextLength));
    return;
  }
  p->items.push_back(PopupItem{item, text});
}

void StandInHost::ClearPopup(Tag window, Tag popup) {
  WindowControl* p = FindPopupOrFlag(*this, slots::kClearPopup, window, popup);
  if (p == nullptr) return;
  p->items.clear();
  p->chosen = -1;
}

// Copies the chosen item's text with its terminator into the buffer, or an
// empty text when no item is chosen. Every item text fits 32 bytes, since
// none longer enters a pop-up.
void StandInHost::GetPopupText(Tag window, Tag popup, char* buffer) {
  WindowControl* p = FindPopupOrFlag(*this, slots::kGetPopupText, window, popup);
  if (p == nullptr) return;
  if (buffer == nullptr) {
    SlotViolation(slots::kGetPopupText, "a null buffer");
    return;
  }
  const std::string& text = p->chosen >= 0 ? p->items[std::size_t(p->chosen)].text : std::string();
  std::memcpy(buffer, text.c_str(), text.size() + 1);
}

}  // namespace standin
