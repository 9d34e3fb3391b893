// vantorel-host: loads a plug-in file in the stand-in host and flies
// scenarios through it (fly, the command when none is named), compares two
// traces (compare), flies a scenario at several frame rates (sweep) or at
// every runway end of many airports (survey), and
// validates a plug-in (validate, replay); each command has its own --help. The exit
// statuses are in runner/exit_status.h and in --help. Every command, its
// options and its work are in cli/.
//
// Every message begins "vantorel-host COMMAND: " and says what is wrong and
// what would be right: the parser's own texts never show (ParseErrorText).
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <vantorel_version.h>
#include "cli/commands.h"
#include "runner/exit_status.h"

namespace {

// The commands that are words of main's own, not the parser's.
constexpr const char* kHelpCommand = "help";
constexpr const char* kVersionCommand = "version";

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

// The commands the parser runs, without help and version.
std::vector<CLI::App*> ParsedCommands(CLI::App& app) {
  std::vector<CLI::App*> commands;
  for (CLI::App* command : app.get_subcommands({})) {
    if (command->get_name() != kHelpCommand && command->get_name() != kVersionCommand) {
      commands.push_back(command);
    }
  }
  return commands;
}

std::vector<std::string> CommandNames(CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* command : app.get_subcommands({})) names.push_back(command->get_name());
  return names;
}

// The word of `names` a mistyped word most likely meant: two edits at most,
// and fewer than the word has letters.
std::string Closest(const std::string& word, const std::vector<std::string>& names) {
  std::string best;
  std::size_t fewest = 3;
  for (const std::string& name : names) {
    std::size_t edits = EditDistance(word, name);
    if (edits < fewest && edits < word.size()) {
      fewest = edits;
      best = name;
    }
  }
  return best;
}

std::string CommandList(CLI::App& app) {
  std::vector<std::string> names = CommandNames(app);
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  return text;
}

// "vantorel-host help [COMMAND]": the help of the program or of a command.
int Help(const std::vector<std::string>& args, CLI::App& app) {
  cli::SetCommandName(kHelpCommand);
  if (args.size() > 2) {
    cli::PrintError("give one command at most: vantorel-host help COMMAND");
    return runner::kExitBadInput;
  }
  if (args.size() == 1) {
    std::fputs(app.help().c_str(), stdout);
    return runner::kExitMet;
  }
  // Every command's help after the program's, each under its own heading:
  // the manual page is written from it (help2man --help-option).
  if (args[1] == "--all") {
    std::string text = app.help();
    for (CLI::App* command : ParsedCommands(app)) {
      // A section of the page a command ("*Name*" starts one), its usage
      // line a paragraph, and its own headings not taken for the page's.
      const std::string name = command->get_name();
      std::string help = command->help("vantorel-host");
      auto replace = [&](const std::string& from, const std::string& to) {
        if (std::size_t at = help.find(from); at != std::string::npos) {
          help.replace(at, from.size(), to);
        }
      };
      replace("\nUsage:", "\n\nUsage:");
      replace("\nOptions:\n", "\nOptions of " + name + ":\n");
      replace("\nExamples:\n", "\nExamples of " + name + ":\n");
      text += "\n*The " + name + " command*\n" + help;
    }
    std::fputs(text.c_str(), stdout);
    return runner::kExitMet;
  }
  for (CLI::App* command : ParsedCommands(app)) {
    if (command->get_name() == args[1]) {
      std::fputs(command->help("vantorel-host").c_str(), stdout);
      return runner::kExitMet;
    }
  }
  if (args[1] == kHelpCommand || args[1] == kVersionCommand) {
    std::fputs(app.help().c_str(), stdout);
    return runner::kExitMet;
  }
  std::string meant = Closest(args[1], CommandNames(app));
  std::string text = "'" + args[1] + "' is no command";
  text +=
      meant.empty() ? "; the commands are " + CommandList(app) : "; did you mean '" + meant + "'?";
  cli::PrintError(text.c_str());
  return runner::kExitBadInput;
}

// The command the arguments name: the first argument, or fly.
std::string NamedCommand(const std::vector<std::string>& args, CLI::App& app) {
  if (!args.empty()) {
    for (CLI::App* command : ParsedCommands(app)) {
      if (command->get_name() == args[0]) return args[0];
    }
  }
  return cli::kFlyCommand;
}

// The arguments as CLI11 reads them, with "fly" put first when the first
// argument names no command: `vantorel-host x.scn` and `vantorel-host
// --plugin P x.scn` fly, as they always have.
std::vector<std::string> Arguments(std::vector<std::string> args, CLI::App& app) {
  bool named = !args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "--version" ||
                                 args[0] == "-V" || NamedCommand(args, app) == args[0]);
  if (!named) args.insert(args.begin(), cli::kFlyCommand);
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
  std::string meant = Closest(args[0], CommandNames(app));
  if (meant.empty()) return false;
  std::string text = "'" + args[0] + "' is no command and no scenario file; did you mean '" +
                     meant + "'? 'vantorel-host help' lists the commands";
  cli::PrintError(text.c_str());
  return true;
}

// How a command is called, its arguments by their kinds:
// "vantorel-host compare [OPTIONS] A.jsonl B.jsonl".
std::string Usage(const CLI::App* command) {
  std::string text = "vantorel-host " + command->get_name() + " [OPTIONS]";
  for (const CLI::Option* option : command->get_options()) {
    if (!option->get_positional()) continue;
    std::string kind = option->get_type_name();
    if (kind.empty()) kind = option->get_name();
    bool many = option->get_items_expected_max() > 1;
    text += " " + std::string(option->get_required() ? "" : "[") + kind + (many ? "..." : "") +
            (option->get_required() ? "" : "]");
  }
  return text;
}

// The option names a command is given by (hidden ones left out).
std::vector<std::string> OptionNames(const CLI::App* command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command->get_options()) {
    if (option->get_group().empty() || option->get_positional()) continue;
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    for (const std::string& name : option->get_snames()) names.push_back("-" + name);
  }
  return names;
}

const CLI::Option* OptionNamed(const CLI::App* command, const std::string& name) {
  for (const CLI::Option* option : command->get_options()) {
    if (option->get_name() == name || option->check_name(name)) return option;
  }
  return nullptr;
}

// The parser's complaint in the house's words: what is wrong, and what
// would be right. `command` is the command parsed.
std::string ParseErrorText(const CLI::Error& error, const CLI::App* command,
                           const std::vector<std::string>& args) {
  std::string name = error.get_name();
  // A command's extras carry the command's name as theirs.
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) name = "ExtrasError";
  const std::string what = error.what();
  const std::string help = "'vantorel-host " + command->get_name() + " --help' lists them";
  std::smatch m;
  if (name == "ExtrasError") {
    // An option first: a word too many may only be the value of a mistyped option.
    std::vector<std::string> extras = command->remaining();
    if (extras.empty()) extras.push_back(what.substr(what.find(": ") + 2));
    std::string first = extras.front();
    for (const std::string& extra : extras) {
      if (extra.size() > 1 && extra[0] == '-') {
        first = extra;
        break;
      }
    }
    if (!first.empty() && first[0] == '-' && first != "-") {
      std::string word = first.substr(0, first.find('='));
      std::string meant = Closest(word, OptionNames(command));
      return word + " is no option of " + command->get_name() +
             (meant.empty() ? "; " + help : "; did you mean " + meant + "?");
    }
    return "'" + first + "' is one argument too many: " + Usage(command);
  }
  if (name == "RequiredError" && std::regex_match(what, m, std::regex("(\\S+) is required"))) {
    const CLI::Option* option = OptionNamed(command, m[1]);
    std::string kind = option != nullptr && !option->get_type_name().empty()
                           ? option->get_type_name()
                           : std::string(m[1]);
    std::string description = option != nullptr ? option->get_description().substr(
                                                      0, option->get_description().find(" ("))
                                                : kind;
    return description + " (" + kind + ") is missing: " + Usage(command);
  }
  if (name == "ArgumentMismatch") {
    if (std::regex_match(what, m, std::regex("(\\S*): (\\d+) required (\\S+) missing"))) {
      // An option taken by a second name is named by neither: it is the
      // last option given.
      std::string option = m[1];
      if (option.empty()) {
        for (const std::string& arg : args) {
          if (arg.size() > 1 && arg[0] == '-') option = arg;
        }
      }
      return option + " needs a value: " + option + " " + std::string(m[3]);
    }
    if (std::regex_match(what, m,
                         std::regex("(\\S+): At least (\\d+) required but received (\\d+)"))) {
      return std::string(m[1]) + " takes " + std::string(m[2]) + " values, given " +
             std::string(m[3]) + ": " + std::string(m[1]) + " A B";
    }
  }
  if (name == "ConversionError" &&
      std::regex_match(what, m, std::regex("Could not convert: (\\S+) = (.*)"))) {
    return std::string(m[1]) + " " + std::string(m[2]) + ": not a value it takes; " + help;
  }
  if (name == "ConversionError" || name == "ValidationError") {
    // Our own checks' texts ("--frame-rate 0: expected ..."), as they are.
    std::string text = what;
    if (std::size_t at = text.find(": --"); at != std::string::npos && text[0] == '-') {
      text = text.substr(at + 2);
    }
    return text;
  }
  return what + "; 'vantorel-host " + command->get_name() + " --help' tells how to call it";
}

// The top-level help's usage line: the command may be left out.
class Formatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App* app, std::string name) const override {
    if (app->get_parent() != nullptr) return CLI::Formatter::make_usage(app, name);
    return "Usage: vantorel-host [COMMAND] [OPTIONS] [ARGUMENTS]\n";
  }
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app(
      "Loads a plug-in in the stand-in host, which answers every host call, records it and\n"
      "flags contract violations. With no command named, the arguments are fly's:\n"
      "  vantorel-host [fly options] [SCENARIO...]\n"
      "'vantorel-host help COMMAND' (or 'vantorel-host COMMAND --help') tells of one command.",
      "vantorel-host");
  app.formatter(std::make_shared<Formatter>());
  const std::string version = std::string("vantorel-host ") + VANTOREL_VERSION;
  app.set_version_flag("-V,--version", version);
  // Unix paths reach the Windows build as they are ("/work/x.scn"): no
  // option is written with a slash.
  app.allow_windows_style_options(false);
  app.require_subcommand(1);
  cli::AddFlyCommand(app);
  cli::AddCompareCommand(app);
  cli::AddValidateCommand(app, argv[0]);
  cli::AddReplayCommand(app);
  cli::AddSweepCommand(app);
  cli::AddSurveyCommand(app);
  // Words main answers itself, listed with the commands.
  app.add_subcommand(kHelpCommand,
                     "Tell of the program, or of one command: help [COMMAND];\n"
                     "help --all tells of every command");
  app.add_subcommand(kVersionCommand, "Print the program's version (as --version and -V do)");
  for (CLI::App* command : app.get_subcommands({})) command->group("Commands");
  app.footer(cli::ExitStatusHelp());
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == kHelpCommand) return Help(args, app);
  if (!args.empty() && args[0] == kVersionCommand) {
    cli::SetCommandName(kVersionCommand);
    if (args.size() > 1) {
      cli::PrintError(
          ("'" + args[1] + "' is one argument too many: vantorel-host version").c_str());
      return runner::kExitBadInput;
    }
    std::printf("%s\n", version.c_str());
    return runner::kExitMet;
  }
  cli::SetCommandName(NamedCommand(args, app));
  if (MistypedCommand(args, app)) return runner::kExitBadInput;
  try {
    app.parse(Arguments(args, app));
  } catch (const CLI::ParseError& error) {
    // A command's work ends the parse with its exit status (cli::SetRun).
    if (error.get_name() == "RuntimeError") return error.get_exit_code();
    if (error.get_name() == "CallForHelp" || error.get_name() == "CallForAllHelp" ||
        error.get_name() == "CallForVersion") {
      app.exit(error);
      return runner::kExitMet;
    }
    const CLI::App* command = &app;
    for (CLI::App* c : ParsedCommands(app)) {
      if (c->get_name() == cli::CommandName()) command = c;
    }
    cli::PrintError(ParseErrorText(error, command, args).c_str());
    return runner::kExitBadInput;
  }
  // Every command ends through SetRun; one always runs.
  return runner::kExitMet;
}
