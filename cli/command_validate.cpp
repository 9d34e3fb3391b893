// vantorel-host validate PLUGIN: every check of a plug-in, each loading it
// afresh in a child process (validator/validator.h); --list, --only and
// --skip choose them, --json and --junit write the results for programs and
// CI.
#include <CLI/CLI.hpp>
#include <memory>

#include "cli/commands.h"
#include "runner/exit_status.h"
#include "validator/child_process.h"
#include "validator/validator.h"

namespace cli {

void AddValidateCommand(CLI::App& app, const std::string& program) {
  auto options = std::make_shared<validator::ValidateOptions>();
  auto hangAfter = std::make_shared<std::string>();
  CLI::App* command =
      app.add_subcommand("validate", "Run every check of a plug-in, each loading it afresh.");
  command->footer(
      "Examples:\n"
      "  vantorel-host validate Gaggle.so --level contract --junit results.xml\n"
      "  vantorel-host validate --list\n\n" +
      ExitStatusHelp({
          {runner::kExitMet, "every check passed"},
          {runner::kExitNotMet,
           "a check did not pass (failed, crashed, timed out or ran past its\n"
           "bound), the plug-in did not load, or --strict and a warning"},
          {runner::kExitBadInput, "bad input: options, plug-in or output file, named"},
          {runner::kExitNoSpace, "no space: a results file could not be written whole"},
          {runner::kExitInterrupted,
           "interrupted (Ctrl-C): the checks run so far are written, the rest\n"
           "not run"},
      }));
  command->allow_windows_style_options(false);
  options->plugin = DefaultPlugin();
  CLI::Option* named = AddPluginOption(command, &options->plugin);
  command
      ->add_option("PLUGIN", options->plugin,
                   "the plug-in file, .so or .dll (default: this build's); --plugin FILE too")
      ->type_name("")
      ->excludes(named);
  AddLevelOption(command, &options->level,
                 "contract: what the host asks of every plug-in; behaviour (or\n"
                 "behavior): the contract and Vantorel's own behaviour");
  command->add_flag("--list", options->list,
                    "list the checks, each with its level and what it proves, and exit\n"
                    "(no plug-in needed)");
  command->add_option("--only", options->only, "run only the checks whose name matches REGEX")
      ->type_name("REGEX");
  command->add_option("--skip", options->skip, "leave out the checks whose name matches REGEX")
      ->type_name("REGEX");
  command
      ->add_option("--json", options->json,
                   "write the results as JSON to FILE (-: standard output, and the\n"
                   "lines go to standard error)")
      ->type_name("FILE.json");
  command
      ->add_option("--junit", options->junit,
                   "write the results as JUnit XML to FILE (-: standard output, as --json)")
      ->type_name("FILE.xml");
  command->add_flag("--force", options->force,
                    "overwrite a --json or --junit file that vantorel-host did not write");
  const NumberLimits positive{false, 0, true};
  // --timeout was its name here once, and is taken still.
  AddHangAfterOption(command, hangAfter.get(), "--timeout");
  CheckNumber(
      command->add_option("--call-budget", options->callBudget,
                          "milliseconds of CPU one call may take: longer fails (a frame at 60/s)"),
      positive)
      ->type_name("MS")
      ->capture_default_str();
  CheckNumber(
      command->add_option("--frame-budget", options->frameBudget,
                          "milliseconds HandleTimeSlice may take in a frame: longer is a warning"),
      positive)
      ->type_name("MS")
      ->capture_default_str();
  command->add_flag("--strict", options->strict, "a warning fails the run");
  command->add_flag("--no-page-heap{false}", options->checks.pageHeap,
                    "the plug-in's blocks from its allocator, not the page heap (for one that "
                    "allocates millions)");
  AddQuietFlag(command, &options->quiet,
               "no line for a check that passed: the others, the cost table and the counts");
  CheckNumber(command->add_option("-j,--jobs", options->jobs,
                                  "checks run at once (default, or 0: one per core)"),
              {true, 0})
      ->type_name("N");
  command->add_flag("--child-per-check", options->childPerCheck,
                    "run each check in a process of its own (slower, most of all under wine);\n"
                    "by default a process runs checks in turn, each loading the plug-in afresh");
  const NumberLimits sequences{true, 1, false, 1000000}, events{true, 1, false, 400},
      rounds{true, 1, false, 100000}, seeds{true, 0, false, 4294967295.0};
  CheckNumber(command->add_option("--sequences", options->checks.sequences,
                                  "random use: sequences per round, 1 to 1000000"),
              sequences)
      ->type_name("N")
      ->capture_default_str();
  CheckNumber(command->add_option("--events", options->checks.events,
                                  "random use: host events per sequence, 1 to 400"),
              events)
      ->type_name("N")
      ->capture_default_str();
  CheckNumber(command->add_option("--seed", options->checks.seed,
                                  "random use: the first round's seed, 0 to 4294967295"),
              seeds)
      ->type_name("N")
      ->capture_default_str();
  CheckNumber(command->add_option("--repeat", options->checks.repeat,
                                  "random use: rounds, each with the next seed, 1 to 100000"),
              rounds)
      ->type_name("N")
      ->capture_default_str();
  command
      ->add_option("--findings", options->checks.findings,
                   "folder for the shrunk scripts of random use's findings")
      ->type_name("DIR");
  // How the validator starts one check in a child of its own.
  command->add_option("--run-check", options->runCheck)->group("");
  command->add_option("--progress-file", options->progressFile)->group("");
  command->add_option("--result-file", options->resultFile)->group("");
  command->add_option("--check-channel", options->checkChannel)->group("");
  command->add_option("--program", options->checks.program)->group("");
  std::string shown = program + " validate";
  SetRun(command, [options, program, shown, hangAfter] {
    return RunReportingBadInput([&] {
      options->timeout = HangAfterSeconds(*hangAfter);
      return validator::RunValidate(*options, validator::ProgramPath(program.c_str()), shown);
    });
  });
}

}  // namespace cli
