// vantorel-host fly [SCENARIO...]: flies each scenario through the stand-in
// host, or the built-in demo flight when given none; prints the flight log
// and, on request, writes the picture, the trace of every host call and a
// summary for programs. Several scenarios fly one after another and end with
// a table of their results. Everything the command line names is checked
// before anything is flown.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

#include <vantorel_version.h>
#include "cli/commands.h"
#include "common/file_error.h"
#include "common/program_location.h"
#include "host/core/stand_in_host.h"
#include "host/world/window_file.h"
#include "runner/exit_status.h"
#include "runner/flight/flight.h"
#include "runner/flight/interruption.h"
#include "runner/report/flight_summary.h"
#include "runner/report/html_report.h"
#include "runner/report/plot.h"
#include "runner/report/report.h"
#include "runner/scenario/default_scenario.h"
#include "runner/scenario/scenario_airports.h"
#include "runner/scenario/scenario_parser.h"
#include "runner/trace/output_file.h"

namespace cli {

using namespace runner;

namespace {

namespace fs = std::filesystem;

// The scenario file's own limits.
const NumberLimits kFrameRates{true, runner::kMinFrameRate, false, runner::kMaxFrameRate};

struct FlyOptions {
  std::vector<std::string> scenarios;
  std::string plugin = DefaultPlugin();
  std::string windows;
  std::string plot;
  std::string trace;
  std::string report;
  std::string json;
  std::optional<double> frameRate;
  std::optional<double> duration;
  std::string hangAfter = kDefaultHangAfter;
  std::string airports;
  bool info = false;
  bool force = false;
  bool quiet = false;
  std::string level = kDefaultLevel;  // or "contract": Vantorel's own rules not checked
};

int PrintInfo(const std::string& path) {
  standin::StandInHost host;
  host.Boot(path);
  int sdk = host.GetSdkVersion();
  host.Unload();
  std::fputs(FormatInfo(path, host.infoBytes(), sdk).c_str(), stdout);
  for (const standin::Violation& violation : host.violations()) {
    std::printf("violation  %s\n", violation.Sentence().c_str());
  }
  return host.violations().empty() ? kExitMet : kExitNotMet;
}

// Every window description file of the folder must read: a broken one is
// refused before the flight, with its file and line.
void CheckWindowFolder(const std::string& folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    throw standin::WindowFileError(folder, 0, "no such window folder");
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".win") standin::ReadWindowFile(entry.path().string());
  }
}

// Actions after a shorter end are not done: the flight's log names them.
void ApplyOverrides(const FlyOptions& options, Scenario& scenario) {
  if (options.frameRate) scenario.frameRate = int(*options.frameRate);
  if (options.duration) SetDuration(scenario, *options.duration);
}

// What one scenario's flight writes: with several scenarios, each output
// name gets the scenario's name before its extension (flight.svg becomes
// flight.three-gliders.svg).
struct Outputs {
  std::string plot;
  std::string trace;
  std::string report;
};

std::string ForScenario(const std::string& path, const std::string& stem, bool several) {
  if (path.empty() || !several) return path;
  fs::path file(path);
  fs::path named = file.parent_path() / (file.stem().string() + "." + stem);
  return named.string() + file.extension().string();
}

struct Planned {
  Scenario scenario;
  Outputs outputs;
};

// The files a flight reads, which no output may be: the scenarios, the
// plug-in and the window files.
std::vector<RunFile> Inputs(const FlyOptions& options, const std::string& windows) {
  std::vector<RunFile> inputs;
  for (const std::string& file : options.scenarios) inputs.push_back({"the scenario", file});
  inputs.push_back({"the plug-in", options.plugin});
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(windows, error)) {
    if (entry.path().extension() == ".win") {
      inputs.push_back({"the window file", entry.path().generic_string()});
    }
  }
  return inputs;
}

// Reads the scenarios and checks every output file, before anything flies.
std::vector<Planned> Plan(const FlyOptions& options, const std::string& windows) {
  HangAfterSeconds(options.hangAfter);
  std::vector<Planned> plan;
  if (options.scenarios.empty()) {
    plan.push_back({ParseScenario(kDefaultScenarioText, kDefaultScenarioName), {}});
  } else {
    if (std::count(options.scenarios.begin(), options.scenarios.end(), kStandardInputPath) > 1) {
      throw BadInput("- (standard input) is given twice as a scenario: it can be read once");
    }
    for (const std::string& file : options.scenarios) plan.push_back({LoadScenario(file), {}});
  }
  for (Planned& p : plan)
    ResolveScenarioAirport(p.scenario,
                           options.airports.empty() ? DefaultAirportFile() : options.airports);
  bool several = plan.size() > 1;
  // The names as given first: with several scenarios, the files written
  // have the scenarios' names added.
  if (!options.plot.empty()) CheckOutputName("--plot", options.plot, ".svg");
  if (!options.trace.empty()) CheckOutputName("--trace", options.trace, ".jsonl");
  if (!options.report.empty()) CheckOutputName("--report", options.report, ".html");
  if (!options.json.empty() && options.json != kStandardOutputPath) {
    CheckOutputName("--json", options.json, ".json");
  }
  std::set<std::string> stems;
  std::vector<RunFile> outputs;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    Planned& p = plan[i];
    ApplyOverrides(options, p.scenario);
    std::string stem = fs::path(p.scenario.file).stem().string();
    if (several && (!options.plot.empty() || !options.trace.empty() || !options.report.empty()) &&
        !stems.insert(stem).second) {
      throw BadInput(p.scenario.file +
                     ": a scenario of that name is already in the list, and its picture, "
                     "trace and report would take the same file names");
    }
    p.outputs.plot = ForScenario(options.plot, stem, several);
    p.outputs.trace = ForScenario(options.trace, stem, several);
    p.outputs.report = ForScenario(options.report, stem, several);
    outputs.push_back({"--plot", p.outputs.plot});
    outputs.push_back({"--trace", p.outputs.trace});
    outputs.push_back({"--report", p.outputs.report});
  }
  outputs.push_back({"--json", options.json});
  CheckOutputsApart(Inputs(options, windows), outputs);
  for (const Planned& p : plan) {
    if (!p.outputs.plot.empty()) CheckOutputPath("--plot", p.outputs.plot, ".svg", options.force);
    if (!p.outputs.trace.empty()) {
      CheckOutputPath("--trace", p.outputs.trace, ".jsonl", options.force);
    }
    if (!p.outputs.report.empty()) {
      CheckOutputPath("--report", p.outputs.report, ".html", options.force);
    }
  }
  if (!options.json.empty() && options.json != kStandardOutputPath) {
    CheckOutputPath("--json", options.json, ".json", options.force);
  }
  return plan;
}

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// The table that ends a flight of several scenarios.
std::string ResultTable(const std::vector<FlightOutcome>& flights) {
  std::size_t width = 8;
  for (const FlightOutcome& f : flights) width = std::max(width, f.scenario.size());
  std::string out = "\n" + Padded("Scenario", width) + "  Result     Expectations  Violations\n";
  int flightsMet = 0;
  for (const FlightOutcome& f : flights) {
    flightsMet += f.status == kExitMet ? 1 : 0;
    out += Padded(f.scenario, width) + "  " + Padded(ResultName(f.status), 9) + "  ";
    if (f.record) {
      int given = ExpectationCount(f.record->scenario);
      int met = given - int(f.record->failures.size());
      std::string counted = given == 0 ? "none given"
                            : !f.record->stopped.empty()
                                ? "not checked"
                                : std::to_string(met) + " of " + std::to_string(given);
      out += Padded(counted, 12) + "  " + std::to_string(f.record->violations.size()) + "\n";
    } else {
      out += f.error + "\n";
    }
  }
  out += std::to_string(flightsMet) + " of " + std::to_string(flights.size()) + " flights met\n";
  return out;
}

// After a crash or a hang, the summary and the report of what was flown up
// to there, for a CI job to read: the process ends next (FlightOptions).
void WriteStopped(const FlightRecord& record, int status, const Planned& planned,
                  const FlyOptions& options, std::vector<FlightOutcome> before) {
  try {
    if (!planned.outputs.report.empty()) {
      WriteOutputFile(planned.outputs.report, RenderHtmlReport(record));
    }
    if (!options.json.empty()) {
      before.push_back({record.scenario.file, status, record, record.stopped});
      WriteOutputFile(options.json, SummaryJson(before, status));
    }
  } catch (const common::FileError& error) {
    PrintError(error.what());
  }
}

// Where the flight log and results go: standard output, or standard error
// when the summary takes standard output (--json -).
int HumanFd(const FlyOptions& options) { return options.json == kStandardOutputPath ? 2 : 1; }

FlightOutcome FlyOne(const Planned& planned, const FlyOptions& options, const std::string& windows,
                     const std::vector<FlightOutcome>& before) {
  FlightOutcome outcome;
  outcome.scenario = planned.scenario.file;
  try {
    FlightOptions flight;
    flight.plugin = options.plugin;
    flight.windowFolder = windows;
    flight.tracePath = planned.outputs.trace;
    // The log is printed as the flight goes, and a crash or a hang of the
    // plug-in ends the program with what was flown so far written out.
    flight.reportFd = options.quiet ? -1 : HumanFd(options);
    flight.keepLog = !planned.outputs.report.empty();
    flight.handleCrashes = true;
    flight.hangSeconds = HangAfterSeconds(options.hangAfter);
    flight.vantorelRules = options.level != validator::LevelText(validator::Level::kContract);
    flight.stopWhenInterrupted = true;
    flight.onStopped = [&](const FlightRecord& record, int status) {
      WriteStopped(record, status, planned, options, before);
    };
    std::fflush(stdout);
    FlightRecord record = FlyScenario(planned.scenario, flight);
    std::string log = FormatReportTail(record);
    if (!planned.outputs.plot.empty()) {
      WriteOutputFile(planned.outputs.plot, kPictureStart + RenderPlot(record));
      log += "Picture: " + planned.outputs.plot + "\n";
    }
    if (!planned.outputs.trace.empty()) log += "Trace: " + planned.outputs.trace + "\n";
    if (!planned.outputs.report.empty()) {
      WriteOutputFile(planned.outputs.report, RenderHtmlReport(record));
      log += "Report: " + planned.outputs.report + "\n";
    }
    std::FILE* human = HumanFd(options) == 1 ? stdout : stderr;
    std::fputs((options.quiet ? ResultLine(record) : log).c_str(), human);
    std::fflush(human);
    outcome.status = !record.stopped.empty() ? kExitInterrupted
                     : record.ok()           ? kExitMet
                                             : kExitNotMet;
    outcome.record = std::move(record);
  } catch (const common::NoSpaceError& error) {
    outcome.status = kExitNoSpace;
    outcome.error = error.what();
  } catch (const common::BadInputError& error) {
    outcome.status = kExitBadInput;
    outcome.error = error.what();
  }
  if (!outcome.error.empty()) PrintError(outcome.error.c_str());
  return outcome;
}

int RunFly(const FlyOptions& options) {
  if (options.info) {
    if (!options.scenarios.empty()) {
      throw BadInput("--info prints the plug-in's record and flies nothing: leave out '" +
                     options.scenarios.front() + "'");
    }
    return PrintInfo(options.plugin);
  }
  std::string windows = options.windows;
  if (windows.empty()) {
    standin::UserInterface ui;
    windows = ui.windowFolder();
  }
  std::vector<Planned> plan = Plan(options, windows);
  CheckWindowFolder(windows);

  // Ctrl-C stops the flight at the end of its frame; the scenarios after it
  // are not flown, and what was flown is written.
  CatchInterrupts();
  std::vector<FlightOutcome> flights;
  for (std::size_t i = 0; i < plan.size() && !Interrupted(); ++i) {
    if (i > 0 && !options.quiet) std::fputs("\n", HumanFd(options) == 1 ? stdout : stderr);
    flights.push_back(FlyOne(plan[i], options, windows, flights));
  }
  int status = kExitMet;
  for (const FlightOutcome& f : flights) status = std::max(status, f.status);
  if (flights.size() > 1 && !options.quiet) {
    std::fputs(ResultTable(flights).c_str(), HumanFd(options) == 1 ? stdout : stderr);
  }
  if (!options.json.empty()) WriteOutputFile(options.json, SummaryJson(flights, status));
  return status;
}

}  // namespace

void AddFlyCommand(CLI::App& app) {
  auto options = std::make_shared<FlyOptions>();
  CLI::App* fly = app.add_subcommand(
      kFlyCommand,
      "Fly scenarios through the stand-in host, one after another\n"
      "(the built-in demo flight when none is given); the command when none is named");
  // As on the top level, which hands fly every call that names no command
  // (`vantorel-host --quiet --version`); not one of fly's own, so not in its help.
  fly->set_version_flag("-V,--version", std::string("vantorel-host ") + VANTOREL_VERSION)
      ->group("");
  fly->add_option("SCENARIO", options->scenarios,
                  "scenario files (see scenarios/README.md); -: standard input")
      ->type_name("");
  AddPluginOptions(fly, &options->plugin, &options->windows);
  fly->add_option("--plot", options->plot,
                  "draw the flight: the ground track and the height over time")
      ->type_name("FILE.svg")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  fly->add_option("--trace", options->trace, "write every host call as JSON Lines, a call a line")
      ->type_name("FILE.jsonl")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  fly->add_option("--report", options->report,
                  "write the report: one self-contained HTML page with the summary,\n"
                  "the findings, the pictures, the violations and the flight log")
      ->type_name("FILE.html")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  fly->add_option("--json", options->json,
                  "write a summary for programs: per scenario the result, the\n"
                  "expectations met and failed, the violations, the host calls\n"
                  "and the gliders at the end (-: standard output, and the log\n"
                  "goes to standard error)")
      ->type_name("FILE.json")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  CheckNumber(
      fly->add_option("--frame-rate", options->frameRate,
                      "frames a second instead of the scenario's: " + Expected(kFrameRates)),
      kFrameRates)
      ->type_name("N")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  AddDurationOption(fly, &options->duration);
  AddHangAfterOption(fly, &options->hangAfter);
  AddAirportsOption(fly, &options->airports);
  AddLevelOption(fly, &options->level,
                 "contract: judge the host's contract alone, as for a plug-in that is\n"
                 "not Vantorel; behaviour (or behavior): and Vantorel's own rules");
  fly->add_flag("--info", options->info, "print the plug-in's information record and stop");
  AddForceFlag(fly, &options->force);
  AddQuietFlag(fly, &options->quiet, "no flight log: the result line and errors only");
  fly->footer(
      "With several scenarios, each picture, trace and report gets the scenario's name before\n"
      "its extension (--plot out/flight.svg writes out/flight.default.svg, ...). An\n"
      "output file that is there and that the runner did not write is refused without\n"
      "--force. An option given twice counts as given last.\n\n"
      "Examples:\n"
      "  vantorel-host fly --plot flight.svg --report report.html scenarios/default.scn\n"
      "  vantorel-host fly --level contract --plugin Gaggle.so examples/gaggle/gaggle.scn\n\n" +
      ExitStatusHelp());
  SetRun(fly, [options] { return RunReportingBadInput([&] { return RunFly(*options); }); });
}

}  // namespace cli
