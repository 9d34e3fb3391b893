// Vantorel's behaviour under the same use as the contract's checks: each
// shipped scenario flown through the plug-in meets what it expects, and
// neither scripted nor random use breaks Vantorel's own rules (its status
// lines, its three gliders, one tow at a time: runner/flight/vantorel_rules.h).
#include <string>

#include "runner/flight/flight.h"
#include "runner/scenario/scenario_parser.h"
#include "validator/checks/check_options.h"
#include "validator/checks/check_registry.h"
#include "validator/checks/plugin_fixture.h"
#include "validator/random_use.h"

namespace validator::checks {

// The stand-in host; the fixtures the checks share with the host's own
// tests are in this namespace.
using namespace standin;

namespace {

class ScriptedUse : public ::testing::TestWithParam<std::string> {};

VANTOREL_CHECK_P(Behaviour, ScriptedUse, TheFlightMeetsItsScenarioAndVantorelsRules,
                 "a shipped scenario flown through the plug-in meets every expectation it "
                 "writes and breaks none of Vantorel's own rules") {
  runner::Scenario scenario = runner::LoadScenario(GetParam());
  runner::FlightOptions options;
  options.plugin = PluginPath();
  runner::FlightRecord record = runner::FlyScenario(scenario, options);
  std::string all;
  for (const Violation& violation : record.violations) all += "\n  " + violation.Sentence();
  for (const std::string& failure : record.failures) all += "\n  " + failure;
  if (!all.empty())
    ADD_FAILURE() << "expected " << GetParam() << " flown as Vantorel flies it, got:" << all;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ScriptedUse, ::testing::ValuesIn(validator::ScenarioFiles()),
                         validator::ScenarioName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ScriptedUse);

VANTOREL_CHECK(Behaviour, RandomUse, BoundedRandomSequencesKeepVantorelsRules,
               "random sequences of host events break neither the host's interface nor "
               "Vantorel's own rules; a finding is shrunk and saved for replay") {
  validator::RandomUseResult result =
      validator::RunRandomUse(PluginPath(), validator::Options(), validator::Rules::kVantorel);
  ::testing::Test::RecordProperty("note", result.summary);
  if (!result.finding.empty()) ADD_FAILURE() << result.finding;
}

}  // namespace
}  // namespace validator::checks
