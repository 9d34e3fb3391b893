// vantorel-host: loads a plug-in file in the stand-in host and flies a
// scenario through it, or the built-in demo flight when given none; prints
// the flight log and, on request, writes the picture and the trace of every
// host call.
//
// Exit status: 0 when the flight met its expectations without a contract
// violation, 1 when it did not, 2 when the input is bad (options, scenario,
// plug-in file, window files), 3 when the plug-in crashed, 4 when it hung
// (runner/exit_status.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/stand_in_host.h"
#include "host/window_file.h"
#include "runner/default_scenario.h"
#include "runner/flight.h"
#include "runner/plot.h"
#include "runner/report.h"
#include "runner/scenario_parser.h"

namespace {

constexpr const char* kUsage =
    "usage: vantorel-host [options] [SCENARIO]\n"
    "Flies SCENARIO (a scenario file, see scenarios/README.md) through the\n"
    "stand-in host, or the built-in demo flight when none is given.\n"
    "  --plugin FILE    the plug-in file (default: this build's)\n"
    "  --windows DIR    the folder of window description files (default: the host's)\n"
    "  --plot FILE      draw the flight as SVG: the ground track and the height over time\n"
    "  --trace FILE     write every host call as JSON Lines, one call a line\n"
    "  --hang-after S   a call into the plug-in still running after S seconds of\n"
    "                   wall time is a hang (default 10; 0: wait for ever)\n"
    "  --info           print the plug-in's information record and stop\n"
    "  --help           print this and stop\n";

struct Options {
  std::string scenario;
  std::string plugin = VANTOREL_DEFAULT_PLUGIN;
  std::string windows;
  std::string plot;
  std::string trace;
  std::string hangAfter = "10";
  bool info = false;
};

int Bad(const std::string& what) {
  std::fprintf(stderr, "vantorel-host: %s\n", what.c_str());
  return 2;
}

int PrintInfo(const std::string& path) {
  standin::StandInHost host;
  host.Boot(path);
  const vantorel::PluginInfo& info = host.info();
  std::printf("plug-in    %s\n", path.c_str());
  std::printf("name       %s\n", info.name);
  std::printf("version    %s\n", info.version);
  std::printf("copyright  %s\n", info.copyright);
  std::printf("author     %s\n", info.author);
  std::printf("e-mail     %s\n", info.email);
  std::printf("number     %d\n", info.number);
  std::printf("SDK        %d\n", host.GetSdkVersion());
  host.Unload();
  for (const std::string& violation : host.violations()) {
    std::printf("violation  %s\n", violation.c_str());
  }
  return host.violations().empty() ? 0 : 1;
}

// Every window description file of the folder must read: a broken one is
// refused before the flight, with its file and line.
void CheckWindowFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    throw standin::WindowFileError(folder, 0, "no such window folder");
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".win") standin::ReadWindowFile(entry.path().string());
  }
}

void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ignored;
  if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw runner::FlightError(path + ": cannot write the file");
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    bool ok = true;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--info") {
      options.info = true;
    } else if (arg == "--plugin") {
      ok = value(options.plugin);
    } else if (arg == "--windows") {
      ok = value(options.windows);
    } else if (arg == "--plot") {
      ok = value(options.plot);
    } else if (arg == "--trace") {
      ok = value(options.trace);
    } else if (arg == "--hang-after") {
      ok = value(options.hangAfter);
    } else if (!arg.empty() && arg[0] == '-') {
      return Bad("unknown option '" + arg + "'\n" + kUsage);
    } else if (options.scenario.empty()) {
      options.scenario = arg;
    } else {
      return Bad("one scenario at a time ('" + options.scenario + "', then '" + arg + "')");
    }
    if (!ok) return Bad("option '" + arg + "' needs a value");
  }

  try {
    if (options.info) return PrintInfo(options.plugin);
    runner::Scenario scenario =
        options.scenario.empty()
            ? runner::ParseScenario(runner::kDefaultScenarioText, runner::kDefaultScenarioName)
            : runner::LoadScenario(options.scenario);
    std::string windows = options.windows;
    if (windows.empty()) {
      standin::UserInterface ui;
      windows = ui.windowFolder();
    }
    CheckWindowFolder(windows);

    runner::FlightOptions flight;
    flight.plugin = options.plugin;
    flight.windowFolder = windows;
    flight.tracePath = options.trace;
    flight.reportFd = 1;  // the log as the flight goes
    flight.handleCrashes = true;
    char* end = nullptr;
    flight.hangSeconds = std::strtod(options.hangAfter.c_str(), &end);
    if (end == options.hangAfter.c_str() || *end != '\0' || !(flight.hangSeconds >= 0)) {
      return Bad("--hang-after takes seconds, 0 or more, not '" + options.hangAfter + "'");
    }
    std::fflush(stdout);
    runner::FlightRecord record = runner::FlyScenario(scenario, flight);

    std::string report = runner::FormatReportTail(record);
    if (!options.plot.empty()) {
      WriteFile(options.plot, runner::RenderPlot(record));
      report += "Picture: " + options.plot + "\n";
    }
    if (!options.trace.empty()) report += "Trace: " + options.trace + "\n";
    std::fputs(report.c_str(), stdout);
    return record.ok() ? 0 : 1;
  } catch (const runner::ScenarioError& error) {
    return Bad(error.what());
  } catch (const standin::PluginLoadError& error) {
    return Bad(error.what());
  } catch (const standin::WindowFileError& error) {
    return Bad(error.what());
  } catch (const runner::FlightError& error) {
    return Bad(error.what());
  }
}
