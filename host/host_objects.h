// The objects the host hands to the plug-in: window objects (slot 0) and
// glider objects (slot 2). The host owns their memory and keeps it for its
// own lifetime, so that a plug-in writing through a released object writes
// into memory the host can still inspect rather than into freed memory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/host_event.h"
#include "plugin/host_abi.h"

namespace standin {

struct HostObject {
  enum class Kind { kWindow, kGlider };
  enum class State { kLive, kReleased };

  // A call the object received: a state call (177, 147, 119, 121, 129) or
  // its release (4), also when the host refused it as a violation.
  struct Call {
    int slot = 0;
    std::int64_t frame = 0;
  };

  int id = 0;  // creation order, from 1
  Kind kind = Kind::kWindow;
  State state = State::kLive;
  std::string model;  // the model file a glider was built from
  std::int64_t createdFrame = 0;
  std::int64_t releasedFrame = -1;  // -1 while live

  // What the plug-in has told the host about a glider.
  bool inWorld = false;  // slot 177 has been called, and no release since
  std::string name;
  vantorel::HostPosition position{};
  vantorel::HostOrientation orientation{};
  float speed = 0;
  int pushCalls = 0;  // state calls (147, 119, 121, 129) accepted
  std::vector<Call> history;

  // The object's memory: 16 words. The plug-in may write the first word; the
  // handle for state calls is the address of the third word (object + 8).
  // Every other word keeps the host's value.
  std::uint32_t words[16] = {};
  // The words as they stood when slot 4 took the object back; the plug-in
  // never writes through the pointer again.
  std::uint32_t wordsAtRelease[16] = {};

  void* address() { return words; }
  void* handle() { return reinterpret_cast<std::uint8_t*>(words) + vantorel::kObjectHandleOffset; }
  std::uint32_t firstWord() const { return words[0]; }
  // The value the host keeps in word i (1 to 15) for as long as it lives: a
  // pattern in a glider object, 0 in a window object.
  std::uint32_t HostWord(int i) const;
  // The index of the first word past the first that the plug-in changed,
  // or 0 when all are as the host made them.
  int FirstChangedHostWord() const;
  // The index of the first word written since slot 4 took the object back,
  // or -1 when none was (or the object is live).
  int FirstWordWrittenSinceRelease() const;
  // The slots of the calls received in `frame`, in order.
  std::vector<int> SlotsInFrame(std::int64_t frame) const;
};

class ObjectRegistry {
 public:
  // A new live object whose words hold values of the host's own.
  HostObject& Create(HostObject::Kind kind, std::string model);

  // Makes the next count window objects fail: slot 0 gives null for them.
  void FailNextWindowObjects(int count) { windowObjectFailures_ = count; }
  // True, once per failure set up, when slot 0 is to give null.
  bool TakeWindowObjectFailure();

  // The object at this address or with this handle, live or released.
  HostObject* FindByAddress(const void* address);
  HostObject* FindByHandle(const void* handle);

  // The argument record for a pointer: the object's id when the pointer is an
  // object's address or handle, null, or foreign.
  Arg Describe(const void* pointer) const;

  const std::vector<std::unique_ptr<HostObject>>& all() const { return objects_; }
  int LiveCount(HostObject::Kind kind) const;
  // The glider objects, live or released, in creation order.
  std::vector<HostObject*> Gliders() const;

  // --- Glider models (slot 2) ----------------------------------------------
  // The model files the host can build a glider from.
  std::vector<std::string> knownModels{"buddy_gglider1.boy"};
  // Asked for every slot 2 request with a known model, numbered from 1 in
  // this load; a true answer makes the host give no object.
  std::function<bool(int request)> refuseModelObject;
  int modelRequests = 0;  // slot 2 requests so far

 private:
  std::vector<std::unique_ptr<HostObject>> objects_;
  int windowObjectFailures_ = 0;
};

}  // namespace standin
