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
// calls of its own. Every StandInHost makes one for itself, tells it of every
// event before its event listeners, and runs its Check through
// StandInHost::CheckContract:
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
  // Watches `host`, which makes its own (StandInHost::CheckContract) and
  // tells it of every event, before its event listeners.
  explicit ContractMonitor(StandInHost& host) : host_(host) {}
  ContractMonitor(const ContractMonitor&) = delete;
  ContractMonitor& operator=(const ContractMonitor&) = delete;

  // The checks on the host's state as it stands (the memory of glider
  // objects taken back). Each recorded call is checked as it happens; call
  // this after a call into the plug-in to have the rest checked before the
  // next one.
  void Check();
  // An event as the host records it: slot calls and exports when they
  // return, calls into the plug-in when they begin. Inline: a slot call in
  // a callback, nearly every one, needs no more than a look at the call in
  // progress.
  void See(const HostEvent& event) {
    if (event.kind != HostEvent::Kind::kSlot) return SeeCall(event);
    const HostEvent* enclosing = host_.callInProgress();
    if (enclosing != nullptr && enclosing->kind == HostEvent::Kind::kExport) SeeSlotInExport(event);
  }

 private:
  void SeeCall(const HostEvent& event);
  void SeeSlotInExport(const HostEvent& event);

  StandInHost& host_;
  std::set<int> writtenAfterRelease_;  // ids of objects flagged for it, once each
};

}  // namespace standin
