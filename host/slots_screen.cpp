// Host slots that announce windows and show on-screen messages.
#include "host/stand_in_host.h"

namespace standin {

// The host keeps the announcement: a window built under that tag gets its
// view object from the plug-in's CreateWindowObject (slot 374).
void StandInHost::RegisterWindowKind(std::uint32_t, vantorel::Tag kind, vantorel::Tag tag) {
  ui_.Announce(kind, tag);
}

void StandInHost::ShowMessage(const char* text, std::int32_t duration) {
  if (text == nullptr) {
    Violation("slot 229: a null message text");
    return;
  }
  messages_.push_back(ScreenMessage{text, duration, frame_});
}

}  // namespace standin
