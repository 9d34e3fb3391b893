// The objects the host hands to the plug-in: window objects (NewObject) and
// glider objects (CreateModelObject). The host owns their memory and keeps it for its
// own lifetime, so that a plug-in writing through a released object writes
// into memory the host can still inspect rather than into freed memory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "abi/records.h"
#include "host/core/host_event.h"
#include "host/core/object_lifecycle.h"

namespace standin {

struct HostObject {
  enum class Kind { kWindow, kGlider };

  // A call the object received: a state call (AddObjectToWorld, SetObjectName,
  // SetObjectPosition, SetObjectOrientation, SetObjectSpeed) or
  // its release (ReleaseObject), also when the host refused it as a violation.
  struct Call {
    int slot = 0;
    std::int64_t frame = 0;
  };

  int id = 0;  // creation order, from 1
  Kind kind = Kind::kWindow;
  std::string model;  // the model file a glider was built from
  std::int64_t createdFrame = 0;

  // Where the object is in its life; advanced by ObjectRegistry::Advance.
  ObjectStage stage() const { return lifecycle_.stage(); }
  PushProgress push() const { return lifecycle_.push(); }
  bool live() const { return stage() != ObjectStage::kTakenBack; }
  // Where a glider is in its tow, from the same calls.
  TowPhase towPhase() const { return lifecycle_.towPhase(); }
  // The frame of ReleaseObject, or -1 while live.
  std::int64_t takenBackFrame() const { return lifecycle_.takenBackFrame(); }

  // What the plug-in has told the host about a glider.
  std::string name;
  vantorel::HostPosition position{};
  vantorel::HostOrientation orientation{};
  float speed = 0;
  // The latest state and release calls, at least kHistoryKept of them.
  std::vector<Call> history;
  static constexpr std::size_t kHistoryKept = 256;
  void NoteCall(int slot, std::int64_t frame) {
    // Dropped in blocks, so that each call costs the same on average.
    if (history.size() >= 2 * kHistoryKept) DropOldCalls();
    history.push_back({slot, frame});
  }

  // "object#1", ObjectName's text, made once at the creation: for the
  // verdicts of its life, which are rarely violations.
  std::string_view label() const { return {label_, labelSize_}; }

  // The object's memory: 16 words. The plug-in may write the first word; the
  // handle for state calls is the address of the third word (object + 8).
  // Every other word keeps the host's value.
  std::uint32_t words[16] = {};
  // The words as they stood when ReleaseObject took the object back; the plug-in
  // never writes through the pointer again.
  std::uint32_t wordsAtRelease[16] = {};

  void* address() { return words; }
  void* handle() { return reinterpret_cast<std::uint8_t*>(words) + vantorel::kObjectHandleOffset; }
  std::uint32_t firstWord() const { return words[0]; }
  // The value the host keeps in word `index` (1 to 15) for as long as it
  // lives: a pattern in a glider object, 0 in a window object.
  std::uint32_t HostWord(int index) const;
  // The index of the first word past the first that the plug-in changed,
  // or 0 when all are as the host made them.
  int FirstChangedHostWord() const;
  // The index of the first word written since ReleaseObject took the object back,
  // or -1 when none was (or the object is live).
  int FirstWordWrittenSinceRelease() const;
  // The slots of the calls received in `frame`, in order (a recent frame:
  // see history).
  std::vector<int> SlotsInFrame(std::int64_t frame) const;

 private:
  friend class ObjectRegistry;
  void DropOldCalls();  // all but the latest kHistoryKept
  ObjectLifecycle lifecycle_;
  char label_[20] = {};
  std::size_t labelSize_ = 0;
  std::uint32_t hostWords_[16] = {};  // words 1 to 15 as the host made them (HostWord)
};

// "object#1": how violation texts name an object.
std::string ObjectName(const HostObject& object);

// What stores a call's values: a function and what it is called with,
// neither owned (a state slot makes one for every call, so no
// std::function).
struct TakeValues {
  void (*function)(void* context, HostObject& object) = nullptr;
  void* context = nullptr;
  template <typename F>
  static TakeValues Of(F& f) {
    return {[](void* c, HostObject& object) { (*static_cast<F*>(c))(object); }, &f};
  }
};

class ObjectRegistry {
 public:
  // A new live object whose words hold values of the host's own, created in
  // `frame`; the stage listeners are told (ObjectStage::kCreated).
  HostObject& Create(HostObject::Kind kind, std::string model, std::int64_t frame = 0);

  // --- Lifecycle -------------------------------------------------------------
  // Told of every step an object makes in its life, with the stage it is in
  // after it: its creation, AddObjectToWorld, every full push (kPushed again), the
  // release push and ReleaseObject. Called from within the slot, before the slot
  // call's HostEvent is complete.
  using StageListener = std::function<void(const HostObject& object, ObjectStage stage)>;
  // Returns the number RemoveStageListener takes.
  int AddStageListener(StageListener listener);
  void RemoveStageListener(int number);
  // Advances the object's life by one call of `slot` in `frame`. Unless the
  // call is refused, takeValues then stores what it carries in the object,
  // and the listeners are told when it made a step. The host reports the
  // verdict's violation.
  ObjectLifecycle::Verdict Advance(HostObject& object, int slot, std::int64_t frame,
                                   TakeValues takeValues = {});
  // The stage of the object with this id, or none for an id the host never
  // handed out.
  std::optional<ObjectStage> StageOf(int id) const;
  // Called by the host when a time slice ends, whether or not the plug-in
  // took it: every towed glider not pushed since the last one now holds.
  void EndTimeSlice();

  // Makes the next count window objects fail: NewObject gives null for them.
  void FailNextWindowObjects(int count) { windowObjectFailures_ = count; }
  // True, once per failure set up, when NewObject is to give null.
  bool TakeWindowObjectFailure();

  // The object at this address, with this handle or with this id, live or
  // taken back.
  HostObject* FindById(int id) const;
  HostObject* FindByAddress(const void* address);
  HostObject* FindByHandle(const void* handle) {
    if (lastFound_ != nullptr && lastFound_->handle() == handle) return lastFound_;
    return FindByHandleInAll(handle);
  }

  // The argument record for a pointer: the object's id when the pointer is an
  // object's address or handle, null, or foreign.
  Arg Describe(const void* pointer) const {
    if (pointer != nullptr && lastFound_ != nullptr && lastFound_->handle() == pointer) {
      return Arg::Object(lastFound_->id, true);
    }
    return DescribeFromAll(pointer);
  }

  const std::vector<std::unique_ptr<HostObject>>& all() const { return objects_; }
  int LiveCount(HostObject::Kind kind) const;
  // The glider objects, live or released, in creation order.
  std::vector<HostObject*> Gliders() const;

  // --- Glider models (CreateModelObject) ----------------------------------------------
  // The model files the host can build a glider from.
  std::vector<std::string> knownModels{"buddy_gglider1.boy"};
  // Asked for every CreateModelObject request with a known model, numbered from 1 in
  // this load; a true answer makes the host give no object.
  std::function<bool(int request)> refuseModelObject;
  int modelRequests = 0;  // CreateModelObject requests so far

 private:
  void TellListeners(const HostObject& object);
  // FindByHandle and Describe, each object looked at.
  HostObject* FindByHandleInAll(const void* handle);
  Arg DescribeFromAll(const void* pointer) const;

  std::vector<std::unique_ptr<HostObject>> objects_;
  // The object Describe or FindByHandle found last: a state call's handle
  // is described, then looked up, and the next call is most often to the
  // same object. Objects are never dropped, and no pointer is two objects'.
  mutable HostObject* lastFound_ = nullptr;
  int windowObjectFailures_ = 0;
  std::vector<std::pair<int, StageListener>> stageListeners_;
  int nextListener_ = 1;
};

}  // namespace standin
