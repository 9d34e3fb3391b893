#include "runner/flight/ui_driver.h"

namespace standin {

namespace {

Window& ShownWindow(StandInHost& host, vantorel::Tag tag) {
  Window* window = host.ui().FindWindow(tag);
  if (window == nullptr) throw UiDriverError("there is no window " + TagText(tag));
  if (!window->visible) throw UiDriverError("the window " + TagText(tag) + " is hidden");
  return *window;
}

std::string Join(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& text : texts) all += (all.empty() ? "\"" : ", \"") + text + "\"";
  return all.empty() ? "no items" : all;
}

}  // namespace

std::string GliderCountText(int count) {
  switch (count) {
    case 0:
      return "-NO gliders";
    case 1:
      return "- 1 glider ";
    case 2:
      return "- 2 gliders";
    case 3:
      return "- 3 gliders";
  }
  throw UiDriverError("the options window offers 0 to 3 gliders, not " + std::to_string(count));
}

void SetUpUserInterface(StandInHost& host) {
  host.SetUpMenus();
  host.RegisterKeyCommands();
}

void SelectMenuEntry(StandInHost& host, vantorel::Tag menu, vantorel::Tag entry) {
  if (host.ui().FindMenuEntry(menu, entry) == nullptr) {
    throw UiDriverError("the menu bar has no entry " + TagText(entry) + " in a menu " +
                        TagText(menu));
  }
  host.UiEvent(vantorel::kMenuBarTag, menu, vantorel::kSelectEventTag, entry);
}

void SelectGliders(StandInHost& host) { SelectMenuEntry(host, kPluginsMenu, kGlidersEntry); }

void ChoosePopupItem(StandInHost& host, vantorel::Tag window, vantorel::Tag popup,
                     const std::string& text) {
  WindowControl* list = ShownWindow(host, window).FindPopup(popup);
  if (list == nullptr) {
    throw UiDriverError("the window " + TagText(window) + " has no pop-up list " + TagText(popup));
  }
  for (std::size_t i = 0; i < list->items.size(); ++i) {
    if (list->items[i].text == text) {
      list->chosen = int(i);
      return;
    }
  }
  throw UiDriverError("the pop-up list " + TagText(popup) + " shows no item \"" + text +
                      "\"; it shows " + Join(host.ui().FindWindow(window)->PopupTexts(popup)));
}

void ChoosePopupItem(StandInHost& host, const std::string& text) {
  ChoosePopupItem(host, kOptionsWindow, kCountPopup, text);
}

void CloseWindow(StandInHost& host, vantorel::Tag window) {
  ShownWindow(host, window).visible = false;
}

void PressButton(StandInHost& host, vantorel::Tag window, vantorel::Tag button) {
  WindowControl* control = ShownWindow(host, window).FindControl(button);
  if (control == nullptr || control->kind != WindowControl::Kind::kButton) {
    throw UiDriverError("the window " + TagText(window) + " has no button " + TagText(button));
  }
  host.UiEvent(window, button, vantorel::kButtonEventTag, vantorel::Tag(0));
}

void PressOk(StandInHost& host) { PressButton(host, kOptionsWindow, kOkButton); }

std::int32_t PressKey(StandInHost& host, vantorel::Tag command) {
  KeyBinding binding = host.ui().BindingOf(command);
  if (!binding.bound()) throw UiDriverError("no key is bound to " + TagText(command));
  return host.KeyEvent(binding.first, binding.second);
}

void ChooseGliderCount(StandInHost& host, int count) {
  std::string text = GliderCountText(count);
  SelectGliders(host);
  ChoosePopupItem(host, text);
  PressOk(host);
}

std::vector<std::string> OptionsPopupTexts(StandInHost& host) {
  Window* window = host.ui().FindWindow(kOptionsWindow);
  return window == nullptr ? std::vector<std::string>{} : window->PopupTexts(kCountPopup);
}

}  // namespace standin
