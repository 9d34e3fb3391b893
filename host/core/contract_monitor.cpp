#include "host/core/contract_monitor.h"

namespace standin {

namespace slots = vantorel::slots;

ContractMonitor::ContractMonitor(StandInHost& host)
    : host_(host),
      listener_(host.AddEventListener([this](const HostEvent& event) { See(event); })) {}

ContractMonitor::~ContractMonitor() { host_.RemoveEventListener(listener_); }

void ContractMonitor::Check() {
  // The host keeps a taken-back object's memory, so a write through a stale
  // pointer lands where it can be seen.
  for (const std::unique_ptr<HostObject>& glider : host_.objects().all()) {
    if (glider->kind != HostObject::Kind::kGlider) continue;
    int word = glider->FirstWordWrittenSinceRelease();
    if (word < 0 || !writtenAfterRelease_.insert(glider->id).second) continue;
    host_.Flag(Violation::Of("the plug-in wrote word " + std::to_string(word) + " of " +
                                 ObjectName(*glider) + " after slot " +
                                 std::to_string(slots::kReleaseObject) + " took it back in frame " +
                                 std::to_string(glider->takenBackFrame()),
                             glider->id)
                   .At(Violation::Level::kContract));
  }
}

// Slot calls reach here when they return; calls into the plug-in when they
// begin; exports when they return (after the slot calls they made).
void ContractMonitor::See(const HostEvent& event) {
  switch (event.kind) {
    case HostEvent::Kind::kSlot:
      SeeSlot(event);
      break;
    case HostEvent::Kind::kCallback:
      Check();
      break;
    case HostEvent::Kind::kExport:
      break;
  }
}

void ContractMonitor::SeeSlot(const HostEvent& event) {
  const HostEvent* enclosing = host_.callInProgress();
  if (enclosing != nullptr && enclosing->kind == HostEvent::Kind::kExport &&
      enclosing->name != vantorel::exports::kDLLInit) {
    host_.Flag(Violation::InEntry(enclosing->name, "host slot " + std::to_string(event.number) +
                                                       " called during " +
                                                       std::string(enclosing->name) +
                                                       ", outside the plug-in's callbacks")
                   .Concerning(event.number)
                   .At(Violation::Level::kContract));
  }
}

}  // namespace standin
