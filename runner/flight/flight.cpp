#include "runner/flight/flight.h"

// The conductor of a flight: sets up the host's world from the scenario,
// plays the user's actions and the tow plane's flight frame by frame, and
// hands what the host records to the flight log (runner/flight/flight_log.h), the
// trace writer (runner/trace/trace_writer.h) and, at the end, the expectation
// checks (runner/scenario/expectations.h).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>

#include "common/file_error.h"
#include "common/printf.h"
#include "common/shown_text.h"
#include "host/core/stand_in_host.h"
#include "runner/flight/flight_guard.h"
#include "runner/flight/flight_log.h"
#include "runner/flight/flight_output.h"
#include "runner/flight/interruption.h"
#include "runner/flight/tow_plane.h"
#include "runner/flight/ui_driver.h"
#include "runner/flight/vantorel_rules.h"
#include "runner/report/flight_analysis.h"
#include "runner/report/report.h"
#include "runner/scenario/expectations.h"
#include "runner/trace/trace_writer.h"

namespace runner {

namespace {

using standin::HostEvent;
using vantorel::HostPosition;

// A four-letter word as a tag, like the host's tags.
std::optional<vantorel::Tag> TagOf(const std::string& word) {
  if (word.size() != 4) return std::nullopt;
  std::uint32_t value = 0;
  for (char letter : word) value = (value << 8) | std::uint8_t(letter);
  return vantorel::Tag(value);
}

class Flight {
 public:
  Flight(const Scenario& scenario, const FlightOptions& options)
      : scenario_(scenario),
        options_(options),
        plane_(scenario.flight, scenario.startX, scenario.startY, scenario.startHeadingDegrees,
               scenario.elevation, standin::kStandingHeight,
               [this](double x, double y) { return scenario_.GroundAt(x, y); }),
        log_(scenario, host_, record_) {
    record_.scenario = scenario;
    record_.plugin = options.plugin;
    record_.frameSeconds = 1.0 / scenario.frameRate;
    record_.vantorelRules = options.vantorelRules;
    // The log hears each slot call as the host records it, and each step of
    // a glider's life as the host makes it: after the host's contract
    // monitor, and before Vantorel's rules, added after it.
    eventListener_ = host_.AddEventListener(
        [this](const HostEvent& event) { log_.OnSlotCall(event); },
        standin::StandInHost::EventFilter::Slots(
            {vantorel::slots::kCreateModelObject, vantorel::slots::kShowMessage},
            /*callbacks=*/false, /*exports=*/false));
    stageListener_ = host_.objects().AddStageListener(
        [this](const standin::HostObject& object, standin::ObjectStage stage) {
          log_.OnStage(object, stage);
        });
    if (options_.vantorelRules) rules_.emplace(host_);
  }
  ~Flight() {
    rules_.reset();
    host_.objects().RemoveStageListener(stageListener_);
    host_.RemoveEventListener(eventListener_);
  }
  Flight(const Flight&) = delete;
  Flight& operator=(const Flight&) = delete;

  FlightRecord Run();

 private:
  // A window the plug-in could not open is named first: the likely cause.
  [[noreturn]] void Fail(int line, const std::string& what) {
    throw FlightError(host_.ui().UnopenedWindowsText() + scenario_.file + ":" +
                      std::to_string(line) + ": " + what);
  }
  void SetClock(double seconds) {
    now_ = seconds;
    log_.SetClock(seconds);
  }

  void SetUpWorld();
  void PlaceUserAircraft();
  void Act(const UserAction& action);
  // Act, or, for a flight that skips the actions it cannot carry out, a
  // note of one it could not and on with the flight.
  void Play(const UserAction& action);
  vantorel::Tag KeyCommand(const UserAction& action);
  // Why a key command cannot be pressed: it has no key, or there is none
  // such (the ones there are named).
  std::string UnboundKeyText(const UserAction& action, vantorel::Tag tag);
  void PressMenuEntry(const UserAction& action);
  void Pick(const UserAction& action);
  void PressOk(const UserAction& action);
  void LogOpenWindows();
  // Hands the host calls recorded since the last read, each complete, to
  // the trace writer, and has the host forget them; called after every
  // call into the plug-in.
  void ReadNewHostCalls();
  // Hands the analysis the frame that ended: the tow plane and every glider
  // the log still tracks, in the tow phase the host tells.
  void AnalyseFrame();
  // Writes out the log and the trace so far.
  void Flush();
  // After a crash or a hang: the output so far, the lines not yet final and
  // the last line. Called from a crash handler or the watchdog thread: the
  // buffers go out first (async-signal-safe); what follows allocates, and
  // after a crash that broke the heap it may not get far.
  void WriteOutStopped(const std::string& lastLine, int status);

  const Scenario& scenario_;
  FlightOptions options_;
  TowPlane plane_;
  standin::StandInHost host_;
  FlightRecord record_;
  FlightLog log_;
  // Vantorel's own rules beside the host's contract, unless asked not to;
  // their findings are the host's violations.
  std::optional<VantorelRules> rules_;
  int stageListener_ = 0, eventListener_ = 0;
  TraceWriter trace_;
  // The findings: fed every frame, heard by the log; Vantorel's own with its rules.
  FlightAnalysis analysis_{scenario_, options_.vantorelRules};
  FrameSample frameSample_;               // the analysis's input, its room kept from frame to frame
  std::unique_ptr<FlightOutput> report_;  // the report as it goes, when asked for
  double now_ = 0;
};

void Flight::SetUpWorld() {
  standin::World& world = host_.world();
  world.fieldElevation = scenario_.elevation;
  world.terrain = [this](const HostPosition& position) {
    return scenario_.GroundAt(position.x, position.y);
  };
  world.referenceDirection = scenario_.referenceDirection;
  world.towDistanceScale = scenario_.towDistanceScale;
  world.nearDistance = scenario_.airportRange;
  world.airports.clear();
  world.airportChoice = standin::World::AirportChoice::kEveryNear;
  if (!scenario_.airports.empty()) {
    // An airport database's: each airport with its runways, in order.
    world.airportChoice = standin::World::AirportChoice::kNearestByRunwayEnd;
    for (const ScenarioAirport& known : scenario_.airports) {
      standin::Airport airport;
      airport.name = known.identifier;
      world.airports.push_back(airport);
    }
    for (const ScenarioRunway& runway : scenario_.runways) {
      auto end = [](const ScenarioRunwayEnd& runwayEnd) {
        return standin::RunwayEnd{float(runwayEnd.headingDegrees),
                                  {runwayEnd.x, runwayEnd.y, runwayEnd.altitude.value_or(0)}};
      };
      standin::Airport& airport = world.airports[std::size_t(runway.airport)];
      airport.runways.push_back({end(runway.first), end(runway.second)});
    }
    for (std::size_t i = 0; i < world.airports.size(); ++i) {
      standin::Airport& airport = world.airports[i];
      for (const standin::Runway& runway : airport.runways) {
        airport.location.x += (runway.first.position.x + runway.second.position.x) / 2 /
                              double(airport.runways.size());
        airport.location.y += (runway.first.position.y + runway.second.position.y) / 2 /
                              double(airport.runways.size());
      }
      airport.location.altitude = scenario_.airports[i].elevation;
    }
  } else if (!scenario_.runways.empty()) {
    // One airport, where its runways are, listing them in the file's order.
    standin::Airport airport;
    airport.name = "field";
    for (const ScenarioRunway& runway : scenario_.runways) {
      auto end = [this](const ScenarioRunwayEnd& runwayEnd) {
        return standin::RunwayEnd{
            float(runwayEnd.headingDegrees),
            {runwayEnd.x, runwayEnd.y,
             runwayEnd.altitude ? *runwayEnd.altitude
                                : scenario_.GroundAt(runwayEnd.x, runwayEnd.y)}};
      };
      airport.runways.push_back({end(runway.first), end(runway.second)});
      airport.location.x +=
          (runway.first.x + runway.second.x) / 2 / double(scenario_.runways.size());
      airport.location.y +=
          (runway.first.y + runway.second.y) / 2 / double(scenario_.runways.size());
    }
    airport.location.altitude = scenario_.elevation;
    world.airports.push_back(airport);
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
  Fail(action.line, "no key command " + common::Quoted(action.command) +
                        ": give its four-letter tag or the name it was registered under");
}

std::string Flight::UnboundKeyText(const UserAction& action, vantorel::Tag tag) {
  const standin::KeyCommand* command = host_.ui().FindKeyCommand(tag);
  if (command != nullptr && command->registered) {
    return "no key is bound to " + common::Quoted(command->displayName) + " (" +
           standin::TagText(tag) +
           "): give it one (binding or at T bind), or press a pair (at T key FIRST SECOND)";
  }
  // As a menu that has no such entry: the commands there are.
  std::string known;
  for (const auto& [registered, c] : host_.ui().keyCommands()) {
    if (!c.registered) continue;
    known += (known.empty() ? "" : ", ") + common::Quoted(c.displayName) + " (" +
             standin::TagText(registered) + ")";
  }
  return "no key command " + common::Quoted(action.command) + " (the plug-in registered " +
         (known.empty() ? std::string("none") : known) + ")";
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
      entries += (entries.empty() ? "" : ", ") + common::Quoted(entry.name);
    }
    Fail(action.line, "the menu " + common::Quoted(action.menu) + " has no entry " +
                          common::Quoted(action.text) + " (it has " +
                          (entries.empty() ? "none" : entries) + ")");
  }
  Fail(action.line, "the menu bar has no menu " + common::Quoted(action.menu));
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
        shown += (shown.empty() ? "" : ", ") + common::Quoted(item.text);
      }
    }
  }
  Fail(action.line,
       "no open window offers the pop-up item " + common::Quoted(action.text) +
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
        items += (items.empty() ? "" : ", ") + common::Quoted(common::ShownText(item.text));
      }
      log_.Note("window " + common::Quoted(common::ShownText(window.description.caption)) +
                " offers " + (items.empty() ? "nothing" : items));
    }
  }
}

void Flight::Play(const UserAction& action) {
  try {
    Act(action);
  } catch (const FlightError& error) {
    if (!options_.skipUnplayableActions) throw;
    ReadNewHostCalls();
    log_.Note(std::string("action skipped: ") + error.what());
    record_.skippedActions.push_back(error.what());
  }
}

void Flight::Act(const UserAction& action) {
  try {
    switch (action.kind) {
      case UserAction::Kind::kMenu:
        log_.Note("user selects " + common::Quoted(action.menu) + " > " +
                  common::Quoted(action.text));
        PressMenuEntry(action);
        LogOpenWindows();
        break;
      case UserAction::Kind::kPick:
        log_.Note("user chooses " + common::Quoted(action.text));
        Pick(action);
        break;
      case UserAction::Kind::kOk:
        log_.Note("user presses OK");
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
          if (!binding.bound()) Fail(action.line, UnboundKeyText(action, tag));
          const standin::KeyCommand* command = host_.ui().FindKeyCommand(tag);
          std::string name =
              command != nullptr && !command->displayName.empty()
                  ? common::Quoted(command->displayName) + " (" + standin::TagText(tag) + ")"
                  : standin::TagText(tag);
          what = name + ", the key (" + std::to_string(binding.first) + ", " +
                 std::to_string(binding.second) + ")";
        }
        std::int32_t handled = host_.KeyEvent(binding.first, binding.second);
        log_.Note("user presses " + what + (handled ? "" : ": not for the plug-in"));
        break;
      }
      case UserAction::Kind::kBind: {
        vantorel::Tag tag = KeyCommand(action);
        host_.ui().BindKey(tag, standin::KeyBinding{action.first, action.second});
        log_.Note((action.time < 0 ? "host holds " : "user binds ") + standin::TagText(tag) +
                  " to (" + std::to_string(action.first) + ", " + std::to_string(action.second) +
                  ")");
        break;
      }
      case UserAction::Kind::kReset:
        log_.Note("host resets the fleet");
        record_.resets.push_back(now_);
        host_.ResetFleet();
        break;
    }
  } catch (const standin::UiDriverError& error) {
    Fail(action.line, error.what());
  }
  ReadNewHostCalls();
  log_.AfterUserAction();
}

void Flight::ReadNewHostCalls() {
  const bool writing = trace_.writing();
  for (const HostEvent& event : host_.events()) {
    if (event.kind == HostEvent::Kind::kSlot) ++record_.hostCalls;
    if (writing) trace_.Write(event);
  }
  // The log and the monitor have heard each as it came.
  host_.ClearEvents();
  host_.ClearMessages();
}

void Flight::Flush() {
  trace_.Flush();
  if (report_ != nullptr) report_->Flush();
}

void Flight::WriteOutStopped(const std::string& lastLine, int status) {
  // The events of the call that did not return: the call and the slot
  // calls it made, the last perhaps without its result.
  for (const HostEvent& event : host_.events()) trace_.Write(event);
  FlightOutput::WriteOutAll();
  std::vector<LogEntry> pending = log_.PendingLines();
  if (report_ != nullptr) {
    for (const LogEntry& line : pending) report_->Write(FormatLogLine(line));
    report_->Write("\n" + lastLine + "\n");
    report_->Flush();
  }
  if (!options_.onStopped) return;
  // What was flown up to here, for the summary and the report.
  FlightRecord record = record_;
  if (report_ == nullptr || options_.keepLog) {
    record.log.insert(record.log.end(), pending.begin(), pending.end());
  }
  record.frames = long(host_.frame());
  record.endTime = now_;
  record.stopped = lastLine.substr(lastLine.find(": ") + 2);
  log_.EndStateAsOfLastFrame(record);
  record.analysis = analysis_.SoFar();
  record.violations = host_.violations();
  record.violationsNotKept = host_.violationsNotKept();
  options_.onStopped(record, status);
}

FlightRecord Flight::Run() {
  // The trace file is opened before the flight, so that a path that cannot
  // be written is refused before anything is flown.
  if (!options_.tracePath.empty()) trace_ = TraceWriter(options_.tracePath);
  long frames = long(std::ceil(scenario_.EndTime() * scenario_.frameRate - 1e-9));
  if (options_.reportFd >= 0) {
    report_ = std::make_unique<FlightOutput>(options_.reportFd);
    report_->Write(
        FormatReportHead(scenario_, options_.plugin, frames, double(frames) / scenario_.frameRate));
    log_.SetSink([this](const LogEntry& line) {
      report_->Write(FormatLogLine(line));
      if (options_.keepLog) record_.log.push_back(line);
    });
  }
  std::optional<FlightGuard> guard;
  if (options_.handleCrashes) {
    guard.emplace(options_.hangSeconds, [this](const std::string& lastLine, int status) {
      WriteOutStopped(lastLine, status);
    });
  }
  analysis_.SetFindingListener(
      [this](const Finding& finding) { log_.NoteAt(finding.time, "finding: " + finding.text); });
  SetUpWorld();
  host_.EnableAiFlight(record_.frameSeconds);
  host_.Boot(options_.plugin);
  SetClock(0);
  std::size_t next = 0;
  for (; next < scenario_.actions.size() && scenario_.actions[next].time < 0; ++next) {
    Play(scenario_.actions[next]);
  }
  standin::SetUpUserInterface(host_);
  ReadNewHostCalls();
  // The record's texts are the plug-in's bytes: shown as --info shows them,
  // and never read past their fields.
  log_.Note("plug-in " + InfoText(host_.infoBytes(), offsetof(vantorel::PluginInfo, name)) + " " +
            InfoText(host_.infoBytes(), offsetof(vantorel::PluginInfo, version)) + " loaded");

  Flush();
  long flushedSecond = 0;
  for (long frame = 1; frame <= frames; ++frame) {
    if (options_.stopWhenInterrupted && Interrupted()) {
      frames = frame - 1;
      record_.stopped = "interrupted at frame " + std::to_string(frames);
      break;
    }
    double start = double(frame - 1) / scenario_.frameRate;
    SetClock(start);
    while (next < scenario_.actions.size() && scenario_.actions[next].time <= start + 1e-9) {
      Play(scenario_.actions[next++]);
    }
    plane_.Advance(start, record_.frameSeconds);
    SetClock(double(frame) / scenario_.frameRate);
    for (const Moment& moment : plane_.TakeMoments()) log_.NoteAt(moment.time, moment.text);
    if (!record_.liftOff && plane_.state().airborne) record_.liftOff = now_;
    PlaceUserAircraft();
    host_.TimeSlice();
    ReadNewHostCalls();
    log_.EndFrame(plane_.Position());
    AnalyseFrame();
    log_.HoldFrom(analysis_.OpenSince());
    if (long(now_) != flushedSecond) {
      flushedSecond = long(now_);
      Flush();
    }
  }
  record_.frames = frames;
  record_.endTime = now_;
  if (!record_.stopped.empty()) log_.Note("Flight stopped: " + record_.stopped);
  for (const UserAction& action :
       record_.stopped.empty() ? scenario_.actionsAfterEnd : std::vector<UserAction>{}) {
    log_.Note("not done: the action of " + scenario_.file + ":" + std::to_string(action.line) +
              ", at " + common::Printf("%g", action.time) + " s, comes after the flight's end");
  }
  log_.Finish();
  host_.Kill();
  host_.Unload();
  ReadNewHostCalls();
  analysis_.Finish(record_);
  log_.ReleaseAll();
  if (rules_) rules_->Check();
  record_.violations = host_.violations();
  record_.unanswered = host_.UnansweredText();
  record_.violationsNotKept = host_.violationsNotKept();
  // An interrupted flight's expectations are not checked: it did not end.
  if (record_.stopped.empty()) record_.failures = CheckExpectations(scenario_, record_);
  trace_.Close();
  if (report_ != nullptr && !report_->Flush()) {
    throw common::FileError("cannot write the flight log: " + report_->reason());
  }
  return record_;
}

void Flight::AnalyseFrame() {
  FrameSample& sample = frameSample_;
  sample.time = now_;
  sample.frame = long(host_.frame());
  sample.towPlane = plane_.Position();
  sample.towHeading = plane_.Orientation().heading;
  sample.gliders.clear();
  for (const GliderTrack& track : record_.gliders) {
    if (!track.alive || track.points.empty()) continue;
    const standin::HostObject* object = host_.objects().FindById(track.objectId);
    if (object == nullptr) continue;
    sample.gliders.push_back(
        {track.objectId, track.name, object->position, object->orientation, object->towPhase()});
  }
  analysis_.Frame(sample);
}

}  // namespace

FlightRecord FlyScenario(const Scenario& scenario, const FlightOptions& options) {
  if (scenario.airport && scenario.airports.empty()) {
    throw FlightError(scenario.file + ":" + std::to_string(scenario.airport->line) +
                      ": the airport's world was not made from an airport database");
  }
  return Flight(scenario, options).Run();
}

}  // namespace runner
