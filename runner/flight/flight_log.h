// The flight log: what happens to the gliders of a flight, told in the
// flight's words (fleet built, hooked, released, touched down, handed back),
// with each glider's track and the on-screen messages, written into the
// FlightRecord.
//
// It is fed as the flight goes: with each host slot call as the host records
// it, with each step of a glider's life as the host makes it (the stage and
// the tow phase of host/core/object_lifecycle.h: it reads no sequence of slot
// calls of its own),
// after each user action, and at the end of every frame. It keeps no list of
// its own that grows with the flight's length: the lines go out in time
// order as soon as none can come before them (the tow plane's moments carry
// times inside the frame, a finding that spans time is told at its start
// when it ends: see HoldFrom) and they can no longer change (a run of one
// on-screen message rewrites its line until the run ends); the tracks keep
// at most kMaxTrackPoints points each (see AddPoint).
//
// Threading: the host's thread, like the host.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/core/stand_in_host.h"
#include "runner/flight/flight_record.h"
#include "runner/scenario/scenario.h"

namespace runner {

class FlightLog {
 public:
  // Writes into `record`, which must outlive the log, as must the scenario
  // and the host.
  FlightLog(const Scenario& scenario, standin::StandInHost& host, FlightRecord& record);

  // Where the lines go once they are final, in time order; without a sink
  // they go into the record's log.
  using LineSink = std::function<void(const LogEntry&)>;
  void SetSink(LineSink sink) { sink_ = std::move(sink); }
  // The lines not yet final, in the order they will go out (for a report
  // cut short by a crash).
  std::vector<LogEntry> PendingLines() const;

  // The flight's time, in seconds, that the lines from now on carry.
  void SetClock(double seconds) { now_ = seconds; }
  // A line at the flight's time, or at `time`.
  void Note(const std::string& text) { NoteAt(now_, text); }
  void NoteAt(double time, const std::string& text) {
    pending_.push_back({{time, text}, nextLine_++});
  }

  // Holds the lines at `time` and after until told otherwise: a line still
  // to come (a finding that spans time, told when it ends) goes there.
  void HoldFrom(std::optional<double> time) { holdFrom_ = time; }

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
  // For a flight that stopped before its end (a crash or a hang, on the
  // flight guard's thread): every live glider of `record` as the last frame
  // flown left it, as Finish would have put it then. Reads nothing of the
  // host, whose thread is in the plug-in.
  void EndStateAsOfLastFrame(FlightRecord& record) const;
  // After the last call into the plug-in: every line out.
  void ReleaseAll();

  // A track's points from the first frame to the last: a point for each
  // frame until the track has this many, then every second frame's, ...
  static constexpr std::size_t kMaxTrackPoints = 32768;

 private:
  struct PendingLine {
    LogEntry entry;
    long number = 0;  // the order the lines were noted in
  };
  // How a track is thinned: it keeps one point every `stride` frames, each
  // point where the phase changes, and the latest point.
  struct Thinning {
    std::size_t stride = 1;
    std::size_t frames = 0;
    bool latestIsExtra = false;  // the last point is kept only as the latest
  };
  template <typename Point, typename SamePhase>
  static void AddPoint(std::vector<Point>& points, const Point& point, Thinning& thinning,
                       SamePhase samePhase);
  // Hands out, in time order, the lines that no later line can precede
  // (those at `upTo` or before) and that can no longer change.
  void ReleaseLines(double upTo);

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

  // By object id (the creation order, from 1): the index in record_.gliders,
  // kNoTrack for an object the log does not track.
  static constexpr std::size_t kNoTrack = std::size_t(-1);
  std::vector<std::size_t> trackIndex_;
  std::vector<int> fleet_;  // the object ids of the fleet built last, in order; 0 for none
  int fleetCount_ = 0;
  std::int64_t fleetFrame_ = -1;        // the frame of the last fleet build
  std::int64_t lastMessageFrame_ = -2;  // the frame of the last on-screen message
  std::vector<int> builtThisFrame_;
  std::vector<std::string> takenBackThisFrame_;
  long messageRunLine_ = -1;       // the number of the line of the current run of one message
  bool messageRunOpen_ = false;    // that run may go on: its line is held
  ShownMessage run_{0, "", 0, 0};  // the current run of one message (repeats 0: none yet)
  bool runKept_ = false;           // it is the last of the record's messages
  LineSink sink_;
  std::optional<double> holdFrom_;
  std::deque<PendingLine> pending_;
  long nextLine_ = 0;
  Thinning towThinning_;
  // How the last frame left each live glider.
  struct EndState {
    vantorel::HostPosition position{};
    vantorel::HostOrientation orientation{};
    double speed = 0;
    GliderState state = GliderState::kLinedUp;
  };
  // By object id, once a frame has seen the glider (known): its track's
  // thinning, where the last frame left it, and how.
  struct Seen {
    bool known = false;
    Thinning thinning;
    TrackPoint point;
    EndState end;
  };
  std::vector<Seen> seen_;
  GliderState StateOf(const GliderTrack& track) const;
};

}  // namespace runner
