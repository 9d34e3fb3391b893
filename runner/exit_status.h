// The exit statuses of vantorel-host, one list for every subcommand: number,
// name, the word a summary gives it, and what it means. The constants, the
// summary's words and the help texts (cli/exit_status_help.h) are made from
// it; a command whose statuses mean something narrower says so in its help
// by the status's name, never by its number.
#pragma once

// X(number, Name, word, meaning): the meaning as --help prints it, a line at
// a time.
#define VANTOREL_EXIT_STATUSES(X)                                                     \
  X(0, Met, "met",                                                                    \
    "met: every flight met its expectations without a contract violation\n"           \
    "(compare: the traces are the same)")                                             \
  X(1, NotMet, "not met",                                                             \
    "not met: an expectation not met or a contract violation\n"                       \
    "(compare: the traces differ)")                                                   \
  X(2, BadInput, "bad input",                                                         \
    "bad input: options, scenario, plug-in, window or output file, named")            \
  X(3, PluginCrashed, "crashed", "the plug-in crashed the host")                      \
  X(4, PluginHung, "hung", "the plug-in hung: a call into it did not return in time") \
  X(5, NoSpace, "no space",                                                           \
    "no space: an output could not be written whole (the disk or the\n"               \
    "quota is full, or a file size limit is reached); nothing half written\n"         \
    "is left under its name")                                                         \
  /* As a shell counts an end by SIGINT. */                                           \
  X(130, Interrupted, "interrupted",                                                  \
    "interrupted (Ctrl-C): what was done so far is written, and the run\n"            \
    "says where it stopped")

namespace runner {

// kExitMet, kExitNotMet, ...
#define VANTOREL_EXIT_CONSTANT(number, Name, ...) inline constexpr int kExit##Name = number;
VANTOREL_EXIT_STATUSES(VANTOREL_EXIT_CONSTANT)
#undef VANTOREL_EXIT_CONSTANT

// One status of the list.
struct ExitStatus {
  int number;
  const char* name;     // "PluginCrashed"
  const char* word;     // "crashed"
  const char* meaning;  // for --help, a line at a time
};
inline constexpr ExitStatus kExitStatuses[] = {
#define VANTOREL_EXIT_ENTRY(number, Name, word, meaning) {number, #Name, word, meaning},
    VANTOREL_EXIT_STATUSES(VANTOREL_EXIT_ENTRY)
#undef VANTOREL_EXIT_ENTRY
};

// The summary's word for a status ("met", "crashed"); "failed" for one not
// in the list.
constexpr const char* ExitStatusWord(int status) {
  for (const ExitStatus& entry : kExitStatuses) {
    if (entry.number == status) return entry.word;
  }
  return "failed";
}

}  // namespace runner
