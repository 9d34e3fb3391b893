// vantorel-host replay: registered, not built yet.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "runner/commands.h"
#include "runner/exit_status.h"

namespace runner {

void AddReplayCommand(CLI::App& app) {
  CLI::App* command = app.add_subcommand("replay", "(not built yet)");
  command->allow_extras();
  command->callback([] {
    std::fputs("vantorel-host replay: not built yet\n", stderr);
    EndCommand(kExitBadInput);
  });
}

}  // namespace runner
