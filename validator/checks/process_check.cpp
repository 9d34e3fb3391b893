// The process the plug-in shares with its host: two lives of the plug-in
// (boot, a fleet where it offers one, frames, a key, the fleet taken down,
// DLLKill, unload) in one process, with the stand-in host comparing the
// process-wide state around every call and after DLLKill and the unload
// (host/calls/process_state.h). Every other check of the contract level compares it
// too; this one proves it on its own line, and says what the system here
// cannot compare.
#include <string>
#include <vector>

#include "host/calls/process_state.h"
#include "runner/flight/ui_driver.h"
#include "validator/checks/check_registry.h"
#include "validator/checks/plugin_fixture.h"

namespace validator::checks {

// The stand-in host; the fixtures the checks share with the host's own
// tests are in this namespace.
using namespace standin;

namespace {

VANTOREL_CHECK(Contract, ContractProcess, TwoLivesLeaveTheProcessAsTheHostHadIt,
               "around every call: the working folder, umask, environment, locale, signal "
               "mask and descriptors are the host's; after DLLKill and the unload no "
               "thread of the plug-in runs, no descriptor or handle a call opened is left, "
               "and no signal handler points into it") {
  for (int life = 1; life <= 2; ++life) {
    StandInHost host;
    host.Boot(PluginPath());
    SetUpUserInterface(host);
    host.TimeSlice();
    try {
      ChooseGliderCount(host, 2);  // a plug-in with the options window builds a fleet
    } catch (const UiDriverError&) {
    }
    for (int frame = 0; frame < 10; ++frame) host.TimeSlice();
    host.KeyEvent(0, 0);
    host.ResetFleet();
    host.Kill();
    host.Unload();
    std::string all;
    for (const Violation& violation : host.violations()) all += "\n  " + violation.Sentence();
    if (!all.empty())
      FAIL() << "life " << life << ": expected the process as the host had it, got:" << all;
  }
  std::vector<std::string> missing = ProcessWatch::NotCompared();
  if (!missing.empty()) {
    std::string all;
    for (const std::string& part : missing) all += (all.empty() ? "" : "; ") + part;
    GTEST_SKIP() << "not compared here: " << all;
  }
}

}  // namespace
}  // namespace validator::checks
