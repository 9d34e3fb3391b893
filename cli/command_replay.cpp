// vantorel-host replay FILE --plugin PLUGIN: plays a saved script of random
// use (a finding of validate, validator/host_script.h) against a plug-in,
// every host call printed.
#include <CLI/CLI.hpp>
#include <memory>

#include "cli/commands.h"
#include "validator/validator.h"

namespace cli {

void AddReplayCommand(CLI::App& app) {
  auto file = std::make_shared<std::string>();
  auto plugin = std::make_shared<std::string>();
  CLI::App* command = app.add_subcommand(
      "replay", "Play a saved script of random use against a plug-in, every host call printed.");
  command->footer(
      "Exit status:\n"
      "  0  the script kept the contract (and, at --level behaviour, Vantorel's rules)\n"
      "  1  a violation\n"
      "  2  bad input: options, script or plug-in, named\n"
      "  3  the plug-in crashed the host\n"
      "  4  the plug-in hung: a call into it did not return in time\n");
  command->allow_windows_style_options(false);
  command->add_option("FILE", *file, "the script (a finding of validate)")
      ->required()
      ->type_name("");
  command->add_option("--plugin", *plugin, "the plug-in file")->required()->type_name("PLUGIN");
  auto hangAfter = std::make_shared<double>(10);
  command
      ->add_option("--hang-after", *hangAfter,
                   "a call into the plug-in still running after S seconds of wall\n"
                   "time is a hang (10; 0: wait for ever)")
      ->type_name("S")
      ->check(CLI::NonNegativeNumber);
  auto level = std::make_shared<std::string>("contract");
  AddLevelOption(command, level.get(),
                 "contract: the host's contract alone; behaviour (or behavior):\n"
                 "and Vantorel's own rules, for a finding of the behaviour level");
  SetRun(command, [file, plugin, hangAfter, level] {
    return validator::RunReplay(*file, *plugin, *hangAfter, *level);
  });
}

}  // namespace cli
