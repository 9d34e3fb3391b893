// vantorel-validate: the validator's commands as a program of their own.
//
//   vantorel-validate validate PLUGIN [options]   # every check, a line each
//   vantorel-validate replay FILE --plugin PLUGIN # a finding of random use
#include <CLI/CLI.hpp>

#include "validator/command_line.h"
#include "validator/validator.h"

int main(int argc, char** argv) {
  CLI::App app("Validates a plug-in of the host against its contract and behaviours.",
               "vantorel-validate");
  app.require_subcommand(1);
  // Unix paths, which wine takes as they are, begin with a slash.
  app.allow_windows_style_options(false);
  int status = 0;
  validator::AddValidateCommand(app, argv[0], &status);
  validator::AddReplayCommand(app, &status);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    app.exit(error);
    return validator::kBadInput;
  }
  return status;
}
