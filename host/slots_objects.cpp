// Host slots that create, change and take back host objects.
//
// A glider object goes through created (slot 2), in the world (177), pushed
// (147, 119, 121, 129, any number of times) and taken back (4). Every call is
// checked against that life: a handle that is no live glider's, a push before
// 177, a second 177, a release of an object that is not live or whose first
// word was not zeroed, and two different names in one 147 are violations.
#include <cstdio>
#include <cstring>

#include "host/stand_in_host.h"

namespace standin {

using vantorel::HostOrientation;
using vantorel::HostPosition;

namespace {

std::string Hex(std::uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", value);
  return buffer;
}

std::string ObjectName(const HostObject& object) { return "object#" + std::to_string(object.id); }

}  // namespace

void* StandInHost::NewObject(std::int32_t reference) {
  if (reference != kReferenceNumber) {
    Violation("slot 0: reference number " + std::to_string(reference) + " is not the plug-in's");
  }
  if (objects_.TakeWindowObjectFailure()) return nullptr;
  return objects_.Create(HostObject::Kind::kWindow, "").address();
}

void* StandInHost::CreateModelObject(const char* model, std::int32_t reference) {
  if (reference != kReferenceNumber) {
    Violation("slot 2: reference number " + std::to_string(reference) + " is not the plug-in's");
    return nullptr;
  }
  if (model == nullptr) {
    Violation("slot 2: a null model file name");
    return nullptr;
  }
  bool known = false;
  for (const std::string& name : objects_.knownModels) known = known || name == model;
  if (!known) return nullptr;
  int request = ++objects_.modelRequests;
  if (objects_.refuseModelObject && objects_.refuseModelObject(request)) return nullptr;
  HostObject& object = objects_.Create(HostObject::Kind::kGlider, model);
  object.createdFrame = frame_;
  return object.address();
}

HostObject* StandInHost::GliderForStateCall(int slot, void* handle) {
  const std::string where = "slot " + std::to_string(slot) + ": ";
  HostObject* object = objects_.FindByHandle(handle);
  if (object == nullptr) {
    if (HostObject* byAddress = objects_.FindByAddress(handle)) {
      Violation(where + ObjectName(*byAddress) + " passed where its handle (object + 8) belongs");
    } else {
      Violation(where + "a handle that is no host object's");
    }
    return nullptr;
  }
  object->history.push_back({slot, frame_});
  if (object->kind != HostObject::Kind::kGlider) {
    Violation(where + ObjectName(*object) + " is a window object, not a glider");
    return nullptr;
  }
  if (object->state == HostObject::State::kReleased) {
    Violation(where + ObjectName(*object) + " was taken back (slot 4) in frame " +
              std::to_string(object->releasedFrame));
    return nullptr;
  }
  if (int word = object->FirstChangedHostWord(); word != 0) {
    Violation(where + ObjectName(*object) + ": the plug-in changed word " + std::to_string(word) +
              ", which is the host's");
  }
  if (slot != 177 && !object->inWorld) {
    Violation(where + ObjectName(*object) + " was pushed before slot 177 put it into the world");
  }
  return object;
}

void StandInHost::AddObjectToWorld(void* handle) {
  HostObject* object = GliderForStateCall(177, handle);
  if (object == nullptr) return;
  if (object->inWorld) {
    Violation("slot 177: " + ObjectName(*object) + " is already in the world");
    return;
  }
  object->inWorld = true;
}

void StandInHost::SetObjectName(void* handle, const char* name, const char* again) {
  HostObject* object = GliderForStateCall(147, handle);
  if (object == nullptr) return;
  if (name == nullptr || again == nullptr) {
    Violation("slot 147: a null name for " + ObjectName(*object));
    return;
  }
  if (std::strcmp(name, again) != 0) {
    Violation("slot 147: two different names for " + ObjectName(*object) + ": \"" + name +
              "\" and \"" + again + "\"");
  }
  object->name = name;
  ++object->pushCalls;
}

void StandInHost::SetObjectPosition(void* handle, const HostPosition* position) {
  HostObject* object = GliderForStateCall(119, handle);
  if (object == nullptr) return;
  if (position == nullptr) {
    Violation("slot 119: a null position for " + ObjectName(*object));
    return;
  }
  object->position = *position;
  ++object->pushCalls;
}

void StandInHost::SetObjectOrientation(void* handle, const HostOrientation* orientation) {
  HostObject* object = GliderForStateCall(121, handle);
  if (object == nullptr) return;
  if (orientation == nullptr) {
    Violation("slot 121: a null orientation for " + ObjectName(*object));
    return;
  }
  object->orientation = *orientation;
  ++object->pushCalls;
}

void StandInHost::SetObjectSpeed(void* handle, const float* speed) {
  HostObject* object = GliderForStateCall(129, handle);
  if (object == nullptr) return;
  if (speed == nullptr) {
    Violation("slot 129: a null speed for " + ObjectName(*object));
    return;
  }
  object->speed = *speed;
  ++object->pushCalls;
}

void StandInHost::ReleaseObject(void* address) {
  HostObject* object = objects_.FindByAddress(address);
  if (object == nullptr) {
    if (HostObject* byHandle = objects_.FindByHandle(address)) {
      Violation("slot 4: the handle of " + ObjectName(*byHandle) +
                " passed where the object belongs");
    } else {
      Violation("slot 4: a pointer that is no host object");
    }
    return;
  }
  object->history.push_back({4, frame_});
  if (object->kind != HostObject::Kind::kGlider) {
    Violation("slot 4: " + ObjectName(*object) + " is a window object; the host keeps those");
    return;
  }
  if (object->state == HostObject::State::kReleased) {
    Violation("slot 4: " + ObjectName(*object) + " taken back a second time (first in frame " +
              std::to_string(object->releasedFrame) + ")");
    return;
  }
  if (object->firstWord() != 0) {
    Violation("slot 4: the first word of " + ObjectName(*object) + " is " +
              Hex(object->firstWord()) + ", not 0");
  }
  if (int word = object->FirstChangedHostWord(); word != 0) {
    Violation("slot 4: " + ObjectName(*object) + ": the plug-in changed word " +
              std::to_string(word) + ", which is the host's");
  }
  object->state = HostObject::State::kReleased;
  std::memcpy(object->wordsAtRelease, object->words, sizeof object->words);
  object->releasedFrame = frame_;
  object->inWorld = false;
}

void StandInHost::TakeObjectWord(std::uint32_t) {}

}  // namespace standin
