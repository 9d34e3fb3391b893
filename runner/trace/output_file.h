// The files the runner writes: the picture (.svg), the trace (.jsonl), the
// summary (.json) and the report (.html); and the validator's results (.json
// and JUnit .xml). One rule for all of them, checked
// before anything is flown: the name ends in the kind's extension, the
// folder it goes in exists, and a file already there is overwritten only if
// the runner wrote it (it starts with what the runner writes first in a file
// of that kind) or when forced.
//
// The rule lives with the writers, not with the commands (cli/): what a file
// of each kind starts with is the writers' (html_report.cpp writes
// kReportStart, the sweep and the validator's results write their files
// through WriteOutputFile), and the commands, above them, check the names
// before a flight.
#pragma once

#include <string>
#include <vector>

#include "common/file_error.h"

namespace runner {

// What the runner writes first in a file of each kind: an existing file that
// starts otherwise is not the runner's. The picture and the report begin with
// a comment of their own; a trace's first line is a trace line
// (IsTraceLine, runner/trace/trace_writer.h); the summary's first member names it.
inline constexpr const char* kPictureStart = "<!-- vantorel-host flight picture -->\n";
inline constexpr const char* kReportStart = "<!DOCTYPE html>\n<!-- vantorel-host report -->\n";
// Pictures of runners before the header comment began thus.
inline constexpr const char* kEarlierPictureStart =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1120\" height=\"";
inline constexpr const char* kSummaryStart = "{\n  \"format\": \"vantorel-host summary";
// The validator's results: JSON whose first member names it, and JUnit XML
// with a comment after its declaration. A .json file of either kind is the
// program's own, and may be overwritten by the other.
inline constexpr const char* kValidateJsonStart = "{\n  \"format\": \"vantorel-host validate";
inline constexpr const char* kJunitStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- vantorel-host validate results -->\n";

// Throws FileError unless `path` may be written as a file of the kind
// whose extension is `extension` (".svg", ".jsonl", ".json", ".html", ".xml"): the
// name ends in it, its folder exists and a file can be made in it, and it is
// not a folder nor a file that the runner did not write (unless `force`). An
// empty file may be written.
// `option` names the option for the message ("--plot").
void CheckOutputPath(const std::string& option, const std::string& path,
                     const std::string& extension, bool force);

// Throws FileError unless the name ends in `extension`.
void CheckOutputName(const std::string& option, const std::string& path,
                     const std::string& extension);

// Writes `text` to the file, or to standard output for kStandardOutputPath;
// throws FileError, with the system's reason, when it cannot (NoSpaceError
// when for want of room). The text goes to a file of its own beside `path`
// first, which is renamed to `path` once it is whole: a reader never finds
// half a file under the name, and a file there before stays as it was when
// the write fails.
inline constexpr const char* kStandardOutputPath = "-";
void WriteOutputFile(const std::string& path, const std::string& text);

// A file that a run reads or writes, as the command line names it: `what`
// is "the scenario", "the plug-in", "--plot", ...
struct RunFile {
  std::string what;
  std::string path;
};

// Throws FileError when an output is a file that the run reads, or the same
// file as another output: by the file itself, not its name (a link to it,
// or "./x" for "x", is the same file). Standard output ("-") is no file.
// Checked before CheckOutputPath: --force does not make such a name fit.
void CheckOutputsApart(const std::vector<RunFile>& inputs, const std::vector<RunFile>& outputs);

}  // namespace runner
