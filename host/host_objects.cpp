#include "host/host_objects.h"

namespace standin {

namespace {
// The first word the host puts in a new object: a marker and the object's id.
constexpr std::uint32_t kHostWordMarker = 0x4F420000;
}  // namespace

HostObject& ObjectRegistry::Create(HostObject::Kind kind, std::string model) {
  auto object = std::make_unique<HostObject>();
  object->id = int(objects_.size()) + 1;
  object->kind = kind;
  object->model = std::move(model);
  object->words[0] = kHostWordMarker | std::uint32_t(object->id);
  objects_.push_back(std::move(object));
  return *objects_.back();
}

bool ObjectRegistry::TakeWindowObjectFailure() {
  if (windowObjectFailures_ <= 0) return false;
  --windowObjectFailures_;
  return true;
}

HostObject* ObjectRegistry::FindByAddress(const void* address) {
  for (auto& object : objects_) {
    if (object->address() == address) return object.get();
  }
  return nullptr;
}

HostObject* ObjectRegistry::FindByHandle(const void* handle) {
  for (auto& object : objects_) {
    if (object->handle() == handle) return object.get();
  }
  return nullptr;
}

Arg ObjectRegistry::Describe(const void* pointer) const {
  if (pointer == nullptr) return Arg::Null();
  for (const auto& object : objects_) {
    if (object->address() == pointer) return Arg::Object(object->id, false);
    if (object->handle() == pointer) return Arg::Object(object->id, true);
  }
  return Arg::Foreign();
}

int ObjectRegistry::LiveCount(HostObject::Kind kind) const {
  int count = 0;
  for (const auto& object : objects_) {
    if (object->kind == kind && object->state == HostObject::State::kLive) ++count;
  }
  return count;
}

}  // namespace standin
