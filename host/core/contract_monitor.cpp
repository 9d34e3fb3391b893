#include "host/core/contract_monitor.h"

namespace standin {

namespace slots = vantorel::slots;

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

// Calls into the plug-in reach here when they begin, exports when they
// return (after the slot calls they made).
void ContractMonitor::SeeCall(const HostEvent& event) {
  if (event.kind == HostEvent::Kind::kCallback) Check();
}

void ContractMonitor::SeeSlotInExport(const HostEvent& event) {
  const HostEvent& enclosing = *host_.callInProgress();
  if (enclosing.name != vantorel::exports::kDLLInit) {
    host_.Flag(Violation::InEntry(enclosing.name, "host slot " + std::to_string(event.number) +
                                                      " called during " +
                                                      std::string(enclosing.name) +
                                                      ", outside the plug-in's callbacks")
                   .Concerning(event.number)
                   .At(Violation::Level::kContract));
  }
}

}  // namespace standin
