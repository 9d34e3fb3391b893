// The options window: opened from the "Gliders" menu entry, it offers in its
// pop-up list the glider counts that may be chosen next, and its OK button
// stores the chosen count in RequestedGliderCount, which the fleet applies on
// the next frame. The window is created once per load and hidden, never
// destroyed, after each OK.
#include "ui/options_window.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "fleet/fleet_inputs.h"
#include "kit/host_calls.h"
#include "ui/handlers.h"
#include "ui/tags.h"
#include "ui/window_object.h"

namespace vantorel {

char PopupTextBuffer[kPopupTextBufferSize];

namespace {

constexpr char kOptionsWindowFile[] = "Vantorel_Options.win";

// Every item text is this long with its terminator.
constexpr std::size_t kItemTextSize = sizeof "- 1 glider ";

// A pop-up item: its tag, its text (the OK handling compares it byte for
// byte) and the count it stands for.
struct CountItem {
  Tag tag;
  char text[kItemTextSize];
  std::uint16_t count;
};

constexpr CountItem kNoGliders = {kNoGlidersItemTag, "-NO gliders", 0};
constexpr CountItem kCountItems[] = {
    {kOneGliderItemTag, "- 1 glider ", 1},
    {kTwoGlidersItemTag, "- 2 gliders", 2},
    {kThreeGlidersItemTag, "- 3 gliders", 3},
};

static_assert(kItemTextSize <= kPopupTextBufferSize);
static_assert(std::char_traits<char>::length(kNoGliders.text) + 1 == kItemTextSize);
static_assert(std::ranges::all_of(kCountItems, [](const CountItem& item) {
  return std::char_traits<char>::length(item.text) + 1 == kItemTextSize;
}));

// Whether the chosen text is the item's, terminator included: what strcmp
// would answer, as a comparison of a fixed length against a constant, which
// the compiler folds into a few word compares. The buffer is longer than any
// item text, so the bytes read are the buffer's whatever the host wrote.
bool IsChosen(const CountItem& item) {
  return std::memcmp(PopupTextBuffer, item.text, kItemTextSize) == 0;
}

bool OptionsWindowExists() { return host::WindowExists(kOptionsWindowTag) != 0; }

void SetGlidersFlag(std::int32_t flag) {
  host::SetMenuEntryFlag(0, kMenuBarTag, kPluginsMenuTag, kGlidersEntryTag, flag);
}

void AppendCountItems() {
  for (const CountItem& item : kCountItems) {
    host::AppendPopupItem(kOptionsWindowTag, kCountPopupTag, item.tag, item.text);
  }
}

// "Gliders" selected while there are none: open the window the first time,
// re-show it later, and offer 1, 2 or 3.
void OfferCounts() {
  if (!OptionsWindowExists()) {
    // Without an object from the host the window cannot be opened; nothing
    // is changed, so the next selection tries again.
    void* object = TakeWindowObject();
    if (object == nullptr) return;
    host::OpenWindow(kOptionsWindowTag, kOptionsWindowFile, object);
    SetGlidersFlag(1);
    AppendCountItems();
    return;
  }
  SetGlidersFlag(1);
  host::ShowWindow(kOptionsWindowTag);
  host::ClearPopup(kOptionsWindowTag, kCountPopupTag);
  AppendCountItems();
}

// A selection while gliders are present: offer only "-NO gliders".
void OfferNoGliders() {
  if (!OptionsWindowExists()) return;
  host::ShowWindow(kOptionsWindowTag);
  host::ClearPopup(kOptionsWindowTag, kCountPopupTag);
  host::AppendPopupItem(kOptionsWindowTag, kCountPopupTag, kNoGliders.tag, kNoGliders.text);
}

// OK: the chosen text sets the count when it is one of the four items; the
// window hides either way.
void ConfirmChoice() {
  host::GetPopupText(kOptionsWindowTag, kCountPopupTag, PopupTextBuffer);
  if (IsChosen(kNoGliders)) {
    RequestedGliderCount = 0;
    SetGlidersFlag(0);
  } else {
    // Unrolled, each comparison is against constant bytes.
#pragma GCC unroll 3
    for (const CountItem& item : kCountItems) {
      if (IsChosen(item)) {
        RequestedGliderCount = item.count;
        break;
      }
    }
  }
  if (OptionsWindowExists()) host::HideWindow(kOptionsWindowTag);
}

}  // namespace

void VANTOREL_CDECL HandleUiEvent(std::uint32_t, Tag window, Tag control, Tag event, Tag item) {
  if (event == kSelectEventTag) {
    if (control != kPluginsMenuTag) return;
    if (RequestedGliderCount != 0) {
      OfferNoGliders();
    } else if (item == kGlidersEntryTag) {
      OfferCounts();
    }
    return;
  }
  if (window == kOptionsWindowTag && control == kOkButtonTag) ConfirmChoice();
}

}  // namespace vantorel
