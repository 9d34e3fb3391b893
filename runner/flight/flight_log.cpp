#include "runner/flight/flight_log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "common/printf.h"
#include "common/shown_text.h"
#include "runner/flight/tow_plane.h"
#include "runner/flight/vantorel_rules.h"

namespace runner {

namespace {

using standin::Arg;
using standin::HostEvent;
using standin::HostObject;
using standin::ObjectStage;
using standin::TowPhase;
using vantorel::HostPosition;
namespace slots = vantorel::slots;

}  // namespace

FlightLog::FlightLog(const Scenario& scenario, standin::StandInHost& host, FlightRecord& record)
    : scenario_(scenario), host_(host), record_(record) {}

GliderTrack* FlightLog::Track(int objectId) {
  if (objectId < 0 || std::size_t(objectId) >= trackIndex_.size()) return nullptr;
  std::size_t index = trackIndex_[std::size_t(objectId)];
  return index == kNoTrack ? nullptr : &record_.gliders[index];
}

TrackPoint FlightLog::PointAt(const HostPosition& position) const {
  return {now_, position, scenario_.GroundAt(position.x, position.y)};
}

double FlightLog::HeadingOf(int objectId) const {
  const HostObject* object = host_.objects().FindById(objectId);
  return object != nullptr ? object->orientation.heading : 0;
}

std::string FlightLog::RunwayEndNear(const HostPosition& position) const {
  for (const ScenarioRunway& runway : scenario_.runways) {
    for (const ScenarioRunwayEnd* end : {&runway.first, &runway.second}) {
      if (std::hypot(position.x - end->x, position.y - end->y) < 1.0) {
        char text[96];
        std::snprintf(text, sizeof text, "at the %03.0f end of runway %s", end->headingDegrees,
                      runway.name.c_str());
        return text;
      }
    }
  }
  return common::Printf("at (%.0f, %.0f), no runway end there", position.x, position.y);
}

void FlightLog::OnSlotCall(const HostEvent& call) {
  if (call.number == slots::kCreateModelObject) {
    OnFleetObject(call);
  } else if (call.number == slots::kShowMessage) {
    OnMessage(call);
  }
}

// The glider objects asked for in one frame are one fleet, in array order; a
// glider the host gave no object keeps its place as 0.
void FlightLog::OnFleetObject(const HostEvent& call) {
  LogTakenBack();
  if (host_.frame() != fleetFrame_) {
    fleet_.clear();
    ++fleetCount_;
    fleetFrame_ = host_.frame();
  }
  if (call.result && call.result->kind == Arg::Kind::kObject) {
    GliderTrack track;
    track.objectId = int(call.result->integer);
    track.fleet = fleetCount_;
    if (track.objectId >= 0) {
      if (std::size_t(track.objectId) >= trackIndex_.size()) {
        trackIndex_.resize(std::size_t(track.objectId) + 1, kNoTrack);
      }
      trackIndex_[std::size_t(track.objectId)] = record_.gliders.size();
    }
    record_.gliders.push_back(track);
    builtThisFrame_.push_back(track.objectId);
    fleet_.push_back(track.objectId);
  } else {
    fleet_.push_back(0);
    Note("the host gave no glider object for " +
         (call.args.empty() ? "?" : call.args[0].ToString()));
  }
}

void FlightLog::OnMessage(const HostEvent& call) {
  LogFleetBuilt();
  // The plug-in's bytes, as they may be printed.
  std::string text = common::ShownText(call.args.empty() ? "" : call.args[0].text);
  int duration = call.args.size() > 1 ? int(call.args[1].integer) : 0;
  // The same text on this frame or the one before continues a run.
  if (run_.repeats > 0 && run_.text == text && host_.frame() - lastMessageFrame_ <= 1) {
    lastMessageFrame_ = host_.frame();
    ++run_.repeats;
    if (runKept_) record_.messages.back().repeats = run_.repeats;
    auto line = std::find_if(pending_.begin(), pending_.end(), [this](const PendingLine& pending) {
      return pending.number == messageRunLine_;
    });
    if (line == pending_.end()) return;  // out already: a run longer than the log holds lines
    line->entry.text =
        "screen shows " + common::Quoted(text) + " (" + std::to_string(duration) + ") " +
        std::to_string(run_.repeats) + " times" +
        (now_ > run_.time ? common::Printf(" over %.2f s", now_ - run_.time) : " in one frame");
    return;
  }
  lastMessageFrame_ = host_.frame();
  run_ = {now_, text, duration, 1};
  runKept_ = record_.messages.size() < FlightRecord::kMessagesKept;
  if (runKept_) {
    record_.messages.push_back(run_);
  } else {
    ++record_.messagesNotKept;
  }
  Note("screen shows " + common::Quoted(text) + " (" + std::to_string(duration) + ")");
  messageRunLine_ = nextLine_ - 1;
  messageRunOpen_ = true;
  int index = VantorelRules::AttachedGlider(text);
  if (index >= 0 && std::size_t(index) < fleet_.size()) {
    if (GliderTrack* track = Track(fleet_[std::size_t(index)])) {
      Note(track->name + " hooked behind the tow plane");
    }
  }
}

void FlightLog::OnStage(const HostObject& object, ObjectStage stage) {
  GliderTrack* track = Track(object.id);
  if (track == nullptr) return;
  switch (stage) {
    case ObjectStage::kPushed:
    case ObjectStage::kReleased:
      if (track->name.empty()) track->name = common::ShownText(object.name);
      if (stage == ObjectStage::kPushed) OnPushed(*track, object);
      break;
    case ObjectStage::kTakenBack:
      track->takenBack = now_;
      track->alive = false;
      takenBackThisFrame_.push_back(track->name);
      break;
    case ObjectStage::kCreated:
    case ObjectStage::kInWorld:
      break;
  }
}

// A full push: the host tells whether it lined the glider up or towed it;
// a tow that begins is told against the phase the track last showed.
void FlightLog::OnPushed(GliderTrack& track, const HostObject& object) {
  if (object.towPhase() == TowPhase::kLinedUp) {
    track.linedUp = PointAt(object.position);
    return;
  }
  TowPhase shown = track.points.empty() ? TowPhase::kLinedUp : track.points.back().phase;
  if (shown == TowPhase::kLinedUp || shown == TowPhase::kHolding) {
    track.attached.push_back(track.points.empty() ? *track.linedUp : track.points.back());
    track.attached.back().time = now_;
    if (shown == TowPhase::kHolding) Note(track.name + " follows the tow plane again");
  }
}

void FlightLog::TakeAiMoments() {
  using AiMoment = standin::AiFlight::Moment;
  for (const AiMoment& moment : host_.aiFlight().TakeMoments()) {
    GliderTrack* track = Track(moment.objectId);
    if (track == nullptr) continue;
    TrackPoint at = PointAt(moment.position);
    double height = moment.position.altitude - at.ground;
    switch (moment.kind) {
      case AiMoment::Kind::kReleased:
        track->released = at;
        Note(track->name + " released " + common::Printf("%.0f m above the ground", height) +
             common::Printf(", %.0f km/h, heading %03d", moment.speed,
                            CompassDegrees(HeadingOf(moment.objectId))));
        break;
      case AiMoment::Kind::kTouchedDown: {
        track->touchedDown = at;
        const std::optional<TrackPoint>& released = track->released;
        double away = released ? std::hypot(moment.position.x - released->position.x,
                                            moment.position.y - released->position.y)
                               : 0;
        double flown = released ? now_ - released->time : 0;
        Note(track->name +
             common::Printf(" touched down %.1f km from its release, after %.0f s in free flight",
                            away / 1000, flown));
        break;
      }
      case AiMoment::Kind::kStopped:
        track->stopped = at;
        Note(track->name + " rolled to a stop");
        break;
      case AiMoment::Kind::kTakenBack:
        break;
    }
  }
}

void FlightLog::LogTakenBack() {
  if (takenBackThisFrame_.empty()) return;
  std::string names;
  for (const std::string& name : takenBackThisFrame_) names += (names.empty() ? "" : ", ") + name;
  Note("the plug-in handed " + names + " back to the host");
  takenBackThisFrame_.clear();
}

void FlightLog::LogFleetBuilt() {
  if (builtThisFrame_.empty()) return;
  std::string names;
  for (int id : builtThisFrame_) names += (names.empty() ? "" : ", ") + Track(id)->name;
  const GliderTrack* first = Track(builtThisFrame_.front());
  std::string where = first->linedUp ? RunwayEndNear(first->linedUp->position) : "";
  // Another plug-in's objects are placed, not lined up on a runway.
  if (!record_.vantorelRules && first->linedUp) {
    where =
        common::Printf("at (%.0f, %.0f)", first->linedUp->position.x, first->linedUp->position.y);
  }
  Note("fleet built: " + names + (record_.vantorelRules ? " lined up " : " first placed ") + where +
       common::Printf(", heading %03d", CompassDegrees(HeadingOf(first->objectId))));
  builtThisFrame_.clear();
}

void FlightLog::EndFrame(const HostPosition& towPlane) {
  TakeAiMoments();
  LogTakenBack();
  LogFleetBuilt();

  AddPoint(record_.towTrack, PointAt(towPlane), towThinning_,
           [](const TrackPoint&, const TrackPoint&) { return true; });
  for (const auto& object : host_.objects().all()) {
    GliderTrack* track = Track(object->id);
    if (track == nullptr || !track->alive) continue;
    TowPhase before = track->points.empty() ? TowPhase::kLinedUp : track->points.back().phase;
    TowPhase phase = object->towPhase();
    if (phase == TowPhase::kHolding && before == TowPhase::kTowed) {
      track->held.push_back(PointAt(object->position));
      const TrackPoint& held = track->held.back();
      Note(track->name +
           common::Printf(" holds, %.0f m above the ground: the plug-in no longer moves it",
                          held.position.altitude - held.ground));
    }
    GliderPoint point;
    static_cast<TrackPoint&>(point) = PointAt(object->position);
    if (std::size_t(object->id) >= seen_.size()) seen_.resize(std::size_t(object->id) + 1);
    Seen& seen = seen_[std::size_t(object->id)];
    const bool first = !seen.known;
    seen.known = true;
    if (!first && now_ > seen.point.time) {
      const HostPosition& a = seen.point.position;
      const HostPosition& b = object->position;
      double moved = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) +
                               (b.altitude - a.altitude) * (b.altitude - a.altitude));
      track->movingSpeed = moved / (now_ - seen.point.time) * 3.6;
    }
    seen.point = point;
    point.phase = phase;
    AddPoint(track->points, point, seen.thinning,
             [](const GliderPoint& a, const GliderPoint& b) { return a.phase == b.phase; });
    seen.end = {object->position, object->orientation, object->speed, StateOf(*track)};
  }
  // A run of one message goes on only in the next frame.
  if (lastMessageFrame_ < host_.frame()) messageRunOpen_ = false;
  ReleaseLines(now_);
}

template <typename Point, typename SamePhase>
void FlightLog::AddPoint(std::vector<Point>& points, const Point& point, Thinning& thinning,
                         SamePhase samePhase) {
  if (thinning.latestIsExtra) points.pop_back();
  bool changes = points.empty() || !samePhase(points.back(), point);
  bool sampled = thinning.frames++ % thinning.stride == 0;
  points.push_back(point);
  thinning.latestIsExtra = !sampled && !changes;
  if (thinning.latestIsExtra || points.size() < kMaxTrackPoints) return;
  // Full: every second point goes, but not those on either side of a
  // change of phase, nor the latest.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    bool edge = (i > 0 && !samePhase(points[i - 1], points[i])) ||
                (i + 1 < points.size() && !samePhase(points[i], points[i + 1]));
    if (i % 2 == 0 || edge || i + 1 == points.size()) points[kept++] = points[i];
  }
  points.resize(kept);
  thinning.stride *= 2;
}

void FlightLog::ReleaseLines(double upTo) {
  std::stable_sort(pending_.begin(), pending_.end(),
                   [](const PendingLine& first, const PendingLine& second) {
                     return first.entry.time < second.entry.time;
                   });
  // A run of one message, or a finding's span, that never ends would hold
  // every line after it.
  constexpr std::size_t kMostHeld = 10000;
  while (!pending_.empty() && pending_.front().entry.time <= upTo) {
    bool held = (messageRunOpen_ && pending_.front().number == messageRunLine_) ||
                (holdFrom_ && pending_.front().entry.time >= *holdFrom_);
    if (held && pending_.size() < kMostHeld) break;
    if (sink_) {
      sink_(pending_.front().entry);
    } else {
      record_.log.push_back(pending_.front().entry);
    }
    pending_.pop_front();
  }
}

std::vector<LogEntry> FlightLog::PendingLines() const {
  std::vector<LogEntry> lines;
  for (const PendingLine& line : pending_) lines.push_back(line.entry);
  std::stable_sort(lines.begin(), lines.end(), [](const LogEntry& first, const LogEntry& second) {
    return first.time < second.time;
  });
  return lines;
}

void FlightLog::ReleaseAll() {
  messageRunOpen_ = false;
  holdFrom_.reset();
  ReleaseLines(std::numeric_limits<double>::infinity());
}

GliderState FlightLog::StateOf(const GliderTrack& track) const {
  // The phase of the last point: a glider taken back keeps the one it
  // showed last.
  TowPhase phase = track.points.empty() ? TowPhase::kLinedUp : track.points.back().phase;
  switch (phase) {
    case TowPhase::kLinedUp:
      return GliderState::kLinedUp;
    case TowPhase::kTowed:
      return GliderState::kTowed;
    case TowPhase::kHolding:
      return GliderState::kHolding;
    case TowPhase::kFree:
      break;
  }
  const standin::AiFlight::Phase* ai = host_.aiFlight().PhaseOf(track.objectId);
  return ai != nullptr && *ai == standin::AiFlight::Phase::kGliding ? GliderState::kFlying
                                                                    : GliderState::kLanded;
}

void FlightLog::Finish() {
  for (GliderTrack& track : record_.gliders) {
    if (const HostObject* object = host_.objects().FindById(track.objectId)) {
      track.position = object->position;
      track.orientation = object->orientation;
      track.speed = object->speed;
      track.height =
          object->position.altitude - scenario_.GroundAt(object->position.x, object->position.y);
    }
    track.state = StateOf(track);
  }
}

void FlightLog::EndStateAsOfLastFrame(FlightRecord& record) const {
  for (GliderTrack& track : record.gliders) {
    if (track.objectId < 0 || std::size_t(track.objectId) >= seen_.size()) continue;
    const Seen& seen = seen_[std::size_t(track.objectId)];
    if (!seen.known) continue;
    const EndState& end = seen.end;
    track.position = end.position;
    track.orientation = end.orientation;
    track.speed = end.speed;
    track.height = track.position.altitude - scenario_.GroundAt(track.position.x, track.position.y);
    track.state = end.state;
  }
}

}  // namespace runner
