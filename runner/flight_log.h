// The flight log: what happens to the gliders of a flight, told in the
// flight's words (fleet built, hooked, released, touched down, handed back),
// with each glider's track and the on-screen messages, written into the
// FlightRecord.
//
// It is fed as the flight goes: with each host slot call as the host records
// it, with each step of a glider's life as the host makes it (the stage of
// host/object_lifecycle.h: it reads no sequence of slot calls of its own),
// after each user action, and at the end of every frame. It keeps no list of
// its own that grows with the flight's length.
//
// Threading: the host's thread, like the host.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/stand_in_host.h"
#include "runner/flight_record.h"
#include "runner/scenario.h"

namespace runner {

class FlightLog {
 public:
  // Writes into `record`, which must outlive the log, as must the scenario
  // and the host.
  FlightLog(const Scenario& scenario, standin::StandInHost& host, FlightRecord& record);

  // The flight's time, in seconds, that the lines from now on carry.
  void SetClock(double seconds) { now_ = seconds; }
  // A line at the flight's time, or at `time`.
  void Note(const std::string& text) { NoteAt(now_, text); }
  void NoteAt(double time, const std::string& text) { record_.log.push_back({time, text}); }

  // A host slot call, complete, as the host records it.
  void OnSlotCall(const standin::HostEvent& call);
  // A step in an object's life (standin::ObjectRegistry::StageListener).
  void OnStage(const standin::HostObject& object, standin::ObjectStage stage);
  // After a user action: the objects handed back by it, in one line.
  void AfterUserAction() { LogTakenBack(); }
  // After the frame's time slice, with the tow plane where it now is: the
  // host's AI moments, the lines of the frame, a point on every track.
  void EndFrame(const vantorel::HostPosition& towPlane);
  // At the end of the flight: every glider's final state.
  void Finish();

 private:
  GliderTrack* Track(int objectId);
  TrackPoint PointAt(const vantorel::HostPosition& position) const;
  std::string RunwayEndNear(const vantorel::HostPosition& position) const;
  // The heading of the object, in radians, or 0 for one the host never made.
  double HeadingOf(int objectId) const;

  void OnFleetObject(const standin::HostEvent& call);
  void OnMessage(const standin::HostEvent& call);
  void OnPushed(GliderTrack& track, const standin::HostObject& object);
  void TakeAiMoments();
  void LogTakenBack();   // the objects handed back since the last call, in one line
  void LogFleetBuilt();  // the fleet built since the last call, in one line

  const Scenario& scenario_;
  standin::StandInHost& host_;
  FlightRecord& record_;
  double now_ = 0;

  std::map<int, std::size_t> trackIndex_;  // object id to index in record_.gliders
  std::vector<int> fleet_;  // the object ids of the fleet built last, in order; 0 for none
  int fleetCount_ = 0;
  std::int64_t fleetFrame_ = -1;        // the frame of the last fleet build
  std::int64_t lastMessageFrame_ = -2;  // the frame of the last on-screen message
  std::vector<int> builtThisFrame_;
  std::vector<std::string> takenBackThisFrame_;
  std::map<int, bool> pushedThisFrame_;
  std::size_t messageRunLine_ = 0;  // the log line of the current run of one message
};

}  // namespace runner
