#include "runner/flight.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "host/ai_flight.h"
#include "host/contract_monitor.h"
#include "host/stand_in_host.h"
#include "host/ui_driver.h"
#include "runner/flight_analysis.h"  // findings
#include "runner/tow_plane.h"

namespace runner {

namespace {

using standin::Arg;
using standin::HostEvent;
using standin::HostObject;
using vantorel::HostPosition;

std::string Format(const char* format, double a, double b = 0, double c = 0) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, a, b, c);
  return buffer;
}

// A four-letter word as a tag, like the host's tags.
std::optional<vantorel::Tag> TagOf(const std::string& word) {
  if (word.size() != 4) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : word) value = (value << 8) | std::uint8_t(c);
  return vantorel::Tag(value);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

class Flight {
 public:
  Flight(const Scenario& scenario, const FlightOptions& options)
      : s_(scenario),
        options_(options),
        plane_(scenario.flight, scenario.startX, scenario.startY, scenario.startHeadingDegrees,
               scenario.elevation, standin::kStandingHeight,
               [this](double x, double y) { return s_.GroundAt(x, y); }) {
    record_.scenario = scenario;
    record_.plugin = options.plugin;
    record_.frameSeconds = 1.0 / scenario.frameRate;
  }

  FlightRecord Run();

 private:
  [[noreturn]] void Fail(int line, const std::string& what) const {
    throw FlightError(s_.file + ":" + std::to_string(line) + ": " + what);
  }
  void Log(const std::string& text) { record_.log.push_back({now_, text}); }

  void SetUpWorld();
  void PlaceUserAircraft();
  void Act(const UserAction& action);
  vantorel::Tag KeyCommand(const UserAction& action);
  void PressMenuEntry(const UserAction& action);
  void Pick(const UserAction& action);
  void PressOk(const UserAction& action);
  void LogOpenWindows();
  void Scan();
  void TakeAiMoments();
  void EndFrame();
  void LogTakenBack();   // the objects handed back since the last call, in one line
  void LogFleetBuilt();  // the fleet built since the last call, in one line
  void Finish();
  void Check();
  void OpenTrace();
  void WriteTrace();

  GliderTrack* Track(int objectId) {
    auto it = trackIndex_.find(objectId);
    return it == trackIndex_.end() ? nullptr : &record_.gliders[it->second];
  }
  const HostObject* Object(int id) {
    for (const auto& object : host_.objects().all()) {
      if (object->id == id) return object.get();
    }
    return nullptr;
  }
  TrackPoint PointAt(const HostPosition& p) const { return {now_, p, s_.GroundAt(p.x, p.y)}; }
  std::string RunwayEndNear(const HostPosition& p) const;

  const Scenario& s_;
  FlightOptions options_;
  TowPlane plane_;
  standin::StandInHost host_;
  // Checks the contract across calls for the whole flight; its findings are
  // the host's violations.
  standin::ContractMonitor monitor_{host_};
  FlightRecord record_;
  double now_ = 0;
  std::size_t seen_ = 0;  // host events scanned so far
  std::ofstream trace_;

  std::map<int, std::size_t> trackIndex_;
  std::vector<int> fleet_;  // the object ids of the fleet built last, in order
  int fleetCount_ = 0;
  std::int64_t fleetFrame_ = -1;        // the frame of the last fleet build
  std::int64_t lastMessageFrame_ = -2;  // the frame of the last on-screen message
  std::vector<int> builtThisFrame_;
  std::vector<std::string> takenBackThisFrame_;
  std::map<int, bool> pushedThisFrame_;
  std::size_t messageRunLog_ = 0;  // the log line of the current run of one message
  FlightAnalysis analysis_{s_};    // findings: fed every frame, read at the end
};

void Flight::SetUpWorld() {
  standin::World& w = host_.world();
  w.fieldElevation = s_.elevation;
  w.terrain = [this](const HostPosition& p) { return s_.GroundAt(p.x, p.y); };
  w.referenceDirection = s_.referenceDirection;
  w.towDistanceScale = s_.towDistanceScale;
  w.nearDistance = s_.airportRange;
  w.airports.clear();
  if (!s_.runways.empty()) {
    // One airport, where its runways are, listing them in the file's order.
    standin::Airport airport;
    airport.name = "field";
    for (const ScenarioRunway& r : s_.runways) {
      auto end = [this](const ScenarioRunwayEnd& e) {
        return standin::RunwayEnd{float(e.headingDegrees),
                                  {e.x, e.y, e.altitude ? *e.altitude : s_.GroundAt(e.x, e.y)}};
      };
      airport.runways.push_back({end(r.first), end(r.second)});
      airport.location.x += (r.first.x + r.second.x) / 2 / double(s_.runways.size());
      airport.location.y += (r.first.y + r.second.y) / 2 / double(s_.runways.size());
    }
    airport.location.altitude = s_.elevation;
    w.airports.push_back(airport);
  }
  PlaceUserAircraft();
  if (!options_.windowFolder.empty()) host_.ui().SetWindowFolder(options_.windowFolder);
}

void Flight::PlaceUserAircraft() {
  host_.world().userPosition = plane_.Position();
  host_.world().userOrientation = plane_.Orientation();
}

vantorel::Tag Flight::KeyCommand(const UserAction& action) {
  for (const auto& [tag, command] : host_.ui().keyCommands()) {
    if (!command.displayName.empty() && command.displayName == action.command) return tag;
  }
  if (std::optional<vantorel::Tag> tag = TagOf(action.command)) return *tag;
  Fail(action.line, "no key command " + Quoted(action.command) +
                        ": give its four-letter tag or the name it was registered under");
}

void Flight::PressMenuEntry(const UserAction& action) {
  for (const standin::Menu& menu : host_.ui().menus()) {
    if (menu.name != action.menu) continue;
    for (const standin::MenuEntry& entry : menu.entries) {
      if (entry.name == action.text) {
        standin::SelectMenuEntry(host_, menu.tag, entry.tag);
        return;
      }
    }
    std::string entries;
    for (const standin::MenuEntry& entry : menu.entries) {
      entries += (entries.empty() ? "" : ", ") + Quoted(entry.name);
    }
    Fail(action.line, "the menu " + Quoted(action.menu) + " has no entry " + Quoted(action.text) +
                          " (it has " + (entries.empty() ? "none" : entries) + ")");
  }
  Fail(action.line, "the menu bar has no menu " + Quoted(action.menu));
}

void Flight::Pick(const UserAction& action) {
  std::string shown;
  for (auto& [tag, window] : host_.ui().windows()) {
    if (!window.visible) continue;
    for (const standin::WindowControl& control : window.description.controls) {
      if (control.kind != standin::WindowControl::Kind::kPopup) continue;
      for (const standin::PopupItem& item : control.items) {
        if (item.text == action.text) {
          standin::ChoosePopupItem(host_, tag, control.tag, action.text);
          return;
        }
        shown += (shown.empty() ? "" : ", ") + Quoted(item.text);
      }
    }
  }
  Fail(action.line,
       "no open window offers the pop-up item " + Quoted(action.text) +
           (shown.empty() ? " (no pop-up items are shown)" : " (shown: " + shown + ")"));
}

void Flight::PressOk(const UserAction& action) {
  for (auto& [tag, window] : host_.ui().windows()) {
    if (!window.visible) continue;
    for (const standin::WindowControl& control : window.description.controls) {
      if (control.kind == standin::WindowControl::Kind::kButton && control.caption == "OK") {
        standin::PressButton(host_, tag, control.tag);
        return;
      }
    }
  }
  Fail(action.line, "no open window has an OK button");
}

// What the open windows offer, so that the log shows what the user saw.
void Flight::LogOpenWindows() {
  for (auto& [tag, window] : host_.ui().windows()) {
    if (!window.visible) continue;
    for (const standin::WindowControl& control : window.description.controls) {
      if (control.kind != standin::WindowControl::Kind::kPopup) continue;
      std::string items;
      for (const standin::PopupItem& item : control.items) {
        items += (items.empty() ? "" : ", ") + Quoted(item.text);
      }
      Log("window " + Quoted(window.description.caption) + " offers " +
          (items.empty() ? "nothing" : items));
    }
  }
}

void Flight::Act(const UserAction& action) {
  try {
    switch (action.kind) {
      case UserAction::Kind::kMenu:
        Log("user selects " + Quoted(action.menu) + " > " + Quoted(action.text));
        PressMenuEntry(action);
        LogOpenWindows();
        break;
      case UserAction::Kind::kPick:
        Log("user chooses " + Quoted(action.text));
        Pick(action);
        break;
      case UserAction::Kind::kOk:
        Log("user presses OK");
        PressOk(action);
        break;
      case UserAction::Kind::kKey:
      case UserAction::Kind::kKeyPair: {
        standin::KeyBinding binding{action.first, action.second};
        std::string what =
            "the key (" + std::to_string(action.first) + ", " + std::to_string(action.second) + ")";
        if (action.kind == UserAction::Kind::kKey) {
          vantorel::Tag tag = KeyCommand(action);
          binding = host_.ui().BindingOf(tag);
          if (!binding.bound()) {
            Fail(action.line,
                 "no key is bound to " + standin::TagText(tag) + " " + Quoted(action.command));
          }
          const standin::KeyCommand* command = host_.ui().FindKeyCommand(tag);
          std::string name = command != nullptr && !command->displayName.empty()
                                 ? Quoted(command->displayName) + " (" + standin::TagText(tag) + ")"
                                 : standin::TagText(tag);
          what = name + ", the key (" + std::to_string(binding.first) + ", " +
                 std::to_string(binding.second) + ")";
        }
        std::int32_t handled = host_.KeyEvent(binding.first, binding.second);
        Log("user presses " + what + (handled ? "" : ": not for the plug-in"));
        break;
      }
      case UserAction::Kind::kBind: {
        vantorel::Tag tag = KeyCommand(action);
        host_.ui().BindKey(tag, standin::KeyBinding{action.first, action.second});
        Log((action.time < 0 ? "host holds " : "user binds ") + standin::TagText(tag) + " to (" +
            std::to_string(action.first) + ", " + std::to_string(action.second) + ")");
        break;
      }
      case UserAction::Kind::kReset:
        Log("host resets the fleet");
        record_.resets.push_back(now_);  // findings: the reset, for the picture
        host_.ResetFleet();
        break;
    }
  } catch (const standin::UiDriverError& error) {
    Fail(action.line, error.what());
  }
  Scan();
  LogTakenBack();
}

std::string Flight::RunwayEndNear(const HostPosition& p) const {
  for (const ScenarioRunway& r : s_.runways) {
    for (const ScenarioRunwayEnd* e : {&r.first, &r.second}) {
      if (std::hypot(p.x - e->x, p.y - e->y) < 1.0) {
        char text[96];
        std::snprintf(text, sizeof text, "at the %03.0f end of runway %s", e->headingDegrees,
                      r.name.c_str());
        return text;
      }
    }
  }
  return Format("at (%.0f, %.0f), no runway end there", p.x, p.y);
}

// Reads the host calls recorded since the last scan.
void Flight::Scan() {
  const std::vector<HostEvent>& events = host_.events();
  for (; seen_ < events.size(); ++seen_) {
    const HostEvent& e = events[seen_];
    if (e.kind != HostEvent::Kind::kSlot) continue;
    auto handle = [&]() -> int {
      return !e.args.empty() && e.args[0].kind == Arg::Kind::kObject ? int(e.args[0].integer) : 0;
    };
    switch (e.number) {
      case 2:
        // The glider objects asked for in one frame are one fleet, in array
        // order; a glider the host gave no object keeps its place as 0.
        LogTakenBack();
        if (host_.frame() != fleetFrame_) {
          fleet_.clear();
          ++fleetCount_;
          fleetFrame_ = host_.frame();
        }
        if (e.result && e.result->kind == Arg::Kind::kObject) {
          GliderTrack track;
          track.objectId = int(e.result->integer);
          track.fleet = fleetCount_;
          trackIndex_[track.objectId] = record_.gliders.size();
          record_.gliders.push_back(track);
          builtThisFrame_.push_back(track.objectId);
          fleet_.push_back(track.objectId);
        } else {
          fleet_.push_back(0);
          Log("the host gave no glider object for " +
              (e.args.empty() ? "?" : e.args[0].ToString()));
        }
        break;
      case 147:
        if (GliderTrack* t = Track(handle());
            t != nullptr && t->name.empty() && e.args.size() > 1) {
          t->name = e.args[1].text;
        }
        break;
      case 119:
        if (GliderTrack* t = Track(handle()); t != nullptr && e.args.size() > 1) {
          if (!t->linedUp) {
            t->linedUp = PointAt(e.args[1].position);
          } else {
            pushedThisFrame_[t->objectId] = true;
            TrackPhase phase = t->points.empty() ? TrackPhase::kLinedUp : t->points.back().phase;
            if (phase == TrackPhase::kLinedUp || phase == TrackPhase::kHolding) {
              t->attached.push_back(t->points.empty() ? *t->linedUp : t->points.back());
              t->attached.back().time = now_;
              if (phase == TrackPhase::kHolding) Log(t->name + " follows the tow plane again");
            }
          }
        }
        break;
      case 229: {
        LogFleetBuilt();
        std::string text = e.args.empty() ? "" : e.args[0].text;
        int duration = e.args.size() > 1 ? int(e.args[1].integer) : 0;
        // The same text on this frame or the one before continues a run.
        if (!record_.messages.empty() && record_.messages.back().text == text &&
            host_.frame() - lastMessageFrame_ <= 1) {
          lastMessageFrame_ = host_.frame();
          ShownMessage& run = record_.messages.back();
          ++run.repeats;
          double since = record_.messages.back().time;
          record_.log[messageRunLog_].text =
              "screen shows " + Quoted(text) + " (" + std::to_string(duration) + ") " +
              std::to_string(run.repeats) + " times" +
              (now_ > since ? Format(" over %.2f s", now_ - since) : " in one frame");
        } else {
          lastMessageFrame_ = host_.frame();
          record_.messages.push_back({now_, text, duration, 1});
          Log("screen shows " + Quoted(text) + " (" + std::to_string(duration) + ")");
          messageRunLog_ = record_.log.size() - 1;
          int index = -1;
          if (std::sscanf(text.c_str(), "GLIDER #%d ATTACHED", &index) == 1 && index >= 0 &&
              std::size_t(index) < fleet_.size()) {
            if (GliderTrack* t = Track(fleet_[std::size_t(index)])) {
              Log(t->name + " hooked behind the tow plane");
            }
          }
        }
        break;
      }
      case 4:
        if (GliderTrack* t = Track(handle())) {
          t->takenBack = now_;
          t->alive = false;
          takenBackThisFrame_.push_back(t->name);
        }
        break;
      default:
        break;
    }
  }
}

void Flight::TakeAiMoments() {
  for (const standin::AiFlight::Moment& m : host_.aiFlight().TakeMoments()) {
    GliderTrack* t = Track(m.objectId);
    if (t == nullptr) continue;
    TrackPoint at = PointAt(m.position);
    double height = m.position.altitude - at.ground;
    switch (m.kind) {
      case standin::AiFlight::Moment::Kind::kReleased: {
        t->released = at;
        const HostObject* o = Object(m.objectId);
        double heading = o != nullptr ? o->orientation.heading : 0;
        Log(t->name + " released " + Format("%.0f m above the ground", height) +
            Format(", %.0f km/h, heading %03.0f", m.speed, CompassDegrees(heading)));
        break;
      }
      case standin::AiFlight::Moment::Kind::kTouchedDown: {
        t->touchedDown = at;
        double away = t->released ? std::hypot(m.position.x - t->released->position.x,
                                               m.position.y - t->released->position.y)
                                  : 0;
        double flown = t->released ? now_ - t->released->time : 0;
        Log(t->name + Format(" touched down %.1f km from its release, after %.0f s in free flight",
                             away / 1000, flown));
        break;
      }
      case standin::AiFlight::Moment::Kind::kStopped:
        t->stopped = at;
        Log(t->name + " rolled to a stop");
        break;
      case standin::AiFlight::Moment::Kind::kTakenBack:
        break;
    }
  }
}

void Flight::LogTakenBack() {
  if (takenBackThisFrame_.empty()) return;
  std::string names;
  for (const std::string& n : takenBackThisFrame_) names += (names.empty() ? "" : ", ") + n;
  Log("the plug-in handed " + names + " back to the host");
  takenBackThisFrame_.clear();
}

void Flight::LogFleetBuilt() {
  if (!builtThisFrame_.empty()) {
    std::string names;
    for (int id : builtThisFrame_) names += (names.empty() ? "" : ", ") + Track(id)->name;
    const GliderTrack* first = Track(builtThisFrame_.front());
    std::string where = first->linedUp ? RunwayEndNear(first->linedUp->position) : "";
    const HostObject* o = Object(first->objectId);
    double heading = o != nullptr ? o->orientation.heading : 0;
    Log("fleet built: " + names + " lined up " + where +
        Format(", heading %03.0f", CompassDegrees(heading)));
    builtThisFrame_.clear();
  }
}

void Flight::EndFrame() {
  Scan();
  TakeAiMoments();
  LogTakenBack();
  LogFleetBuilt();

  TrackPoint tow = PointAt(plane_.Position());
  record_.towTrack.push_back(tow);
  FrameSample sample{
      now_, long(host_.frame()), plane_.Position(), plane_.Orientation().heading, {}};  // findings
  for (const auto& object : host_.objects().all()) {
    GliderTrack* t = Track(object->id);
    if (t == nullptr || !t->alive) continue;
    TrackPhase before = t->points.empty() ? TrackPhase::kLinedUp : t->points.back().phase;
    TrackPhase phase = before;
    if (host_.aiFlight().Flies(object->id)) {
      phase = TrackPhase::kFree;
    } else if (pushedThisFrame_[object->id]) {
      phase = TrackPhase::kTowed;
    } else if (before == TrackPhase::kTowed || before == TrackPhase::kFree) {
      phase = TrackPhase::kHolding;
    }
    if (phase == TrackPhase::kHolding && before == TrackPhase::kTowed) {
      t->held.push_back(PointAt(object->position));
      Log(t->name + Format(" holds, %.0f m above the ground: the plug-in no longer moves it",
                           t->held.back().position.altitude - t->held.back().ground));
    }
    GliderPoint p;
    static_cast<TrackPoint&>(p) = PointAt(object->position);
    p.phase = phase;
    t->points.push_back(p);
    sample.gliders.push_back(
        {object->id, t->name, object->position, object->orientation, StageOf(phase)});  // findings
  }
  analysis_.Frame(sample);  // findings
  pushedThisFrame_.clear();
}

void Flight::Finish() {
  for (GliderTrack& t : record_.gliders) {
    if (const HostObject* object = Object(t.objectId)) {
      t.position = object->position;
      t.orientation = object->orientation;
      t.speed = object->speed;
      t.height = object->position.altitude - s_.GroundAt(object->position.x, object->position.y);
    }
    TrackPhase phase = t.points.empty() ? TrackPhase::kLinedUp : t.points.back().phase;
    const standin::AiFlight::Phase* ai = host_.aiFlight().PhaseOf(t.objectId);
    switch (phase) {
      case TrackPhase::kLinedUp:
        t.state = GliderState::kLinedUp;
        break;
      case TrackPhase::kTowed:
        t.state = GliderState::kTowed;
        break;
      case TrackPhase::kHolding:
        t.state = GliderState::kHolding;
        break;
      case TrackPhase::kFree:
        t.state = ai != nullptr && *ai == standin::AiFlight::Phase::kGliding ? GliderState::kFlying
                                                                             : GliderState::kLanded;
        break;
    }
  }
}

void Flight::Check() {
  const Expectations& x = s_.expect;
  auto fail = [&](int line, const std::string& what) {
    record_.failures.push_back(s_.file + ":" + std::to_string(line) + ": " + what);
  };
  if (x.messages) {
    std::vector<std::string> shown;
    for (const ShownMessage& m : record_.messages) shown.push_back(m.text);
    if (shown != *x.messages) {
      auto list = [](const std::vector<std::string>& texts) {
        std::string all;
        for (const std::string& t : texts) all += (all.empty() ? "" : ", ") + Quoted(t);
        return all.empty() ? std::string("none") : all;
      };
      fail(x.messagesLine,
           "expected the messages " + list(*x.messages) + "; the screen showed " + list(shown));
    }
  }
  for (const GliderExpectation& g : x.gliders) {
    const GliderTrack* found = nullptr;
    for (const GliderTrack& t : record_.gliders) {
      if (t.alive && t.name == g.name) found = &t;
    }
    if (found == nullptr) {
      fail(g.line, "no glider " + g.name + " at the end");
      continue;
    }
    if (found->state != g.state) {
      fail(g.line, g.name + " is " + GliderStateName(found->state) + " at the end, expected " +
                       GliderStateName(g.state));
    }
    if (g.minHeight && found->height < *g.minHeight) {
      fail(g.line, g.name + Format(" is %.1f m above the ground at the end, expected at least %.1f",
                                   found->height, *g.minHeight));
    }
  }
  if (x.gliderCount) {
    int alive = 0;
    for (const GliderTrack& t : record_.gliders) alive += t.alive ? 1 : 0;
    if (alive != *x.gliderCount) {
      fail(x.gliderCountLine, "expected " + std::to_string(*x.gliderCount) +
                                  " gliders at the end, there are " + std::to_string(alive));
    }
  }
}

// Opens the trace file before the flight, so that a path that cannot be
// written is refused before anything is flown.
void Flight::OpenTrace() {
  if (options_.tracePath.empty()) return;
  std::filesystem::path parent = std::filesystem::path(options_.tracePath).parent_path();
  std::error_code ignored;
  if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
  trace_.open(options_.tracePath, std::ios::binary | std::ios::trunc);
  if (!trace_) throw FlightError(options_.tracePath + ": cannot write the trace");
}

void Flight::WriteTrace() {
  std::ofstream& out = trace_;
  long frame = 0;
  for (const HostEvent& e : host_.events()) {
    if (e.kind == HostEvent::Kind::kCallback && e.number == 6) ++frame;
    std::string json = e.ToJson();
    out << "{\"frame\":" << frame << "," << json.substr(1) << "\n";
  }
  out.close();
  if (!out) throw FlightError(options_.tracePath + ": cannot write the trace");
}

FlightRecord Flight::Run() {
  OpenTrace();
  SetUpWorld();
  host_.EnableAiFlight(record_.frameSeconds);
  host_.Boot(options_.plugin);
  now_ = 0;
  std::size_t next = 0;
  for (; next < s_.actions.size() && s_.actions[next].time < 0; ++next) Act(s_.actions[next]);
  standin::SetUpUserInterface(host_);
  Scan();
  Log("plug-in " + std::string(host_.info().name) + " " + host_.info().version + " loaded");

  long frames = long(std::ceil(s_.EndTime() * s_.frameRate - 1e-9));
  for (long f = 1; f <= frames; ++f) {
    double start = double(f - 1) / s_.frameRate;
    now_ = start;
    while (next < s_.actions.size() && s_.actions[next].time <= start + 1e-9) {
      Act(s_.actions[next++]);
    }
    plane_.Advance(start, record_.frameSeconds);
    now_ = double(f) / s_.frameRate;
    for (const Moment& m : plane_.TakeMoments()) record_.log.push_back({m.time, m.text});
    if (!record_.liftOff && plane_.state().airborne) record_.liftOff = now_;
    PlaceUserAircraft();
    host_.TimeSlice();
    EndFrame();
  }
  record_.frames = frames;
  record_.endTime = now_;
  Finish();
  host_.Kill();
  host_.Unload();
  monitor_.Check();
  record_.violations = host_.violations();
  record_.hostCalls = long(host_.SlotCalls().size());
  Check();
  if (trace_.is_open()) WriteTrace();
  analysis_.Finish(record_);  // findings: into the record and its log
  std::stable_sort(record_.log.begin(), record_.log.end(),
                   [](const LogEntry& a, const LogEntry& b) { return a.time < b.time; });
  return record_;
}

}  // namespace

FlightRecord FlyScenario(const Scenario& scenario, const FlightOptions& options) {
  return Flight(scenario, options).Run();
}

}  // namespace runner
