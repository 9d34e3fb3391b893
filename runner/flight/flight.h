// Flies a scenario: loads the plug-in in a stand-in host whose world is the
// scenario's, plays the user's actions and the tow plane's flight frame by
// frame, and records what happened.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "common/bad_input.h"
#include "runner/flight/flight_record.h"
#include "runner/scenario/scenario.h"

namespace runner {

struct FlightOptions {
  std::string plugin;        // the plug-in file
  std::string windowFolder;  // where the host finds window description files
  std::string tracePath;     // when not empty: every host call as JSON Lines
  // When >= 0: the report's head and the log lines are written to this file
  // descriptor as the flight goes (FormatReportHead, FormatLogLine), and the
  // record's log stays empty; the rest of the report is the caller's
  // (FormatReportTail).
  int reportFd = -1;
  // With reportFd: the log lines also stay in the record's log, for a
  // report that shows the whole log (the HTML report).
  bool keepLog = false;
  // For the program, not for tests in one process with others: a crash of
  // the plug-in is reported, and so is a call into it that has not returned
  // after hangSeconds of wall time (a hang; 0: never). The log and trace so
  // far are written out, the report says where the host was, and the
  // process exits with kExitPluginCrashed or kExitPluginHung
  // (runner/exit_status.h).
  bool handleCrashes = false;
  // An action the host cannot carry out (a menu entry that is not there,
  // ...) is noted in the record and skipped rather than refused: for
  // judging only the contract of a plug-in that is not the one the scenario
  // was written for.
  bool skipUnplayableActions = false;
  // Vantorel's own rules (runner/flight/vantorel_rules.h) are checked beside the
  // host's contract: for the project's plug-in, not for another's.
  bool vantorelRules = true;
  double hangSeconds = 10;
  // Ctrl-C (runner/flight/interruption.h) stops the flight after the frame it came
  // in: the plug-in is ended and unloaded as at the end, and the record says
  // "interrupted at frame N" in `stopped`, its expectations not checked.
  bool stopWhenInterrupted = false;
  // With handleCrashes: called once the log and trace are written out after
  // a crash or a hang, with the record of what was flown up to there
  // (FlightRecord::stopped says what stopped it) and the exit status the
  // process then ends with; for a program's last words (its summary and
  // report). Runs on the flight guard's thread while the flight's thread
  // waits (runner/flight/flight_guard.h).
  std::function<void(const FlightRecord& record, int status)> onStopped;
};

// A scenario that cannot be flown as written: an action that the host cannot
// carry out (a menu entry that is not there, a pop-up item that is not
// offered, a window file that does not parse). The message names the
// scenario file and line.
class FlightError : public common::BadInputError {
 public:
  using common::BadInputError::BadInputError;
};

// Flies the scenario and checks its expectations.
// Throws standin::PluginLoadError when the plug-in cannot be loaded,
// FlightError as above, and FileError (common/file_error.h) when the trace
// or the report cannot be written.
FlightRecord FlyScenario(const Scenario& scenario, const FlightOptions& options);

}  // namespace runner
