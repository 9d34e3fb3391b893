// Flies a scenario: loads the plug-in in a stand-in host whose world is the
// scenario's, plays the user's actions and the tow plane's flight frame by
// frame, and records what happened.
#pragma once

#include <stdexcept>
#include <string>

#include "runner/flight_record.h"
#include "runner/scenario.h"

namespace runner {

struct FlightOptions {
  std::string plugin;        // the plug-in file
  std::string windowFolder;  // where the host finds window description files
  std::string tracePath;     // when not empty: every host call as JSON Lines
};

// A scenario that cannot be flown as written: an action that the host cannot
// carry out (a menu entry that is not there, a pop-up item that is not
// offered, a window file that does not parse). The message names the
// scenario file and line.
class FlightError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Flies the scenario and checks its expectations.
// Throws standin::PluginLoadError when the plug-in cannot be loaded, and
// FlightError as above.
FlightRecord FlyScenario(const Scenario& scenario, const FlightOptions& options);

}  // namespace runner
