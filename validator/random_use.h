// Random use of a plug-in: bounded sequences of host events (host scripts,
// validator/host_script.h, from a seeded generator), each against a freshly
// booted plug-in watched by the contract monitor (and, at the behaviour
// level, by Vantorel's own rules). A sequence that breaks them is shrunk to a
// short script by delta debugging its events, and saved to a file that
// replay plays again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/core/violation.h"
#include "validator/checks/check_options.h"

namespace validator {

// What a sequence is held to: the host's contract, or that and Vantorel's
// own rules (runner/flight/vantorel_rules.h).
enum class Rules { kContract, kVantorel };

struct RandomUseResult {
  std::string summary;     // "50 sequences of 60 events, seed 1: ..."
  std::string finding;     // empty, or the first violation and how to replay it
  std::string unanswered;  // the slots called that the stand-in host does not answer
};

RandomUseResult RunRandomUse(const std::string& plugin, const CheckOptions& options, Rules rules);

// What one script does to the plug-in: the violations (empty: none), the
// number of events it ran, and the slots the host did not answer.
struct ScriptOutcome {
  std::vector<standin::Violation> violations;
  int events = 0;
  std::string unanswered;
};
// Runs a script against a freshly booted plug-in; stops after maxEvents
// (0: no bound). With `print`, every event of the script and every host
// call is printed as it happens.
ScriptOutcome RunScript(const std::string& plugin, const std::vector<std::uint8_t>& script,
                        int maxEvents, bool print, Rules rules);

// Plays a saved script with every host call printed (not when `quiet`),
// then its violations and, last, its verdict; 0 when it keeps the rules, 1
// when it does not, 2 when the file cannot be read.
int ReplayScript(const std::string& file, const std::string& plugin, Rules rules,
                 bool quiet = false);

}  // namespace validator
