// Watches a stand-in host while a plug-in runs and flags, as contract
// violations of the host (Violation::Level::kContract), the misuses that no
// single host slot can see on its own:
//
// - a host slot called outside the plug-in's callbacks and DLLInit (while the
//   host loads, initialises, kills or unloads it);
// - a write into a glider object after ReleaseObject took it back.
//
// These are the host's rules for every plug-in; what one plug-in does with
// the host's objects and texts beyond them (how many it keeps, what it shows)
// is its own behaviour, not the host's contract.
//
// The host's slots check the rest themselves: unexpected slots, state calls
// on a handle that is no live glider's, every call that fits no stage of an
// object's life (a push after the release push among them, see
// host/core/object_lifecycle.h), and objects taken back with their first word not
// zeroed.
//
// The monitor reads the objects' memory; it decodes no sequence of slot
// calls of its own. Every StandInHost makes one for itself, the first of its
// event listeners, and runs its Check through StandInHost::CheckContract:
//
//   StandInHost host;
//   host.Boot(path); ... host.TimeSlice(); ...
//   host.CheckContract();            // after the calls to attribute
//   host.violations();               // the host's findings and the monitor's
//
// Threading: the host's thread, like the host.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "host/core/stand_in_host.h"

namespace standin {

class ContractMonitor {
 public:
  // Starts watching: one of the host's event listeners until destroyed.
  // The host makes its own (StandInHost::CheckContract).
  explicit ContractMonitor(StandInHost& host);
  ~ContractMonitor();
  ContractMonitor(const ContractMonitor&) = delete;
  ContractMonitor& operator=(const ContractMonitor&) = delete;

  // The checks on the host's state as it stands (the memory of glider
  // objects taken back). Each recorded call is checked as it happens; call
  // this after a call into the plug-in to have the rest checked before the
  // next one.
  void Check();

 private:
  void See(const HostEvent& event);
  void SeeSlot(const HostEvent& event);

  StandInHost& host_;
  int listener_ = 0;
  std::set<int> writtenAfterRelease_;  // ids of objects flagged for it, once each
};

}  // namespace standin
