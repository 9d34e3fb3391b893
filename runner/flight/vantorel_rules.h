// Vantorel's own rules, which a stand-in host flight of it can be held to but
// which the host's interface does not ask of other plug-ins: flagged as
// violations of the host (StandInHost::Flag) at the level of behaviour, beside
// those of the contract monitor and the host's slots.
//
// - an on-screen text other than the plug-in's three status lines;
// - more than three glider objects alive at once;
// - more than one glider towed at a time: full pushes (ObjectStage::kPushed)
//   to two gliders in one frame, not counting each glider's pushes in the
//   frame it was created;
// - two different names for one object in SetObjectName;
// - HandleKeyEvent answering other than 0 or 1.
//
// The contract level of the validator and a flight of another plug-in run
// without it; Vantorel's flights, its behaviour checks and its fuzzer with it.
//
//   StandInHost host;                    // its contract monitor first
//   runner::VantorelRules rules(host);   // told of each event after the monitor
//   host.Boot(path); ... host.TimeSlice(); ...
//   rules.Check();                       // after the calls to attribute
//
// Threading: the host's thread, like the host.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/core/stand_in_host.h"

namespace runner {

class VantorelRules {
 public:
  // Starts watching: one of the host's event, return and stage listeners
  // until destroyed.
  explicit VantorelRules(standin::StandInHost& host);
  ~VantorelRules();
  VantorelRules(const VantorelRules&) = delete;
  VantorelRules& operator=(const VantorelRules&) = delete;

  // The checks on the host's state as it stands (the live gliders); call
  // after a call into the plug-in.
  void Check();

  // The three texts the plug-in shows on screen, with the glider number 0
  // to 2 in the first.
  static bool IsStatusLine(const std::string& text);
  // The glider number of the status line that says a glider is hooked, or -1
  // for another text. The plug-in shows it in the frame of the hook, one
  // before the first tow push, so the flight log takes the moment from it.
  static int AttachedGlider(const std::string& text);

  static constexpr int kMaxGliders = 3;

 private:
  // Flags a violation of these rules (Violation::Level::kBehaviour).
  void Flag(standin::Violation violation);
  void See(const standin::HostEvent& event);
  void SeeReturn(const standin::HostEvent& event);
  void SeeStage(const standin::HostObject& object, standin::ObjectStage stage);

  standin::StandInHost& host_;
  int eventListener_ = 0, returnListener_ = 0, stageListener_ = 0;
  // Gliders that had a full push in the current frame, not counting their
  // creation frame, by object id.
  std::int64_t towFrame_ = -1;
  std::vector<int> towedThisFrame_;  // ids, in order; keeps its room from frame to frame
  bool tooManyGliders_ = false;      // flagged once until the count drops again
};

}  // namespace runner
