#include "host/host_objects.h"

namespace standin {

namespace {
// The first word the host puts in a new object: a marker and the object's id.
constexpr std::uint32_t kHostWordMarker = 0x4F420000;
constexpr std::uint32_t kHostWordPattern = 0x5EED0000;
}  // namespace

std::uint32_t HostObject::HostWord(int i) const {
  if (kind != Kind::kGlider) return 0;
  return kHostWordPattern ^ (std::uint32_t(id) << 8) ^ std::uint32_t(i);
}

int HostObject::FirstChangedHostWord() const {
  for (int i = 1; i < 16; ++i) {
    if (words[i] != HostWord(i)) return i;
  }
  return 0;
}

int HostObject::FirstWordWrittenSinceRelease() const {
  if (state != State::kReleased) return -1;
  for (int i = 0; i < 16; ++i) {
    if (words[i] != wordsAtRelease[i]) return i;
  }
  return -1;
}

std::vector<int> HostObject::SlotsInFrame(std::int64_t frame) const {
  std::vector<int> slots;
  for (const Call& call : history) {
    if (call.frame == frame) slots.push_back(call.slot);
  }
  return slots;
}

HostObject& ObjectRegistry::Create(HostObject::Kind kind, std::string model) {
  auto object = std::make_unique<HostObject>();
  object->id = int(objects_.size()) + 1;
  object->kind = kind;
  object->model = std::move(model);
  object->words[0] = kHostWordMarker | std::uint32_t(object->id);
  for (int i = 1; i < 16; ++i) object->words[i] = object->HostWord(i);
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

std::vector<HostObject*> ObjectRegistry::Gliders() const {
  std::vector<HostObject*> gliders;
  for (const auto& object : objects_) {
    if (object->kind == HostObject::Kind::kGlider) gliders.push_back(object.get());
  }
  return gliders;
}

}  // namespace standin
