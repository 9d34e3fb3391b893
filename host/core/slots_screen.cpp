// Host slots that announce windows and show on-screen messages.
#include "host/core/stand_in_host.h"

namespace standin {

namespace slots = vantorel::slots;
// The host keeps the announcement: a window built under that tag gets its
// view object from the plug-in's CreateWindowObject (OpenWindow).
void StandInHost::RegisterWindowKind(std::uint32_t, vantorel::Tag kind, vantorel::Tag tag) {
  ui_.Announce(kind, tag);
}

void StandInHost::ShowMessage(const char* text, std::int32_t duration) {
  if (text == nullptr) {
    SlotViolation(slots::kShowMessage, "a null message text");
    return;
  }
  messages_.push_back(ScreenMessage{text, duration, frame_});
}

}  // namespace standin
