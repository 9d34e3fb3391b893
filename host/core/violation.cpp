#include "host/core/violation.h"

#include "host/core/host_event.h"

namespace standin {

Violation Violation::InSlot(int slot, std::string text, int object) {
  Violation v;
  v.slot = slot;
  v.inSlotCall = true;
  v.object = object;
  v.text = std::move(text);
  return v;
}

Violation Violation::InEntry(std::string_view entry, std::string text, int object) {
  Violation v;
  v.entry = entry;
  v.object = object;
  v.text = std::move(text);
  return v;
}

Violation Violation::Of(std::string text, int object) {
  Violation v;
  v.object = object;
  v.text = std::move(text);
  return v;
}

std::string_view LevelOpening(Violation::Level level) {
  switch (level) {
    case Violation::Level::kHost:
      return "";
    case Violation::Level::kContract:
      return "contract: ";
    case Violation::Level::kBehaviour:
      return "behaviour: ";
  }
  return "";
}

std::string Violation::Sentence() const {
  std::string out(LevelOpening(level));
  if (inSlotCall) out += SlotText(slot);
  return out + text;
}

}  // namespace standin
