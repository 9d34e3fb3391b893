// The validator: every check of a plug-in of this host, each loading the
// plug-in afresh in a child process, as one command.
//
//   validate [PLUGIN] [--level contract|behaviour] [--list] [--only REGEX]
//            [--skip REGEX] [--json FILE] [--junit FILE] [--hang-after S]
//            [--jobs N] [--child-per-check] [--sequences N] [--events M]
//            [--seed S] [--repeat K] [--findings DIR] [--force] [-q]
//   replay FILE [--plugin PLUGIN] [--hang-after S] [--level contract|behaviour] [-q]
//
// The checks are googletest tests (validator/checks/), each registered with
// its level and a line of what it proves (checks/check_registry.h): the
// contract level, what the host's interface asks of every plug-in, or the
// behaviour level, which compares the plug-in with Vantorel and includes the
// contract. The checks run
// in children: the program started again, either with --run-check NAME for
// one check, or with --check-channel to run checks in turn, each loading the
// plug-in afresh, each given through the channel. A child keeps each check's
// progress in a file of the check's own (host/calls/progress.h), so that a crash or
// a hang is reported with the handler and host slot it happened in; after a
// crash or a hang, the checks still to run go to a fresh child. A child that
// runs checks in turn ends after one that leaves the process changed
// (validator/process_state.h); a check that measures the process, or
// changes it on purpose, runs in a child of its own
// (VANTOREL_CHECK_RUNS_ALONE), as every check does with --child-per-check.
#pragma once

#include <cstdint>
#include <string>

#include "validator/check_kinds.h"
#include "validator/checks/check_options.h"

namespace validator {

struct ValidateOptions {
  std::string plugin;
  std::string level = LevelText(Level::kBehaviour);
  bool list = false;
  std::string only;  // regular expressions, searched in a check's full name
  std::string skip;
  std::string json;    // file for the results as JSON
  std::string junit;   // file for the results as JUnit XML
  bool force = false;  // overwrite a results file that this program did not write
  // Seconds one call into the plug-in may run before it is a hang (0: no
  // limit); --hang-after, as in every command.
  double timeout = 10;
  bool quiet = false;  // no line for a check that passed
  int jobs = 0;        // 0: one per core
  // Every check in a child of its own; else a child runs checks in turn.
  bool childPerCheck = false;
  // The cost budgets, in milliseconds: a call longer than a frame of a
  // 60-frame host fails; a frame handler above frameBudget in any frame is a
  // warning, a failure with --strict (as is every warning).
  double callBudget = 1000.0 / 60;
  double frameBudget = 1;
  bool strict = false;
  CheckOptions checks;
  // How a child is told what to run (not shown in --help).
  std::string runCheck;
  std::string progressFile;
  std::string resultFile;
  std::string checkChannel;  // the channel a child that runs checks in turn reads
};

// Runs (or lists) the checks; `program` is the path of this program, and
// `command` how a user starts its validate command ("vantorel-host
// validate"), for the lines that reproduce a failure. Returns an exit status
// of the list (runner/exit_status.h).
int RunValidate(const ValidateOptions& options, const std::string& program,
                const std::string& command);

// Plays a script with every host call printed. A crash of the plug-in, or a
// call into it still running after hangAfter seconds (0: wait for ever),
// ends the process with the runner's kExitPluginCrashed or kExitPluginHung.
// `level` is "contract" (the host's contract alone) or "behaviour" (and
// Vantorel's own rules).
// Its last line is the verdict. `quiet`: the host calls are not printed.
int RunReplay(const std::string& file, const std::string& plugin, double hangAfter,
              const std::string& level, bool quiet = false);

// "vantorel-host validate: ", "vantorel-host replay: ": how the validator's
// messages begin, as every message of the program.
inline constexpr const char* kValidatePrefix = "vantorel-host validate: ";
inline constexpr const char* kReplayPrefix = "vantorel-host replay: ";

// Why the file is no plug-in of this build, as the host's loader tells it
// (standin::PluginLibrary::WhyNotAPlugin: "not an ELF file", "a folder,
// not a file"); empty when it looks like one.
std::string CheckPluginFile(const std::string& path);

}  // namespace validator
