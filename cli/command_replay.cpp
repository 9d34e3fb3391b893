// vantorel-host replay FILE [--plugin PLUGIN]: plays a saved script of
// random use (a finding of validate, validator/host_script.h) against a
// plug-in (this build's unless named), every host call printed, and ends
// with its verdict.
#include <CLI/CLI.hpp>
#include <memory>

#include "cli/commands.h"
#include "runner/exit_status.h"
#include "validator/validator.h"

namespace cli {

void AddReplayCommand(CLI::App& app) {
  auto file = std::make_shared<std::string>();
  auto plugin = std::make_shared<std::string>();
  CLI::App* command = app.add_subcommand(
      "replay", "Play a saved script of random use against a plug-in, every host call printed.");
  command->footer(
      "Example (the line a finding of validate gives):\n"
      "  vantorel-host replay findings/finding-seed1-sequence0.script --plugin Gaggle.so \\\n"
      "      --level contract\n\n" +
      ExitStatusHelp({
          {runner::kExitMet,
           "the script kept the contract (and, at --level behaviour, Vantorel's rules)"},
          {runner::kExitNotMet, "a violation"},
          {runner::kExitBadInput, "bad input: options, script or plug-in, named"},
          {runner::kExitPluginCrashed, "the plug-in crashed the host"},
          {runner::kExitPluginHung, "the plug-in hung: a call into it did not return in time"},
      }));
  command->allow_windows_style_options(false);
  command->add_option("FILE", *file, "the script (a finding of validate)")
      ->required()
      ->type_name("");
  *plugin = DefaultPlugin();
  AddPluginOption(command, plugin.get());
  auto hangAfter = std::make_shared<std::string>();
  AddHangAfterOption(command, hangAfter.get());
  auto level = std::make_shared<std::string>();
  AddLevelOption(command, level.get(),
                 "contract: the host's contract alone, for a finding of the contract\n"
                 "level; behaviour (or behavior): and Vantorel's own rules");
  auto quiet = std::make_shared<bool>(false);
  AddQuietFlag(command, quiet.get(), "no host calls printed: the violations and the verdict");
  SetRun(command, [file, plugin, hangAfter, level, quiet] {
    return RunReportingBadInput([&] {
      return validator::RunReplay(*file, *plugin, HangAfterSeconds(*hangAfter), *level, *quiet);
    });
  });
}

}  // namespace cli
