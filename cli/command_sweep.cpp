// vantorel-host sweep SCENARIO --frame-rates 20,30,60: flies the scenario at
// each frame rate (its times stay in seconds) and tabulates what the rate
// changes: the heading lag's time constant, the largest heading jump, the
// release, the findings. --plot draws the lag over time, one line a rate;
// --report writes the table, the lag and every rate's flight as one page.
#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "cli/commands.h"
#include "host/core/stand_in_host.h"
#include "runner/exit_status.h"
#include "runner/flight/sweep.h"
#include "runner/scenario/scenario_airports.h"
#include "runner/scenario/scenario_parser.h"
#include "runner/trace/output_file.h"

namespace cli {

using namespace runner;

namespace {

struct SweepCommandOptions {
  std::string scenario;
  std::string frameRates = "20,30,60,120,240";
  std::string plugin = DefaultPlugin();
  std::string windows;
  std::string plot;
  std::string report;
  std::string trace;
  std::string json;
  std::optional<double> duration;
  std::string hangAfter = kDefaultHangAfter;
  std::string airports;
  bool force = false;
  bool quiet = false;
};

int RunSweepCommand(const SweepCommandOptions& options) {
  SweepOptions sweep;
  sweep.frameRates = ParseFrameRates(options.frameRates);
  // A crash or a hang of the plug-in ends the program with its own status,
  // as in fly, rather than killing it without a word or waiting for ever.
  sweep.flight.handleCrashes = true;
  sweep.flight.hangSeconds = HangAfterSeconds(options.hangAfter);
  // Every output, before anything flies.
  std::vector<RunFile> outputs = {{"--plot", options.plot}, {"--report", options.report}};
  if (!options.trace.empty()) CheckOutputName("--trace", options.trace, ".jsonl");
  for (int rate : sweep.frameRates) {
    outputs.push_back({"--trace", SweepTracePath(options.trace, rate)});
  }
  if (options.json != kStandardOutputPath) outputs.push_back({"--json", options.json});
  CheckOutputsApart({{"the scenario", options.scenario}, {"the plug-in", options.plugin}}, outputs);
  if (!options.plot.empty()) CheckOutputPath("--plot", options.plot, ".svg", options.force);
  if (!options.report.empty()) {
    CheckOutputPath("--report", options.report, ".html", options.force);
  }
  for (int rate : sweep.frameRates) {
    if (!options.trace.empty()) {
      CheckOutputPath("--trace", SweepTracePath(options.trace, rate), ".jsonl", options.force);
    }
  }
  if (!options.json.empty() && options.json != kStandardOutputPath) {
    CheckOutputPath("--json", options.json, ".json", options.force);
  }
  sweep.scenario = LoadScenario(options.scenario);
  ResolveScenarioAirport(sweep.scenario,
                         options.airports.empty() ? DefaultAirportFile() : options.airports);
  if (options.duration) SetDuration(sweep.scenario, *options.duration);
  sweep.tracePath = options.trace;
  sweep.jsonPath = options.json;
  sweep.quiet = options.quiet;
  sweep.flight.plugin = options.plugin;
  sweep.flight.windowFolder = options.windows;
  if (sweep.flight.windowFolder.empty()) {
    standin::UserInterface ui;
    sweep.flight.windowFolder = ui.windowFolder();
  }
  sweep.plotPath = options.plot;
  sweep.reportPath = options.report;
  return RunSweep(sweep);
}

}  // namespace

void AddSweepCommand(CLI::App& app) {
  auto options = std::make_shared<SweepCommandOptions>();
  CLI::App* command = app.add_subcommand(
      "sweep",
      "Fly one scenario at several frame rates and tabulate what the rate changes:\n"
      "the heading lag's time constant, the largest heading jump, the release, the findings");
  command->add_option("SCENARIO", options->scenario, "the scenario file")
      ->type_name("")
      ->required();
  command
      ->add_option("--frame-rates", options->frameRates,
                   "the frame rates, comma-separated, each " +
                       std::to_string(runner::kMinFrameRate) + " to " +
                       std::to_string(runner::kMaxFrameRate) + " (20,30,60,120,240)")
      ->type_name("LIST")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  AddPluginOptions(command, &options->plugin, &options->windows);
  command->add_option("--plot", options->plot, "draw the heading lag over time, a line a rate")
      ->type_name("FILE.svg")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  command
      ->add_option("--report", options->report,
                   "write the table, the lag and every rate's flight as one HTML page")
      ->type_name("FILE.html")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  command
      ->add_option("--trace", options->trace,
                   "write each rate's host calls as JSON Lines, the rate before the\n"
                   "extension (trace.jsonl: trace.20.jsonl, trace.30.jsonl, ...)")
      ->type_name("FILE.jsonl")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  command
      ->add_option("--json", options->json,
                   "write a summary for programs, a flight a rate, as fly --json does\n"
                   "(-: standard output, and the table goes to standard error)")
      ->type_name("FILE.json")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  AddDurationOption(command, &options->duration);
  AddHangAfterOption(command, &options->hangAfter);
  AddAirportsOption(command, &options->airports);
  AddForceFlag(command, &options->force);
  AddQuietFlag(command, &options->quiet, "no table: the result line and errors only");
  command->footer(
      "Each trace gets the rate before its extension (--trace out/t.jsonl writes\n"
      "out/t.20.jsonl, ...).\n\n"
      "Example:\n"
      "  vantorel-host sweep --frame-rates 20,60 --report sweep.html scenarios/default.scn\n\n" +
      ExitStatusHelp());
  SetRun(command,
         [options] { return RunReportingBadInput([&] { return RunSweepCommand(*options); }); });
}

}  // namespace cli
