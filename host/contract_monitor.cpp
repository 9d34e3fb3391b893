#include "host/contract_monitor.h"

#include <cstdio>
#include <utility>

namespace standin {

namespace slots = vantorel::slots;

ContractMonitor::ContractMonitor(StandInHost& host)
    : host_(host), previous_(std::move(host.onEvent)) {
  host_.onEvent = [this](const HostEvent& event) {
    if (previous_) previous_(event);
    See(event);
  };
  stageListener_ = host_.objects().AddStageListener(
      [this](const HostObject& object, ObjectStage stage) { SeeStage(object, stage); });
}

ContractMonitor::~ContractMonitor() {
  host_.objects().RemoveStageListener(stageListener_);
  host_.onEvent = std::move(previous_);
}

bool ContractMonitor::IsStatusLine(const std::string& text) {
  if (text == "GLIDER DETACHED" || text == "NO GLIDERS : PLEASE DETACH") return true;
  for (int number = 0; number < kMaxGliders; ++number) {
    char line[32];
    std::snprintf(line, sizeof line, "GLIDER #%d ATTACHED", number);
    if (text == line) return true;
  }
  return false;
}

void ContractMonitor::Check() {
  int live = host_.objects().LiveCount(HostObject::Kind::kGlider);
  if (live > kMaxGliders && !tooManyGliders_) {
    host_.Violation("contract: " + std::to_string(live) + " glider objects alive at once; " +
                    "the plug-in keeps at most " + std::to_string(kMaxGliders));
  }
  tooManyGliders_ = live > kMaxGliders;

  // The host keeps a taken-back object's memory, so a write through a stale
  // pointer lands where it can be seen.
  for (HostObject* glider : host_.objects().Gliders()) {
    int word = glider->FirstWordWrittenSinceRelease();
    if (word < 0 || !writtenAfterRelease_.insert(glider->id).second) continue;
    host_.Violation("contract: the plug-in wrote word " + std::to_string(word) + " of " +
                    ObjectName(*glider) + " after slot " + std::to_string(slots::kReleaseObject) +
                    " took it back in frame " + std::to_string(glider->takenBackFrame()));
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
      enclosing->name != "DLLInit") {
    host_.Violation("contract: host slot " + std::to_string(event.number) + " called during " +
                    enclosing->name + ", outside the plug-in's callbacks");
  }

  if (event.number == slots::kShowMessage && !event.args.empty()) {
    const Arg& text = event.args[0];
    if (text.kind == Arg::Kind::kText && !IsStatusLine(text.text)) {
      host_.Violation("contract: on-screen text \"" + text.text +
                      "\" is none of the plug-in's status lines");
    }
  }
}

void ContractMonitor::SeeStage(const HostObject& object, ObjectStage stage) {
  if (object.kind != HostObject::Kind::kGlider) return;
  if (stage == ObjectStage::kCreated) {
    Check();
    return;
  }
  if (stage != ObjectStage::kPushed || host_.frame() == object.createdFrame) return;
  if (towFrame_ != host_.frame()) {
    towFrame_ = host_.frame();
    towedThisFrame_.clear();
  }
  towedThisFrame_.insert(object.id);
  if (towedThisFrame_.size() == 2) {
    std::string towed;
    for (int id : towedThisFrame_) {
      towed += (towed.empty() ? "" : " and ") + ObjectName(*host_.objects().FindById(id));
    }
    host_.Violation("contract: " + towed + " both towed in frame " + std::to_string(host_.frame()) +
                    "; one glider is towed at a time");
  }
}

}  // namespace standin
