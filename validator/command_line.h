// The validator's two commands on a CLI11 command line, for any program that
// offers them ("vantorel-host validate ...").
//
//   CLI::App app;
//   int status = 0;
//   validator::AddValidateCommand(app, argv[0], &status);
//   validator::AddReplayCommand(app, &status);
//   app.parse(argc, argv);   // runs the chosen command; its exit status in status
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace validator {

// `program` is argv[0] of the program (children are started through the
// program's own path; argv[0] names it in the lines that reproduce a failure).
CLI::App* AddValidateCommand(CLI::App& app, const std::string& program, int* status);
CLI::App* AddReplayCommand(CLI::App& app, int* status);

}  // namespace validator
