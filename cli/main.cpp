// vantorel-host: loads a plug-in file in the stand-in host and flies
// scenarios through it (fly, the command when none is named), compares two
// traces (compare), flies a scenario at several frame rates (sweep), and
// validates a plug-in (validate, replay); each command has its own --help. The exit
// statuses are in runner/exit_status.h and in --help. Every command, its
// options and its work are in cli/.
#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "runner/exit_status.h"
#include <vantorel_version.h>

namespace {

// The arguments as CLI11 reads them, with "fly" put first when the first
// argument names no command: `vantorel-host x.scn` and `vantorel-host
// --plugin P x.scn` fly, as they always have.
std::vector<std::string> Arguments(int argc, char** argv, CLI::App& app) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto names = [&](CLI::App* command) { return command->get_name() == args[0]; };
  bool named = !args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "--version" ||
                                 !app.get_subcommands(names).empty());
  if (!named) args.insert(args.begin(), "fly");
  // CLI11 takes its arguments last first.
  return std::vector<std::string>(args.rbegin(), args.rend());
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app(
      "Loads a plug-in in the stand-in host, which answers every host call, records it and\n"
      "flags contract violations. With no command named, the arguments are fly's:\n"
      "  vantorel-host [fly options] [SCENARIO...]",
      "vantorel-host");
  app.set_version_flag("--version", std::string("vantorel-host ") + VANTOREL_VERSION);
  // Unix paths reach the Windows build as they are ("/work/x.scn"): no
  // option is written with a slash.
  app.allow_windows_style_options(false);
  app.require_subcommand(1);
  app.failure_message([](const CLI::App*, const CLI::Error& error) {
    return std::string("vantorel-host: ") + error.what() +
           "\nRun 'vantorel-host --help' or 'vantorel-host COMMAND --help' for more.\n";
  });
  cli::AddFlyCommand(app);
  cli::AddCompareCommand(app);
  cli::AddValidateCommand(app, argv[0]);
  cli::AddReplayCommand(app);
  cli::AddSweepCommand(app);
  app.footer(runner::kExitStatusHelp);
  try {
    app.parse(Arguments(argc, argv, app));
  } catch (const CLI::ParseError& error) {
    int status = app.exit(error);
    // A command's work ends the parse with its exit status (cli::SetRun).
    if (error.get_name() == "RuntimeError") return status;
    return status == 0 ? runner::kExitMet : runner::kExitBadInput;
  }
  // Every command ends through SetRun; one always runs.
  return runner::kExitMet;
}
