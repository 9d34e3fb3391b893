#include "host/core/object_lifecycle.h"

#include "abi/slots.h"
#include "host/core/host_event.h"

namespace standin {

namespace slots = vantorel::slots;

namespace {

// The two pushes that fit, for the text of one that does not.
std::string PushesThatFit() {
  auto n = [](int slot) { return std::to_string(slot); };
  return "neither a full push (" + n(slots::kSetObjectName) + ", " + n(slots::kSetObjectPosition) +
         ", " + n(slots::kSetObjectOrientation) + ", " + n(slots::kSetObjectSpeed) +
         ") nor the release push (" + n(slots::kSetObjectName) + ", " +
         n(slots::kSetObjectOrientation) + ", " + n(slots::kSetObjectSpeed) + ")";
}

}  // namespace

const char* StageName(ObjectStage stage) {
  switch (stage) {
    case ObjectStage::kCreated:
      return "created";
    case ObjectStage::kInWorld:
      return "in the world";
    case ObjectStage::kPushed:
      return "pushed by the plug-in";
    case ObjectStage::kReleased:
      return "released to the host's AI";
    case ObjectStage::kTakenBack:
      return "taken back";
  }
  return "?";
}

std::string ObjectLifecycle::PushSoFar(int slot) const {
  std::string so;
  switch (push_) {
    case PushProgress::kNamed:
      so = std::to_string(slots::kSetObjectName);
      break;
    case PushProgress::kPositioned:
    case PushProgress::kFullOriented:
      so = std::to_string(slots::kSetObjectName) + ", " + std::to_string(slots::kSetObjectPosition);
      if (push_ == PushProgress::kFullOriented) {
        so += ", " + std::to_string(slots::kSetObjectOrientation);
      }
      break;
    case PushProgress::kReleaseOriented:
      so = std::to_string(slots::kSetObjectName) + ", " +
           std::to_string(slots::kSetObjectOrientation);
      break;
    case PushProgress::kNone:
    case PushProgress::kFlagged:
      break;
  }
  if (slot == 0) return so;
  return so.empty() ? std::to_string(slot) : so + ", " + std::to_string(slot);
}

ObjectLifecycle::Verdict ObjectLifecycle::Advance(int slot, std::string_view objectName,
                                                  std::int64_t frame) {
  Verdict verdict;
  if (slot == slots::kReleaseObject) {
    if (stage_ == ObjectStage::kTakenBack) {
      verdict.refused = true;
      verdict.violation = std::string(objectName) + " taken back a second time (first in frame " +
                          std::to_string(takenBackFrame_) + ")";
      return verdict;
    }
    stage_ = ObjectStage::kTakenBack;
    push_ = PushProgress::kNone;
    takenBackFrame_ = frame;
    verdict.stepped = true;
    return verdict;
  }
  if (stage_ == ObjectStage::kTakenBack) {
    verdict.refused = true;
    verdict.violation = std::string(objectName) + " was taken back (slot " +
                        std::to_string(slots::kReleaseObject) + ") in frame " +
                        std::to_string(takenBackFrame_);
    return verdict;
  }
  if (slot == slots::kAddObjectToWorld) {
    if (stage_ != ObjectStage::kCreated) {
      verdict.refused = true;
      verdict.violation = std::string(objectName) + " is already in the world";
      return verdict;
    }
    stage_ = ObjectStage::kInWorld;
    verdict.stepped = true;
    return verdict;
  }

  // A push slot. The rest of a push already flagged is not flagged again.
  const bool hostsAi = stage_ == ObjectStage::kReleased;
  if (push_ == PushProgress::kFlagged && slot != slots::kSetObjectName) {
    if (slot == slots::kSetObjectSpeed) push_ = PushProgress::kNone;
    verdict.refused = hostsAi;
    return verdict;
  }
  if (stage_ == ObjectStage::kCreated || hostsAi) {
    verdict.refused = hostsAi;
    verdict.violation =
        std::string(objectName) +
        (hostsAi ? " was pushed after its release push handed it to the host's AI"
                 : " was pushed before slot " + std::to_string(slots::kAddObjectToWorld) +
                       " put it into the world");
    push_ = slot == slots::kSetObjectSpeed ? PushProgress::kNone : PushProgress::kFlagged;
    return verdict;
  }
  return AdvancePush(slot, objectName);
}

void ObjectLifecycle::EndTimeSlice() {
  if (towPhase_ == TowPhase::kTowed && !fullPushInSlice_ && stage_ != ObjectStage::kTakenBack) {
    towPhase_ = TowPhase::kHolding;
  }
  fullPushInSlice_ = false;
}

// In the world or pushed: the push goes on, ends, or fits neither push.
ObjectLifecycle::Verdict ObjectLifecycle::AdvancePush(int slot, std::string_view objectName) {
  Verdict verdict;
  // Only for a violation, before the stage changes.
  auto where = [&] { return std::string(objectName) + " (" + StageName(stage_) + ")"; };
  PushProgress next = PushProgress::kFlagged;
  switch (slot) {
    case slots::kSetObjectName:
      if (push_ != PushProgress::kNone && push_ != PushProgress::kFlagged) {
        verdict.violation = where() + " got the push " + PushSoFar(0) + " and no slot " +
                            std::to_string(slots::kSetObjectSpeed) + " before a new push";
      }
      push_ = PushProgress::kNamed;
      return verdict;
    case slots::kSetObjectPosition:
      if (push_ == PushProgress::kNamed) next = PushProgress::kPositioned;
      break;
    case slots::kSetObjectOrientation:
      if (push_ == PushProgress::kNamed) next = PushProgress::kReleaseOriented;
      if (push_ == PushProgress::kPositioned) next = PushProgress::kFullOriented;
      break;
    case slots::kSetObjectSpeed:
      if (push_ == PushProgress::kFullOriented) {
        // The first full push lines the glider up; every later one tows it.
        towPhase_ = stage_ == ObjectStage::kPushed ? TowPhase::kTowed : TowPhase::kLinedUp;
        fullPushInSlice_ = true;
        stage_ = ObjectStage::kPushed;
        push_ = PushProgress::kNone;
        verdict.stepped = true;
        return verdict;
      }
      if (push_ == PushProgress::kReleaseOriented) {
        towPhase_ = TowPhase::kFree;
        stage_ = ObjectStage::kReleased;
        push_ = PushProgress::kNone;
        verdict.stepped = true;
        return verdict;
      }
      break;
    default:
      return verdict;
  }
  if (next == PushProgress::kFlagged) {
    verdict.violation =
        where() + " got the push " + PushSoFar(slot) + ", which is " + PushesThatFit();
    if (slot == slots::kSetObjectSpeed) next = PushProgress::kNone;
  }
  push_ = next;
  return verdict;
}

}  // namespace standin
