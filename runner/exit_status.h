// The exit statuses of vantorel-host, one list for every subcommand; the
// help text lists them all.
#pragma once

namespace runner {

inline constexpr int kExitMet = 0;            // the flight met its expectations, no violation
inline constexpr int kExitNotMet = 1;         // an expectation not met, or a contract violation
inline constexpr int kExitBadInput = 2;       // bad options, scenario, plug-in or output file
inline constexpr int kExitPluginCrashed = 3;  // the plug-in crashed the host
inline constexpr int kExitPluginHung = 4;     // the plug-in did not return in time
inline constexpr int kExitNoSpace = 5;        // an output could not be written whole: no space
inline constexpr int kExitInterrupted = 130;  // stopped by Ctrl-C (SIGINT), as a shell counts it

// For --help: one line a status.
inline constexpr const char* kExitStatusHelp =
    "Exit status:\n"
    "  0  met: every flight met its expectations without a contract violation\n"
    "     (compare: the traces are the same)\n"
    "  1  not met: an expectation not met or a contract violation\n"
    "     (compare: the traces differ)\n"
    "  2  bad input: options, scenario, plug-in, window or output file, named\n"
    "  3  the plug-in crashed the host\n"
    "  4  the plug-in hung: a call into it did not return in time\n"
    "  5  no space: an output could not be written whole (the disk or the\n"
    "     quota is full, or a file size limit is reached); nothing half written\n"
    "     is left under its name\n"
    "  130  interrupted (Ctrl-C): what was done so far is written, and the run\n"
    "     says where it stopped\n";

}  // namespace runner
