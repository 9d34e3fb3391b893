// Watches a stand-in host while a plug-in runs and flags, as contract
// violations of the host (StandInHost::Violation), the misuses that no single
// host slot can see on its own:
//
// - a host slot called outside the plug-in's callbacks and DLLInit (while the
//   host loads, initialises, kills or unloads it);
// - more than one glider towed at a time: position pushes to two gliders in
//   one frame, not counting each glider's pushes in the frame it was created;
// - a push to a glider after its release push (a push without a position),
//   until a rebuild takes the glider back;
// - more than three glider objects alive at once;
// - a write into a glider object after slot 4 took it back;
// - an on-screen text other than the three status lines.
//
// The host's slots check the rest themselves: unexpected slots, state calls
// on a handle that is no live glider's, objects taken back twice or with
// their first word not zeroed, and HandleKeyEvent answering other than 0 or 1.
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
#include <map>
#include <set>
#include <string>

#include "host/stand_in_host.h"

namespace standin {

class ContractMonitor {
 public:
  // Starts watching. The monitor chains to the host's onEvent handler in
  // place; REQUIRES: nothing replaces host.onEvent while the monitor lives.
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
  // What the monitor knows of one glider object, by object id.
  struct Glider {
    std::int64_t createdFrame = 0;
    bool positionInPush = false;  // slot 119 since the last 147
    bool releasePushed = false;   // a push without a position has ended
  };

  void See(const HostEvent& event);
  void SeeSlot(const HostEvent& event);
  void SeeStateCall(const HostEvent& event);
  // The call into the plug-in that the latest slot call belongs to.
  const HostEvent* EnclosingCall() const;

  StandInHost& host_;
  std::function<void(const HostEvent&)> previous_;
  std::map<std::int64_t, Glider> gliders_;
  // Gliders whose position was pushed in the current frame, not counting
  // their creation frame.
  std::int64_t towFrame_ = -1;
  std::set<std::int64_t> towedThisFrame_;
  bool tooManyGliders_ = false;        // flagged once until the count drops again
  std::set<int> writtenAfterRelease_;  // ids of objects flagged for it, once each
};

}  // namespace standin
