#include "runner/commands.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "host/plugin_library.h"
#include "host/window_file.h"
#include "runner/exit_status.h"
#include "runner/flight.h"
#include "runner/output_file.h"
#include "runner/scenario_parser.h"
#include "runner/sweep.h"

namespace runner {

void EndCommand(int status) { throw CLI::RuntimeError(status); }

void PrintError(const char* text) { std::fprintf(stderr, "vantorel-host: %s\n", text); }

void AddPluginOptions(CLI::App* command, std::string* plugin, std::string* windows) {
  command->add_option("--plugin", *plugin, "the plug-in file (default: this build's)")
      ->type_name("FILE")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  command
      ->add_option("--windows", *windows,
                   "the folder of window description files (default: the host's)")
      ->type_name("DIR")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

void AddForceFlag(CLI::App* command, bool* force) {
  command->add_flag("--force", *force, "overwrite output files that the runner did not write");
}

int RunReportingBadInput(const std::function<int()>& run) {
  try {
    return run();
  } catch (const BadInput& error) {
    PrintError(error.what());
  } catch (const ScenarioError& error) {
    PrintError(error.what());
  } catch (const standin::PluginLoadError& error) {
    PrintError(error.what());
  } catch (const standin::WindowFileError& error) {
    PrintError(error.what());
  } catch (const OutputFileError& error) {
    PrintError(error.what());
  } catch (const FlightError& error) {
    PrintError(error.what());
  } catch (const SweepError& error) {
    PrintError(error.what());
  }
  return kExitBadInput;
}

}  // namespace runner
