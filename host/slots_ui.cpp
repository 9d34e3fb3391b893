// Host slots of the user interface: the menu bar, windows, pop-up lists and
// key commands.
#include "host/stand_in_host.h"

namespace standin {

using vantorel::Tag;

// TODO(ui): answer from the user interface model.
std::int32_t StandInHost::GetKeyBinding(Tag, std::int32_t*, std::int32_t*) {
  Violation("host slot 359 is not answered yet");
  return 0;
}
std::int32_t StandInHost::RegisterKeyCommand(Tag, const char*, std::int32_t, std::int32_t) {
  Violation("host slot 360 is not answered yet");
  return 0;
}
void StandInHost::AcknowledgeKeyCommand(Tag) { Violation("host slot 373 is not answered yet"); }
void StandInHost::OpenWindow(Tag, const char*, void*) {
  Violation("host slot 374 is not answered yet");
}
std::int32_t StandInHost::WindowExists(Tag) {
  Violation("host slot 377 is not answered yet");
  return 0;
}
void StandInHost::AddMenu(std::int32_t, Tag, Tag, const char*) {
  Violation("host slot 388 is not answered yet");
}
std::int32_t StandInHost::AddMenuEntry(std::int32_t, Tag, Tag, Tag, const char*) {
  Violation("host slot 389 is not answered yet");
  return 0;
}
void StandInHost::SetMenuEntryFlag(std::int32_t, Tag, Tag, Tag, std::int32_t) {
  Violation("host slot 393 is not answered yet");
}
void StandInHost::AppendPopupItem(Tag, Tag, Tag, const char*) {
  Violation("host slot 395 is not answered yet");
}
void StandInHost::ClearPopup(Tag, Tag) { Violation("host slot 398 is not answered yet"); }
void StandInHost::GetPopupText(Tag, Tag, char*) {
  Violation("host slot 400 is not answered yet");
}
void StandInHost::ShowWindow(Tag) { Violation("host slot 520 is not answered yet"); }
void StandInHost::HideWindow(Tag) { Violation("host slot 521 is not answered yet"); }

}  // namespace standin
