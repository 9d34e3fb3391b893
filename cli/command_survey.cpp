// vantorel-host survey: the line-up at many airports of an airport database
// in one run (survey/survey.h): per airport and runway end where the gliders
// lined up, as a table, --json and --report, and the counts over the run.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "cli/commands.h"
#include "common/program_location.h"
#include "host/core/stand_in_host.h"
#include "host/world/user_interface.h"
#include "runner/exit_status.h"
#include "runner/scenario/scenario_airports.h"
#include "runner/scenario/scenario_parser.h"
#include "runner/trace/output_file.h"
#include "survey/survey.h"
#include "survey/survey_output.h"

namespace cli {

namespace {

const NumberLimits kRadius{false, 0, true, 20000};
const NumberLimits kSample{true, 1, false, 1000000};
const NumberLimits kSeed{true, 0, false, 4294967295.0};

struct SurveyCommandOptions {
  std::string airports;
  std::string near;
  double radius = 50;
  std::string prefix;
  std::size_t sample = 0;
  std::uint32_t seed = 1;
  bool all = false;
  std::string scenario;
  std::string plugin = DefaultPlugin();
  std::string windows;
  std::string json;
  std::string report;
  std::string hangAfter = kDefaultHangAfter;
  std::string level = kDefaultLevel;
  bool inProcess = false;
  bool force = false;
  bool quiet = false;
};

int RunSurveyCommand(const SurveyCommandOptions& options, bool radiusGiven) {
  if (options.near.empty() && radiusGiven) throw BadInput("--radius needs --near ICAO");
  if (options.near.empty() && options.prefix.empty() && options.sample == 0 && !options.all) {
    throw BadInput(
        "which airports? --near ICAO [--radius KM], --prefix LETTERS, --sample N [--seed S] "
        "or --all");
  }
  if (options.all && (!options.near.empty() || !options.prefix.empty() || options.sample > 0)) {
    throw BadInput("--all surveys every airport: give it without --near, --prefix or --sample");
  }
  bool toStdout = options.json == runner::kStandardOutputPath;
  if (!options.json.empty() && !toStdout) {
    runner::CheckOutputPath("--json", options.json, ".json", options.force);
  }
  if (!options.report.empty()) {
    runner::CheckOutputPath("--report", options.report, ".html", options.force);
  }
  std::string file = options.airports.empty() ? runner::DefaultAirportFile() : options.airports;
  if (file.empty()) {
    throw BadInput("survey needs an airport database, and none is installed: " +
                   runner::HowToGetAirports());
  }
  const airports::AirportDatabase& database = runner::KeptAirportDatabase(file);
  const airports::NeighbourIndex& index = runner::KeptNeighbourIndex(file);

  survey::Selection selection;
  selection.near = options.near;
  selection.radiusKm = options.radius;
  selection.prefix = options.prefix;
  selection.sample = options.sample;
  selection.seed = options.seed;
  selection.all = options.all;
  std::vector<std::size_t> chosen;
  try {
    chosen = survey::ChooseAirports(database, index, selection);
  } catch (const std::invalid_argument& error) {
    throw BadInput(error.what());
  }

  survey::SurveyOptions run;
  run.airportFile = file;
  run.scenario = options.scenario.empty() ? runner::ParseScenario(survey::kSurveyScenarioText,
                                                                  survey::kSurveyScenarioName)
                                          : runner::LoadScenario(options.scenario);
  run.flight.plugin = options.plugin;
  run.flight.windowFolder = options.windows;
  if (run.flight.windowFolder.empty()) {
    standin::UserInterface ui;
    run.flight.windowFolder = ui.windowFolder();
  }
  run.flight.vantorelRules = options.level != validator::LevelText(validator::Level::kContract);
  // Another plug-in's scenario may ask for what this one does not offer.
  run.flight.skipUnplayableActions = !options.scenario.empty();
  run.hangSeconds = HangAfterSeconds(options.hangAfter);
  run.isolate = !options.inProcess;
  // Load the plug-in once before the survey, so that a file that is not a
  // plug-in is told once, as bad input, not at every end.
  {
    standin::StandInHost probe;
    probe.Load(options.plugin);
    probe.Unload();
  }
  FILE* table = toStdout ? stderr : stdout;
  if (!options.quiet) std::fputs(survey::FormatTableHead().c_str(), table);
  run.progress = [&](const survey::EndResult& end, std::size_t, std::size_t) {
    if (!options.quiet) std::fputs(survey::FormatTableLine(end).c_str(), table);
  };
  survey::SurveyResult result = survey::RunSurvey(run, database, index, chosen);
  std::fputs(survey::FormatCounts(result.counts, result.seconds).c_str(), table);
  if (!options.json.empty()) {
    std::string text = survey::SurveyJson(result, file);
    if (toStdout) {
      std::fputs(text.c_str(), stdout);
    } else {
      runner::WriteOutputFile(options.json, text);
    }
  }
  if (!options.report.empty()) {
    runner::WriteOutputFile(options.report,
                            survey::SurveyHtmlReport(result, file, run.scenario.file));
  }
  return runner::kExitMet;
}

}  // namespace

void AddSurveyCommand(CLI::App& app) {
  auto options = std::make_shared<SurveyCommandOptions>();
  CLI::App* command = app.add_subcommand(
      "survey",
      "Fly a short scenario at every runway end of many airports of an airport database\n"
      "and tell where the gliders lined up: at which runway and end, how far from the\n"
      "aircraft, on the runway's surface or not, facing the aircraft's way or not");
  AddAirportsOption(command, &options->airports);
  command->add_option("--near", options->near, "the airports near this one (its identifier)")
      ->type_name("ICAO");
  auto* radius = CheckNumber(command->add_option("--radius", options->radius,
                                                 "how near, kilometres to a runway end (50)"),
                             kRadius)
                     ->type_name("KM");
  command
      ->add_option("--prefix", options->prefix,
                   "only identifiers that begin so (e.g. LS; the database has no countries)")
      ->type_name("LETTERS");
  CheckNumber(command->add_option("--sample", options->sample,
                                  "this many of the airports chosen, drawn with --seed"),
              kSample)
      ->type_name("N");
  CheckNumber(command->add_option("--seed", options->seed, "the seed of --sample (1)"), kSeed)
      ->type_name("S");
  command->add_flag("--all", options->all, "every airport with a land runway");
  command
      ->add_option("--scenario", options->scenario,
                   "fly this scenario at each end, its world replaced by the airport\n"
                   "(default: a built-in one that asks for three gliders)")
      ->type_name("FILE");
  AddPluginOptions(command, &options->plugin, &options->windows);
  command
      ->add_option("--json", options->json,
                   "write every end and the counts for programs (-: standard output,\n"
                   "and the table goes to standard error)")
      ->type_name("FILE.json");
  command
      ->add_option("--report", options->report,
                   "write one HTML page: the counts, a map of the airports coloured by\n"
                   "result, the worst ends drawn, every end")
      ->type_name("FILE.html");
  AddHangAfterOption(command, &options->hangAfter);
  AddLevelOption(command, &options->level,
                 "contract: the host's contract alone, for a plug-in that is not\n"
                 "Vantorel; behaviour (or behavior): and Vantorel's own rules");
  command->add_flag("--in-process", options->inProcess,
                    "fly every end in this process (a crash ends the survey)");
  AddForceFlag(command, &options->force);
  AddQuietFlag(command, &options->quiet, "no table: the counts only");
  command->footer(
      "Each end is flown with a fresh load of the plug-in, in a child process (except\n"
      "with --in-process, and on Windows): a crash or a hang at one end is reported\n"
      "with the airport and the end, and the survey goes on.\n\n"
      "Example:\n"
      "  vantorel-host survey --near EDDF --radius 30 --report survey.html\n\n" +
      ExitStatusHelp());
  SetRun(command, [options, radius] {
    return RunReportingBadInput([&] { return RunSurveyCommand(*options, radius->count() > 0); });
  });
}

}  // namespace cli
