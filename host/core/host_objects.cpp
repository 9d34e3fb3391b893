#include "host/core/host_objects.h"

#include <charconv>
#include <cstring>

#include <emmintrin.h>

namespace standin {

namespace {
// The first word the host puts in a new object: a marker and the object's id.
constexpr std::uint32_t kHostWordMarker = 0x4F420000;
constexpr std::uint32_t kHostWordPattern = 0x5EED0000;
}  // namespace

std::uint32_t HostObject::HostWord(int index) const {
  if (kind != Kind::kGlider) return 0;
  return kHostWordPattern ^ (std::uint32_t(id) << 8) ^ std::uint32_t(index);
}

#if defined(__GNUC__) || defined(__clang__)
__attribute__((target("sse2")))
#endif
int HostObject::FirstChangedHostWord() const {
  // All sixteen compared at once first, 16 bytes at a time (SSE2 is there on
  // every processor the host runs on): nearly always none changed.
  __m128i same = _mm_set1_epi32(-1);
  for (int i = 0; i < 16; i += 4) {
    __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i));
    __m128i made = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hostWords_ + i));
    same = _mm_and_si128(same, _mm_cmpeq_epi32(now, made));
  }
  // Word 0 is the plug-in's: its lane left out.
  if ((_mm_movemask_epi8(same) | 0xF) == 0xFFFF) return 0;
  for (int i = 1; i < 16; ++i) {
    if (words[i] != hostWords_[i]) return i;
  }
  return 0;
}

std::string ObjectName(const HostObject& object) { return "object#" + std::to_string(object.id); }

int HostObject::FirstWordWrittenSinceRelease() const {
  if (live()) return -1;
  for (int i = 0; i < 16; ++i) {
    if (words[i] != wordsAtRelease[i]) return i;
  }
  return -1;
}

void HostObject::DropOldCalls() {
  history.erase(history.begin(), history.end() - std::ptrdiff_t(kHistoryKept));
}

std::vector<int> HostObject::SlotsInFrame(std::int64_t frame) const {
  std::vector<int> slots;
  for (const Call& call : history) {
    if (call.frame == frame) slots.push_back(call.slot);
  }
  return slots;
}

HostObject& ObjectRegistry::Create(HostObject::Kind kind, std::string model, std::int64_t frame) {
  auto object = std::make_unique<HostObject>();
  object->id = int(objects_.size()) + 1;
  object->kind = kind;
  object->model = std::move(model);
  object->createdFrame = frame;
  constexpr std::string_view kLabel = "object#";
  kLabel.copy(object->label_, kLabel.size());
  std::to_chars_result end = std::to_chars(object->label_ + kLabel.size(),
                                           object->label_ + sizeof object->label_, object->id);
  object->labelSize_ = std::size_t(end.ptr - object->label_);
  object->words[0] = kHostWordMarker | std::uint32_t(object->id);
  for (int i = 1; i < 16; ++i) object->words[i] = object->hostWords_[i] = object->HostWord(i);
  objects_.push_back(std::move(object));
  TellListeners(*objects_.back());
  return *objects_.back();
}

int ObjectRegistry::AddStageListener(StageListener listener) {
  stageListeners_.emplace_back(nextListener_, std::move(listener));
  return nextListener_++;
}

void ObjectRegistry::RemoveStageListener(int number) {
  std::erase_if(stageListeners_, [number](const auto& entry) { return entry.first == number; });
}

void ObjectRegistry::TellListeners(const HostObject& object) {
  for (const auto& [number, listener] : stageListeners_) listener(object, object.stage());
}

ObjectLifecycle::Verdict ObjectRegistry::Advance(HostObject& object, int slot, std::int64_t frame,
                                                 TakeValues takeValues) {
  ObjectLifecycle::Verdict verdict = object.lifecycle_.Advance(slot, object.label(), frame);
  if (!verdict.refused && takeValues.function != nullptr)
    takeValues.function(takeValues.context, object);
  if (!verdict.stepped) return verdict;
  // The host keeps a taken-back object's memory as it stood, so that a
  // later write through a stale pointer can be seen.
  if (object.stage() == ObjectStage::kTakenBack) {
    std::memcpy(object.wordsAtRelease, object.words, sizeof object.words);
  }
  TellListeners(object);
  return verdict;
}

std::optional<ObjectStage> ObjectRegistry::StageOf(int id) const {
  if (const HostObject* object = FindById(id)) return object->stage();
  return std::nullopt;
}

void ObjectRegistry::EndTimeSlice() {
  for (auto& object : objects_) object->lifecycle_.EndTimeSlice();
}

HostObject* ObjectRegistry::FindById(int id) const {
  // Ids are the creation order, from 1.
  if (id < 1 || std::size_t(id) > objects_.size()) return nullptr;
  return objects_[std::size_t(id) - 1].get();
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

HostObject* ObjectRegistry::FindByHandleInAll(const void* handle) {
  for (auto& object : objects_) {
    if (object->handle() == handle) return lastFound_ = object.get();
  }
  return nullptr;
}

Arg ObjectRegistry::DescribeFromAll(const void* pointer) const {
  if (pointer == nullptr) return Arg::Null();
  for (const auto& object : objects_) {
    if (object->address() == pointer) return Arg::Object(object->id, false);
    if (object->handle() == pointer) {
      lastFound_ = object.get();
      return Arg::Object(object->id, true);
    }
  }
  return Arg::Foreign();
}

int ObjectRegistry::LiveCount(HostObject::Kind kind) const {
  int count = 0;
  for (const auto& object : objects_) {
    if (object->kind == kind && object->live()) ++count;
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
