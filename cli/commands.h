// The commands of vantorel-host, each registered on the program's command
// line by a function of its own file (command_*.cpp), and what they share
// (commands.cpp): the options that several commands take, and the one way a
// command ends.
//
// A command's work is a function that returns the command's exit status
// (runner/exit_status.h, which every command's help lists).
// SetRun makes it the command's callback, and main exits with what it
// returns. Nothing below a command ends the program or sets its status.
#pragma once

#include <cmath>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "common/bad_input.h"
#include "runner/scenario/scenario.h"
#include "validator/check_kinds.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace runner {
struct Scenario;
}  // namespace runner

namespace cli {

void AddFlyCommand(CLI::App& app);      // command_fly.cpp: fly scenarios (the default)
void AddCompareCommand(CLI::App& app);  // command_compare.cpp: compare two traces
void AddSweepCommand(CLI::App& app);    // command_sweep.cpp: fly at several frame rates
// command_validate.cpp: run every check of a plug-in. `program` is argv[0]
// of the program (children are started through the program's own path;
// argv[0] names it in the lines that reproduce a failure).
void AddValidateCommand(CLI::App& app, const std::string& program);
void AddReplayCommand(CLI::App& app);  // command_replay.cpp: play a saved script
void AddSurveyCommand(CLI::App& app);  // command_survey.cpp: the line-up at many airports

// Makes `run` the work of `command`: called once the command line is parsed
// and names the command; the program exits with the status it returns.
void SetRun(CLI::App* command, std::function<int()> run);

// The command that runs when the command line names none.
inline constexpr const char* kFlyCommand = "fly";

// The command the command line names (kFlyCommand when it names none), set once
// it is known; every message of the program begins "vantorel-host COMMAND: ".
void SetCommandName(const std::string& name);
const std::string& CommandName();
// "vantorel-host COMMAND: ", the one prefix of every message.
std::string MessagePrefix();

// Prints "vantorel-host COMMAND: TEXT" on the error stream.
void PrintError(const char* text);

// Bad input that a command finds in its own options; the message names what
// is wrong.
class BadInput : public common::BadInputError {
 public:
  using common::BadInputError::BadInputError;
};

// --plugin FILE and --windows DIR of a command that loads the plug-in: the
// plug-in file and the folder of window description files it reads.
void AddPluginOptions(CLI::App* command, std::string* plugin, std::string* windows);
// --plugin FILE alone, for the validator's commands, which read no window
// files; returns the option.
CLI::Option* AddPluginOption(CLI::App* command, std::string* plugin);
// This build's plug-in, beside the program: every command's default.
std::string DefaultPlugin();

// --level: "contract" (the host's contract alone, for a plug-in that is not
// Vantorel) or "behaviour" (spelled "behavior" too: and Vantorel's own
// rules, the default of every command), into `level`; `help` says what it
// does for the command.
inline constexpr const char* kDefaultLevel = validator::LevelText(validator::Level::kBehaviour);
void AddLevelOption(CLI::App* command, std::string* level, const std::string& help);

// --hang-after S of a command that calls the plug-in: a call into it still
// running after S seconds of wall time is a hang (0: wait for ever;
// kDefaultHangAfter). The text as given; HangAfterSeconds reads it, and
// throws BadInput when it is not a number of seconds, 0 or more. `alias`,
// when not empty, is an older name it is also taken by (not in the help).
inline constexpr const char* kDefaultHangAfter = "10";
void AddHangAfterOption(CLI::App* command, std::string* seconds, const std::string& alias = "");
double HangAfterSeconds(const std::string& text);

// -q, --quiet: the result and the errors only.
void AddQuietFlag(CLI::App* command, bool* quiet, const std::string& help);

// The limits of a number option. CheckNumber checks the option's text
// against them before the parser converts it, and refuses it with a message
// of our own ("--frame-rate abc: expected a whole number from 1 to 1000"),
// so that the parser's texts never show.
struct NumberLimits {
  bool whole = false;
  double lowest = -HUGE_VAL;
  bool lowestExcluded = false;  // above `lowest`, not from it
  double highest = HUGE_VAL;
};
CLI::Option* CheckNumber(CLI::Option* option, const NumberLimits& limits);
// What the limits allow: "a whole number from 1 to 1000", "a number above 0".
std::string Expected(const NumberLimits& limits);
// "1000", "0.5": a limit as a user writes it.
std::string Number(double value);

// --airports FILE of a command that flies scenarios: the airport database
// that `airport ICAO` in a scenario reads (default: the packaged one, where
// installed; runner/scenario/scenario_airports.h).
void AddAirportsOption(CLI::App* command, std::string* airports);
// --duration S of a command that flies: the scenario's end, instead of its
// own; a shorter one leaves out the actions after it, which the flight's
// log names.
inline constexpr NumberLimits kDurations{false, 0, true, runner::kLongestFlight};
CLI::Option* AddDurationOption(CLI::App* command, std::optional<double>* seconds);
void SetDuration(runner::Scenario& scenario, double seconds);

// --force: write over output files that the runner did not write.
void AddForceFlag(CLI::App* command, bool* force);

// Runs a command's work and returns its exit status; bad input that it
// throws (options, scenario, plug-in, window or output file, flight, sweep)
// is printed and gives kExitBadInput.
int RunReportingBadInput(const std::function<int()>& run);

// "Exit status:" and a line for each status of the list (runner/exit_status.h)
// with its meaning, for a command's --help.
std::string ExitStatusHelp();
// The same for a command that ends with some statuses of the list only, each
// with what it means for that command.
struct CommandStatus {
  int status;           // one of the list's, runner::kExitMet, ...
  const char* meaning;  // a line at a time
};
std::string ExitStatusHelp(std::initializer_list<CommandStatus> statuses);

}  // namespace cli
