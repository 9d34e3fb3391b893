// The subcommands of vantorel-host, each registered on the program's
// command line by a function of its own file (command_*.cpp). A command's
// callback ends with EndCommand(status), which the program exits with.
#pragma once

namespace CLI {
class App;
}  // namespace CLI

namespace runner {

void AddFlyCommand(CLI::App& app);      // command_fly.cpp: fly scenarios (the default)
void AddCompareCommand(CLI::App& app);  // command_compare.cpp: compare two traces
void AddSweepCommand(CLI::App& app);    // command_sweep.cpp

// Ends the running command: the program exits with `status` (exit_status.h).
[[noreturn]] void EndCommand(int status);

// Prints "vantorel-host: TEXT" on the error stream.
void PrintError(const char* text);

}  // namespace runner
