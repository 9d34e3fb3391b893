#include "runner/flight/vantorel_rules.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "abi/callbacks.h"

namespace runner {

using standin::HostEvent;
using standin::HostObject;
using standin::ObjectStage;
using standin::Violation;
namespace slots = vantorel::slots;

VantorelRules::VantorelRules(standin::StandInHost& host) : host_(host) {
  // What See looks at: the calls into the plug-in as they begin, and two slots.
  eventListener_ = host_.AddEventListener(
      [this](const HostEvent& event) { See(event); },
      standin::StandInHost::EventFilter::Slots({slots::kShowMessage, slots::kSetObjectName},
                                               /*callbacks=*/true, /*exports=*/false));
  returnListener_ = host_.AddReturnListener([this](const HostEvent& event) { SeeReturn(event); });
  stageListener_ = host_.objects().AddStageListener(
      [this](const HostObject& object, ObjectStage stage) { SeeStage(object, stage); });
}

void VantorelRules::Flag(Violation violation) {
  host_.Flag(std::move(violation).At(Violation::Level::kBehaviour));
}

VantorelRules::~VantorelRules() {
  host_.objects().RemoveStageListener(stageListener_);
  host_.RemoveReturnListener(returnListener_);
  host_.RemoveEventListener(eventListener_);
}

namespace {
constexpr char kAttachedFormat[] = "GLIDER #%d ATTACHED";
}  // namespace

bool VantorelRules::IsStatusLine(const std::string& text) {
  return text == "GLIDER DETACHED" || text == "NO GLIDERS : PLEASE DETACH" ||
         AttachedGlider(text) >= 0;
}

int VantorelRules::AttachedGlider(const std::string& text) {
  for (int number = 0; number < kMaxGliders; ++number) {
    char line[32];
    std::snprintf(line, sizeof line, kAttachedFormat, number);
    if (text == line) return number;
  }
  return -1;
}

void VantorelRules::Check() {
  int live = host_.objects().LiveCount(HostObject::Kind::kGlider);
  if (live > kMaxGliders && !tooManyGliders_) {
    Flag(Violation::Of(std::to_string(live) +
                       " glider objects alive at once; the plug-in keeps at most " +
                       std::to_string(kMaxGliders)));
  }
  tooManyGliders_ = live > kMaxGliders;
}

// Slot calls reach here when they return, calls into the plug-in when they
// begin.
void VantorelRules::See(const HostEvent& event) {
  if (event.kind == HostEvent::Kind::kCallback) {
    Check();
    return;
  }
  if (event.kind != HostEvent::Kind::kSlot) return;
  if (event.number == slots::kShowMessage && !event.args.empty()) {
    const standin::Arg& text = event.args[0];
    if (text.kind == standin::Arg::Kind::kText && !IsStatusLine(text.text)) {
      Flag(Violation::Of("on-screen text \"" + text.text +
                         "\" is none of the plug-in's status lines")
               .Concerning(slots::kShowMessage));
    }
  }
  if (event.number == slots::kSetObjectName && event.args.size() == 3) {
    const standin::Arg& name = event.args[1];
    const standin::Arg& again = event.args[2];
    if (name.kind == standin::Arg::Kind::kText && again.kind == standin::Arg::Kind::kText &&
        name.text != again.text) {
      const standin::Arg& object = event.args[0];
      const bool known = object.kind == standin::Arg::Kind::kObject;
      std::string which = known ? "object#" + std::to_string(object.integer) : "an object";
      Flag(Violation::InSlot(
          slots::kSetObjectName,
          "two different names for " + which + ": \"" + name.text + "\" and \"" + again.text + "\"",
          known ? int(object.integer) : Violation::kNone));
    }
  }
}

void VantorelRules::SeeReturn(const HostEvent& event) {
  if (event.kind != HostEvent::Kind::kCallback ||
      event.number != vantorel::callbacks::kHandleKeyEvent || !event.result)
    return;
  std::int64_t answer = event.result->integer;
  if (answer != 0 && answer != 1) {
    Flag(Violation::InEntry(event.name, std::string(event.name) + " answered " +
                                            std::to_string(answer) + ", not 0 or 1"));
  }
}

void VantorelRules::SeeStage(const HostObject& object, ObjectStage stage) {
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
  auto at = std::lower_bound(towedThisFrame_.begin(), towedThisFrame_.end(), object.id);
  if (at == towedThisFrame_.end() || *at != object.id) towedThisFrame_.insert(at, object.id);
  if (towedThisFrame_.size() == 2) {
    std::string towed;
    for (int id : towedThisFrame_) {
      towed += (towed.empty() ? "" : " and ") + ObjectName(*host_.objects().FindById(id));
    }
    Flag(Violation::Of(towed + " both towed in frame " + std::to_string(host_.frame()) +
                           "; one glider is towed at a time",
                       object.id));
  }
}

}  // namespace runner
