// The scenario the runner flies when it is given none; its source is
// scenarios/default.scn.
#pragma once

namespace runner {

extern const char* const kDefaultScenarioName;
extern const char* const kDefaultScenarioText;

}  // namespace runner
