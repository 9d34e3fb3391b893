// vantorel-host validate: registered, not built yet.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "runner/commands.h"
#include "runner/exit_status.h"

namespace runner {

void AddValidateCommand(CLI::App& app) {
  CLI::App* command = app.add_subcommand("validate", "(not built yet)");
  command->allow_extras();
  command->callback([] {
    std::fputs("vantorel-host validate: not built yet\n", stderr);
    EndCommand(kExitBadInput);
  });
}

}  // namespace runner
