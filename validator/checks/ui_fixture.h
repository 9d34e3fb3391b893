// A plug-in whose menus and key commands are set up, as the host sets them
// up after DLLInit, for tests that drive the user interface.
#pragma once

#include <string>
#include <vector>

#include "runner/flight/ui_driver.h"
#include "validator/checks/plugin_fixture.h"

namespace validator::checks {

// The slot numbers of the calls, in order.
inline std::vector<int> SlotNumbers(const std::vector<standin::HostEvent>& calls) {
  std::vector<int> numbers;
  for (const standin::HostEvent& call : calls) numbers.push_back(call.number);
  return numbers;
}

class UiTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    SetUpUserInterface(host);
    host.ClearEvents();
  }

  standin::Window& OptionsWindow() {
    standin::Window* window = host.ui().FindWindow(standin::kOptionsWindow);
    if (window == nullptr) throw standin::UiDriverError("the options window was never opened");
    return *window;
  }
  std::int32_t GlidersFlag() {
    return host.ui().FindMenuEntry(standin::kPluginsMenu, standin::kGlidersEntry)->flag;
  }
  // What the next selection of "Gliders" offers tells the requested count
  // apart: none requested offers the three counts, some only "-NO gliders".
  bool GlidersRequested() {
    SelectGliders(host);
    return OptionsPopupTexts(host) == std::vector<std::string>{"-NO gliders"};
  }
  // Puts an item into the options window's pop-up as a window file would.
  void AddPopupItem(const std::string& text) {
    OptionsWindow()
        .FindPopup(standin::kCountPopup)
        ->items.push_back(standin::PopupItem{vantorel::MakeTag("test"), text});
  }
};

inline const std::vector<std::string> kThreeCounts = {"- 1 glider ", "- 2 gliders", "- 3 gliders"};

}  // namespace validator::checks
