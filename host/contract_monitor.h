// Watches a stand-in host while a plug-in runs and flags, as contract
// violations of the host (StandInHost::Violation), the misuses that no single
// host slot can see on its own:
//
// - a host slot called outside the plug-in's callbacks and DLLInit (while the
//   host loads, initialises, kills or unloads it);
// - more than one glider towed at a time: full pushes (ObjectStage::kPushed)
//   to two gliders in one frame, not counting each glider's pushes in the
//   frame it was created;
// - more than three glider objects alive at once;
// - a write into a glider object after slot 4 took it back;
// - an on-screen text other than the three status lines.
//
// The host's slots check the rest themselves: unexpected slots, state calls
// on a handle that is no live glider's, every call that fits no stage of an
// object's life (a push after the release push among them, see
// host/object_lifecycle.h), objects taken back with their first word not
// zeroed, and HandleKeyEvent answering other than 0 or 1.
//
// The monitor reads the objects' lifecycle (it is told of every step); it
// decodes no sequence of slot calls of its own.
//
//   StandInHost host;
//   ContractMonitor monitor(host);   // before or after Boot
//   host.Boot(path); ... host.TimeSlice(); ...
//   monitor.Check();                 // after the calls to attribute
//   host.violations();               // the host's findings and the monitor's
//
// Threading: the host's thread, like the host.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "host/stand_in_host.h"

namespace standin {

class ContractMonitor {
 public:
  // Starts watching. The monitor chains to the host's onEvent handler in
  // place and listens to the objects' stages; REQUIRES: nothing replaces
  // host.onEvent while the monitor lives.
  explicit ContractMonitor(StandInHost& host);
  // Stops watching and puts back the handler it found.
  ~ContractMonitor();
  ContractMonitor(const ContractMonitor&) = delete;
  ContractMonitor& operator=(const ContractMonitor&) = delete;

  // The checks on the host's state as it stands (live glider objects, the
  // memory of those taken back). Each
  // recorded call is checked as it happens; call this after a call into the
  // plug-in to have the rest checked before the next one.
  void Check();

  // The three texts the plug-in may show on screen, with the glider number
  // 0 to 2 in the first.
  static bool IsStatusLine(const std::string& text);

  static constexpr int kMaxGliders = 3;

 private:
  void See(const HostEvent& event);
  void SeeSlot(const HostEvent& event);
  void SeeStage(const HostObject& object, ObjectStage stage);

  StandInHost& host_;
  std::function<void(const HostEvent&)> previous_;
  int stageListener_ = 0;  // the number ObjectRegistry::AddStageListener gave
  // Gliders that had a full push in the current frame, not counting their
  // creation frame, by object id.
  std::int64_t towFrame_ = -1;
  std::set<int> towedThisFrame_;
  bool tooManyGliders_ = false;        // flagged once until the count drops again
  std::set<int> writtenAfterRelease_;  // ids of objects flagged for it, once each
};

}  // namespace standin
