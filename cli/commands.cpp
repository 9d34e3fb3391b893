#include "cli/commands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/file_error.h"
#include "common/program_location.h"
#include "host/core/plugin_library.h"
#include "host/world/window_file.h"
#include "runner/exit_status.h"
#include "runner/flight/flight.h"
#include "runner/flight/sweep.h"
#include "runner/scenario/scenario.h"
#include "runner/scenario/scenario_airports.h"
#include "runner/scenario/scenario_parser.h"

namespace cli {

using runner::kExitBadInput;

void SetRun(CLI::App* command, std::function<int()> run) {
  // CLI11's own way to end a parse with an exit status: App::exit gives it
  // back to main.
  command->callback([run = std::move(run)] { throw CLI::RuntimeError(run()); });
}

namespace {
std::string& Command() {
  static std::string name = kFlyCommand;
  return name;
}
}  // namespace

void SetCommandName(const std::string& name) { Command() = name; }
const std::string& CommandName() { return Command(); }
std::string MessagePrefix() { return "vantorel-host " + Command() + ": "; }

void PrintError(const char* text) { std::fprintf(stderr, "%s%s\n", MessagePrefix().c_str(), text); }

std::string DefaultPlugin() { return common::BesideProgram(VANTOREL_DEFAULT_PLUGIN); }

CLI::Option* AddPluginOption(CLI::App* command, std::string* plugin) {
  return command
      ->add_option("--plugin", *plugin, "the plug-in file, .so or .dll (default: this build's)")
      ->type_name("FILE")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

void AddPluginOptions(CLI::App* command, std::string* plugin, std::string* windows) {
  AddPluginOption(command, plugin);
  command
      ->add_option("--windows", *windows,
                   "the folder of window description files (default: the host's)")
      ->type_name("DIR")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

void AddHangAfterOption(CLI::App* command, std::string* seconds, const std::string& alias) {
  *seconds = kDefaultHangAfter;
  // Checked as it is read, in the name it was given by.
  auto checked = [](const std::string& name) {
    return CLI::Validator(
        [name](std::string& text) -> std::string {
          try {
            HangAfterSeconds(text);
          } catch (const BadInput&) {
            throw CLI::ConversionError(name + " " + text +
                                       ": expected a number of seconds, 0 or more");
          }
          return {};
        },
        "");
  };
  command
      ->add_option("--hang-after", *seconds,
                   std::string("a call into the plug-in still running after S seconds of wall\n"
                               "time is a hang (") +
                       kDefaultHangAfter + "; 0: wait for ever)")
      ->type_name("S")
      ->check(checked("--hang-after"))
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  if (!alias.empty()) {
    command->add_option(alias, *seconds)
        ->type_name("S")
        ->check(checked(alias))
        ->group("")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }
}

double HangAfterSeconds(const std::string& text) {
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(value) || value < 0) {
    throw BadInput("--hang-after " + text + ": expected a number of seconds, 0 or more");
  }
  return value;
}

void AddQuietFlag(CLI::App* command, bool* quiet, const std::string& help) {
  command->add_flag("-q,--quiet", *quiet, help);
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

std::string Expected(const NumberLimits& limits) {
  std::string text = limits.whole ? "a whole number" : "a number";
  bool low = std::isfinite(limits.lowest), high = std::isfinite(limits.highest);
  if (low && high && !limits.lowestExcluded) {
    return text + " from " + Number(limits.lowest) + " to " + Number(limits.highest);
  }
  if (low && limits.lowestExcluded) text += " above " + Number(limits.lowest);
  if (low && !limits.lowestExcluded) text += ", " + Number(limits.lowest) + " or more";
  if (high) text += std::string(low ? "," : "") + " at most " + Number(limits.highest);
  return text;
}

CLI::Option* CheckNumber(CLI::Option* option, const NumberLimits& limits) {
  std::string name = option->get_name();
  CLI::Validator check(
      [name, limits](std::string& text) -> std::string {
        char* end = nullptr;
        double value = std::strtod(text.c_str(), &end);
        bool fits = !text.empty() && *end == '\0' && std::isfinite(value) &&
                    (!limits.whole || value == std::floor(value)) &&
                    (limits.lowestExcluded ? value > limits.lowest : value >= limits.lowest) &&
                    value <= limits.highest;
        // Not a ValidationError: the parser would put its own words before ours.
        if (!fits) throw CLI::ConversionError(name + " " + text + ": expected " + Expected(limits));
        return {};
      },
      "");
  return option->check(check);
}

void AddAirportsOption(CLI::App* command, std::string* airports) {
  command
      ->add_option("--airports", *airports,
                   "the airport database of scenarios at an airport, plain or gzip\n"
                   "(default: " +
                       std::string(runner::kPackagedAirportFile) +
                       ",\nof Debian's flightgear-data-base package)")
      ->type_name("FILE")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

CLI::Option* AddDurationOption(CLI::App* command, std::optional<double>* seconds) {
  return CheckNumber(command->add_option("--duration", *seconds,
                                         "seconds a flight lasts instead of the scenario's: " +
                                             Expected(kDurations) +
                                             ";\nshorter, the actions after the end are not done"),
                     kDurations)
      ->type_name("S")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

void SetDuration(runner::Scenario& scenario, double seconds) {
  scenario.end = seconds;
  auto late = std::stable_partition(scenario.actions.begin(), scenario.actions.end(),
                                    [&](const runner::UserAction& a) { return a.time <= seconds; });
  scenario.actionsAfterEnd.assign(late, scenario.actions.end());
  scenario.actions.erase(late, scenario.actions.end());
}

void AddForceFlag(CLI::App* command, bool* force) {
  command->add_flag("--force", *force, "overwrite output files that the runner did not write");
}

namespace {

// "  N  " and the meaning's first line, the rest of its lines indented.
std::string StatusLines(int status, const char* meaning) {
  std::string text = "  " + std::to_string(status) + "  ";
  for (const char* line = meaning; *line != '\0';) {
    const char* end = std::strchr(line, '\n');
    if (end == nullptr) end = line + std::strlen(line);
    if (line != meaning) text += "     ";
    text.append(line, end) += '\n';
    line = *end == '\n' ? end + 1 : end;
  }
  return text;
}

}  // namespace

std::string ExitStatusHelp() {
  std::string text = "Exit status:\n";
  for (const runner::ExitStatus& status : runner::kExitStatuses)
    text += StatusLines(status.number, status.meaning);
  return text;
}

std::string ExitStatusHelp(std::initializer_list<CommandStatus> statuses) {
  std::string text = "Exit status:\n";
  for (const CommandStatus& status : statuses) text += StatusLines(status.status, status.meaning);
  return text;
}

int RunReportingBadInput(const std::function<int()>& run) {
  try {
    return run();
  } catch (const common::NoSpaceError& error) {
    PrintError(error.what());
    return runner::kExitNoSpace;
  } catch (const common::BadInputError& error) {
    PrintError(error.what());
  }
  return kExitBadInput;
}

void AddLevelOption(CLI::App* command, std::string* level, const std::string& help) {
  *level = kDefaultLevel;
  CLI::Validator check(
      [](std::string& text) -> std::string {
        if (text == "behavior") text = validator::LevelText(validator::Level::kBehaviour);
        // Not a ValidationError: the parser would put its own words before ours.
        validator::Level named;
        if (!validator::LevelNamed(text, &named)) {
          throw CLI::ConversionError("--level " + text + ": expected " +
                                     validator::LevelText(validator::Level::kContract) + " or " +
                                     validator::LevelText(validator::Level::kBehaviour) +
                                     " (or behavior)");
        }
        return {};
      },
      "");
  command->add_option("--level", *level, help + std::string(" (") + kDefaultLevel + ")")
      ->transform(check)
      ->type_name("LEVEL")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

}  // namespace cli
