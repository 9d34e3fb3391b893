// vantorel-host: loads a plug-in file in the stand-in host and flies
// scenarios through it (fly, the command when none is named), compares two
// traces (compare), flies a scenario at several frame rates (sweep) or at
// every runway end of many airports (survey), and
// validates a plug-in (validate, replay); each command has its own --help. The exit
// statuses are in runner/exit_status.h and in --help. Every command, its
// options and its work are in cli/.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <vantorel_version.h>
#include "cli/commands.h"
#include "runner/exit_status.h"

namespace {

// The edits (a letter put in, left out or changed) that make one word the other.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::vector<std::string> CommandNames(CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* command : app.get_subcommands({})) names.push_back(command->get_name());
  names.push_back("help");
  return names;
}

// The command a mistyped word most likely meant: two edits at most, and
// fewer than the word has letters.
std::string Meant(const std::string& word, CLI::App& app) {
  std::string best;
  std::size_t fewest = 3;
  for (const std::string& name : CommandNames(app)) {
    std::size_t edits = EditDistance(word, name);
    if (edits < fewest && edits < word.size()) {
      fewest = edits;
      best = name;
    }
  }
  return best;
}

// "vantorel-host help [COMMAND]": the help of the program or of a command.
int Help(const std::vector<std::string>& args, CLI::App& app) {
  if (args.size() > 2) {
    cli::PrintError("help takes one command at most; try 'vantorel-host help COMMAND'");
    return runner::kExitBadInput;
  }
  if (args.size() == 1) {
    std::fputs(app.help().c_str(), stdout);
    return runner::kExitMet;
  }
  for (CLI::App* command : app.get_subcommands({})) {
    if (command->get_name() == args[1]) {
      std::fputs(command->help("vantorel-host").c_str(), stdout);
      return runner::kExitMet;
    }
  }
  std::string meant = Meant(args[1], app);
  std::string text = "help " + args[1] + ": no such command";
  text += meant.empty() || meant == "help"
              ? std::string("; the commands are fly, compare, sweep, survey, validate and replay")
              : "; did you mean '" + meant + "'?";
  cli::PrintError(text.c_str());
  return runner::kExitBadInput;
}

// The arguments as CLI11 reads them, with "fly" put first when the first
// argument names no command: `vantorel-host x.scn` and `vantorel-host
// --plugin P x.scn` fly, as they always have.
std::vector<std::string> Arguments(std::vector<std::string> args, CLI::App& app) {
  auto names = [&](CLI::App* command) { return command->get_name() == args[0]; };
  bool named = !args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "--version" ||
                                 !app.get_subcommands(names).empty());
  if (!named) args.insert(args.begin(), "fly");
  // CLI11 takes its arguments last first.
  return std::vector<std::string>(args.rbegin(), args.rend());
}

// A first word that is no file, no option and close to a command's name is
// a mistyped command, not a scenario: the message names the command meant.
bool MistypedCommand(const std::vector<std::string>& args, CLI::App& app) {
  if (args.empty() || args[0].empty() || args[0][0] == '-') return false;
  std::error_code error;
  if (std::filesystem::exists(args[0], error)) return false;
  for (const std::string& name : CommandNames(app)) {
    if (name == args[0]) return false;
  }
  std::string meant = Meant(args[0], app);
  if (meant.empty()) return false;
  std::string text = "'" + args[0] + "' is no command and no scenario file; did you mean '" +
                     meant + "'?\nRun 'vantorel-host help' for the commands.";
  cli::PrintError(text.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app(
      "Loads a plug-in in the stand-in host, which answers every host call, records it and\n"
      "flags contract violations. With no command named, the arguments are fly's:\n"
      "  vantorel-host [fly options] [SCENARIO...]\n"
      "'vantorel-host help COMMAND' (or 'vantorel-host COMMAND --help') tells of one command.",
      "vantorel-host");
  app.set_version_flag("--version", std::string("vantorel-host ") + VANTOREL_VERSION);
  // Unix paths reach the Windows build as they are ("/work/x.scn"): no
  // option is written with a slash.
  app.allow_windows_style_options(false);
  app.require_subcommand(1);
  app.failure_message([](const CLI::App*, const CLI::Error& error) {
    return std::string("vantorel-host: ") + error.what() +
           "\nRun 'vantorel-host --help' or 'vantorel-host COMMAND --help' for more.\n";
  });
  cli::AddFlyCommand(app);
  cli::AddCompareCommand(app);
  cli::AddValidateCommand(app, argv[0]);
  cli::AddReplayCommand(app);
  cli::AddSweepCommand(app);
  cli::AddSurveyCommand(app);
  app.footer(runner::kExitStatusHelp);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "help") return Help(args, app);
  if (MistypedCommand(args, app)) return runner::kExitBadInput;
  try {
    app.parse(Arguments(args, app));
  } catch (const CLI::ParseError& error) {
    int status = app.exit(error);
    // A command's work ends the parse with its exit status (cli::SetRun).
    if (error.get_name() == "RuntimeError") return status;
    return status == 0 ? runner::kExitMet : runner::kExitBadInput;
  }
  // Every command ends through SetRun; one always runs.
  return runner::kExitMet;
}
