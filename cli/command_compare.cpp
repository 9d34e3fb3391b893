// vantorel-host compare A.jsonl B.jsonl: two traces of a scenario, line for
// line, value for value; prints where they part first, with the lines
// around it, the count of differences and the first 20 of them (--max).
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "cli/commands.h"
#include "runner/exit_status.h"
#include "runner/trace/trace_compare.h"

namespace cli {

namespace {

using runner::kExitBadInput;
using runner::kExitMet;
using runner::kExitNotMet;

struct CompareOptions {
  std::string first;
  std::string second;
  std::vector<std::string> labels;
  std::string name;
  std::size_t listed = 20;
  bool quiet = false;
};

int RunCompare(const CompareOptions& options) {
  try {
    std::string firstLabel = options.labels.size() == 2 ? options.labels[0] : "first";
    std::string secondLabel = options.labels.size() == 2 ? options.labels[1] : "second";
    if (options.first == "-" && options.second == "-") {
      throw std::runtime_error("- (standard input) is given for both traces: it can be read once");
    }
    trace_compare::Trace a = trace_compare::ReadTrace(firstLabel, options.first);
    trace_compare::Trace b = trace_compare::ReadTrace(secondLabel, options.second);
    std::string name =
        options.name.empty() ? options.first + " and " + options.second : options.name;
    trace_compare::Comparison comparison = trace_compare::Compare(name, a, b, options.listed);
    if (options.quiet) {
      // The verdict alone: the report's first line.
      std::string first = comparison.report.substr(0, comparison.report.find('\n') + 1);
      std::fputs(first.c_str(), stdout);
    } else {
      std::fputs(comparison.report.c_str(), stdout);
    }
    return comparison.same ? kExitMet : kExitNotMet;
  } catch (const std::runtime_error& error) {
    PrintError(error.what());
    return kExitBadInput;
  }
}

}  // namespace

void AddCompareCommand(CLI::App& app) {
  auto options = std::make_shared<CompareOptions>();
  CLI::App* command = app.add_subcommand(
      "compare",
      "Compare two traces (fly --trace) line for line and list the differences:\n"
      "texts, tags, objects and integers exactly, reals within 1e-9 of their size");
  command->add_option("A.jsonl", options->first, "the first trace (-: standard input)")
      ->required()
      ->type_name("");
  command->add_option("B.jsonl", options->second, "the second trace (-: standard input)")
      ->required()
      ->type_name("");
  command->add_option("--labels", options->labels, "what to call the two traces")
      ->expected(2)
      ->type_name("NAME");
  command->add_option("--name", options->name, "what the traces are of, for the report")
      ->type_name("TEXT");
  CheckNumber(
      command->add_option("--max", options->listed, "list at most N differences (20; 0: all)"),
      {true, 0, false, 1e9})
      ->type_name("N");
  AddQuietFlag(command, &options->quiet, "the verdict line alone, no differences listed");
  command->footer(
      "Example (a trace of the Windows build against the Linux build's):\n"
      "  vantorel-host compare --labels linux windows linux.jsonl windows.jsonl\n\n" +
      ExitStatusHelp());
  SetRun(command, [options] { return RunCompare(*options); });
}

}  // namespace cli
