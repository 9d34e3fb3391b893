// The objects the host hands to the plug-in: window objects (slot 0) and
// glider objects (slot 2). The host owns their memory and keeps it for its
// own lifetime, so that a plug-in writing through a released object writes
// into memory the host can still inspect rather than into freed memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/host_event.h"
#include "plugin/host_abi.h"

namespace standin {

struct HostObject {
  enum class Kind { kWindow, kGlider };
  enum class State { kLive, kReleased };

  int id = 0;  // creation order, from 1
  Kind kind = Kind::kWindow;
  State state = State::kLive;
  std::string model;  // the model file a glider was built from

  // What the plug-in has told the host about a glider.
  bool inWorld = false;  // slot 177 has been called
  std::string name;
  vantorel::HostPosition position{};
  vantorel::HostOrientation orientation{};
  float speed = 0;
  int pushCalls = 0;  // state calls (147, 119, 121, 129) received

  // The object's memory: 16 words. The plug-in may write the first word; the
  // handle for state calls is the address of the third word (object + 8).
  std::uint32_t words[16] = {};

  void* address() { return words; }
  void* handle() { return reinterpret_cast<std::uint8_t*>(words) + 8; }
  std::uint32_t firstWord() const { return words[0]; }
};

class ObjectRegistry {
 public:
  // A new live object whose first word holds a value of the host's own.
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

 private:
  std::vector<std::unique_ptr<HostObject>> objects_;
  int windowObjectFailures_ = 0;
};

}  // namespace standin
