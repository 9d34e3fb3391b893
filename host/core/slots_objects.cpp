// Host slots that create, change and take back host objects.
//
// Every call to a glider object advances its life (ObjectRegistry::Advance,
// host/core/object_lifecycle.h), which names a call that fits no stage: a push
// before AddObjectToWorld, a second AddObjectToWorld, a push that is neither
// a full push nor the release push, a push after the release push, anything
// after ReleaseObject. The slots check the rest: a handle that is no
// glider's, words of the host's that the plug-in changed, a first word not
// zeroed at ReleaseObject and null arguments. Two different names in one
// SetObjectName break Vantorel's rules, not the contract
// (runner/flight/vantorel_rules.cpp).
#include <cstdio>

#include "host/core/stand_in_host.h"

namespace standin {

using vantorel::HostOrientation;
using vantorel::HostPosition;
namespace slots = vantorel::slots;

namespace {

std::string Hex(std::uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", value);
  return buffer;
}

}  // namespace

void* StandInHost::NewObject(std::int32_t reference) {
  if (reference != kReferenceNumber) {
    SlotViolation(slots::kNewObject,
                  "reference number " + std::to_string(reference) + " is not the plug-in's");
  }
  if (objects_.TakeWindowObjectFailure()) return nullptr;
  return objects_.Create(HostObject::Kind::kWindow, "", frame_).address();
}

void* StandInHost::CreateModelObject(const char* model, std::int32_t reference) {
  if (reference != kReferenceNumber) {
    SlotViolation(slots::kCreateModelObject,
                  "reference number " + std::to_string(reference) + " is not the plug-in's");
    return nullptr;
  }
  if (model == nullptr) {
    SlotViolation(slots::kCreateModelObject, "a null model file name");
    return nullptr;
  }
  bool known = false;
  for (const std::string& name : objects_.knownModels) known = known || name == model;
  if (!known) return nullptr;
  int request = ++objects_.modelRequests;
  if (objects_.refuseModelObject && objects_.refuseModelObject(request)) return nullptr;
  return objects_.Create(HostObject::Kind::kGlider, model, frame_).address();
}

void StandInHost::StateCall(int slot, void* handle, TakeValues takeValues) {
  HostObject* object = objects_.FindByHandle(handle);
  if (object == nullptr) {
    if (HostObject* byAddress = objects_.FindByAddress(handle)) {
      SlotViolation(slot,
                    ObjectName(*byAddress) + " passed where its handle (object + " +
                        std::to_string(vantorel::kObjectHandleOffset) + ") belongs",
                    byAddress->id);
    } else {
      SlotViolation(slot, "a handle that is no host object's");
    }
    return;
  }
  object->NoteCall(slot, frame_);
  if (object->kind != HostObject::Kind::kGlider) {
    SlotViolation(slot, ObjectName(*object) + " is a window object, not a glider", object->id);
    return;
  }
  // A call to an object taken back is refused before anything else is
  // looked at: its memory is no longer the plug-in's.
  if (object->stage() != ObjectStage::kTakenBack) {
    if (int word = object->FirstChangedHostWord(); word != 0) {
      SlotViolation(slot,
                    ObjectName(*object) + ": the plug-in changed word " + std::to_string(word) +
                        ", which is the host's",
                    object->id);
    }
  }
  ObjectLifecycle::Verdict verdict = objects_.Advance(*object, slot, frame_, takeValues);
  if (!verdict.violation.empty()) SlotViolation(slot, std::move(verdict.violation), object->id);
}

void StandInHost::AddObjectToWorld(void* handle) {
  StateCall(slots::kAddObjectToWorld, handle, {});
}

void StandInHost::SetObjectName(void* handle, const char* name, const char* again) {
  const char* const names[2] = {name, again};
  auto take = [this, &names](HostObject& object) {
    if (names[0] == nullptr || names[1] == nullptr) {
      SlotViolation(slots::kSetObjectName, "a null name for " + ObjectName(object), object.id);
      return;
    }
    // The same name in every push, as a rule: compared, not copied.
    if (object.name != names[0]) object.name = names[0];
  };
  StateCall(slots::kSetObjectName, handle, TakeValues::Of(take));
}

void StandInHost::SetObjectPosition(void* handle, const HostPosition* position) {
  auto take = [&](HostObject& object) {
    if (position == nullptr) {
      SlotViolation(slots::kSetObjectPosition, "a null position for " + ObjectName(object),
                    object.id);
      return;
    }
    object.position = *position;
  };
  StateCall(slots::kSetObjectPosition, handle, TakeValues::Of(take));
}

void StandInHost::SetObjectOrientation(void* handle, const HostOrientation* orientation) {
  auto take = [&](HostObject& object) {
    if (orientation == nullptr) {
      SlotViolation(slots::kSetObjectOrientation, "a null orientation for " + ObjectName(object),
                    object.id);
      return;
    }
    object.orientation = *orientation;
  };
  StateCall(slots::kSetObjectOrientation, handle, TakeValues::Of(take));
}

void StandInHost::SetObjectSpeed(void* handle, const float* speed) {
  auto take = [&](HostObject& object) {
    if (speed == nullptr) {
      SlotViolation(slots::kSetObjectSpeed, "a null speed for " + ObjectName(object), object.id);
      return;
    }
    object.speed = *speed;
  };
  StateCall(slots::kSetObjectSpeed, handle, TakeValues::Of(take));
}

void StandInHost::ReleaseObject(void* address) {
  constexpr int slot = slots::kReleaseObject;
  HostObject* object = objects_.FindByAddress(address);
  if (object == nullptr) {
    if (HostObject* byHandle = objects_.FindByHandle(address)) {
      SlotViolation(slot,
                    "the handle of " + ObjectName(*byHandle) + " passed where the object belongs",
                    byHandle->id);
    } else {
      SlotViolation(slot, "a pointer that is no host object");
    }
    return;
  }
  object->NoteCall(slots::kReleaseObject, frame_);
  if (object->kind != HostObject::Kind::kGlider) {
    SlotViolation(slot, ObjectName(*object) + " is a window object; the host keeps those",
                  object->id);
    return;
  }
  if (object->stage() != ObjectStage::kTakenBack) {
    if (object->firstWord() != 0) {
      SlotViolation(slot,
                    "the first word of " + ObjectName(*object) + " is " + Hex(object->firstWord()) +
                        ", not 0",
                    object->id);
    }
    if (int word = object->FirstChangedHostWord(); word != 0) {
      SlotViolation(slot,
                    ObjectName(*object) + ": the plug-in changed word " + std::to_string(word) +
                        ", which is the host's",
                    object->id);
    }
  }
  ObjectLifecycle::Verdict verdict = objects_.Advance(*object, slot, frame_);
  if (!verdict.violation.empty()) SlotViolation(slot, std::move(verdict.violation), object->id);
}

void StandInHost::TakeObjectWord(std::uint32_t) {}

}  // namespace standin
