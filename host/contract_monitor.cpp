#include "host/contract_monitor.h"

#include <cstdio>
#include <utility>

namespace standin {

namespace {

// The slots that change a glider object's state, by handle.
bool IsStateCall(int slot) {
  return slot == 147 || slot == 119 || slot == 121 || slot == 129 || slot == 177;
}

std::string GliderName(std::int64_t id) { return "object#" + std::to_string(id); }

}  // namespace

ContractMonitor::ContractMonitor(StandInHost& host)
    : host_(host), previous_(std::move(host.onEvent)) {
  host_.onEvent = [this](const HostEvent& event) {
    if (previous_) previous_(event);
    See(event);
  };
}

ContractMonitor::~ContractMonitor() { host_.onEvent = std::move(previous_); }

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
                    GliderName(glider->id) + " after slot 4 took it back in frame " +
                    std::to_string(glider->releasedFrame));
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

const HostEvent* ContractMonitor::EnclosingCall() const {
  const std::vector<HostEvent>& events = host_.events();
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    if (it->kind != HostEvent::Kind::kSlot) return &*it;
  }
  return nullptr;
}

void ContractMonitor::SeeSlot(const HostEvent& event) {
  const HostEvent* enclosing = EnclosingCall();
  if (enclosing != nullptr && enclosing->kind == HostEvent::Kind::kExport &&
      enclosing->name != "DLLInit") {
    host_.Violation("contract: host slot " + std::to_string(event.number) + " called during " +
                    enclosing->name + ", outside the plug-in's callbacks");
  }

  if (event.number == 2 && event.result && event.result->kind == Arg::Kind::kObject) {
    gliders_[event.result->integer] = Glider{host_.frame()};
    Check();
  } else if (IsStateCall(event.number)) {
    SeeStateCall(event);
  } else if (event.number == 229 && !event.args.empty()) {
    const Arg& text = event.args[0];
    if (text.kind == Arg::Kind::kText && !IsStatusLine(text.text)) {
      host_.Violation("contract: on-screen text \"" + text.text +
                      "\" is none of the plug-in's status lines");
    }
  }
}

void ContractMonitor::SeeStateCall(const HostEvent& event) {
  if (event.args.empty() || event.args[0].kind != Arg::Kind::kObject) return;
  auto it = gliders_.find(event.args[0].integer);
  if (it == gliders_.end()) return;  // no glider: the host's slot has said so
  const std::int64_t id = it->first;
  Glider& glider = it->second;

  if (glider.releasePushed) {
    host_.Violation("contract: slot " + std::to_string(event.number) + " to " + GliderName(id) +
                    " after its release push");
  }
  switch (event.number) {
    case 147:
      glider.positionInPush = false;
      break;
    case 119:
      glider.positionInPush = true;
      if (host_.frame() != glider.createdFrame) {
        if (towFrame_ != host_.frame()) {
          towFrame_ = host_.frame();
          towedThisFrame_.clear();
        }
        towedThisFrame_.insert(id);
        if (towedThisFrame_.size() == 2) {
          std::string towed;
          for (std::int64_t other : towedThisFrame_) {
            towed += (towed.empty() ? "" : " and ") + GliderName(other);
          }
          host_.Violation("contract: " + towed + " both towed in frame " +
                          std::to_string(host_.frame()) + "; one glider is towed at a time");
        }
      }
      break;
    case 129:
      // The speed ends a push; one that carried no position is a release.
      if (!glider.positionInPush) glider.releasePushed = true;
      glider.positionInPush = false;
      break;
    default:
      break;
  }
}

}  // namespace standin
