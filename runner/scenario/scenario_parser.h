// Reads a scenario file.
//
// The format: one statement per line; `#` starts a comment that runs to the
// end of the line; words are separated by blanks; a text with blanks, or any
// text that must be matched byte for byte, goes in double quotes (inside,
// \" stands for a quote and \\ for a backslash). Line ends are LF or CR LF;
// a UTF-8 byte order mark at the start is skipped; the text is UTF-8, and no
// line holds a control character other than tab. Numbers are decimal (12,
// -3.5, 1e3), each within the range of its field (ScenarioRangeTable).
//
// The statements, the tow plane's segments, the user's actions and the
// expectations are tables in scenario_parser.cpp: each row a keyword, the
// words after it, what it does, and the function that reads it. The reader
// dispatches on them, its error texts list their keywords, and
// scenarios/README.md shows them (ScenarioGrammarTables; a test keeps the
// two the same).
#pragma once

#include <string>
#include <vector>

#include "common/text_input.h"
#include "runner/scenario/scenario.h"

namespace runner {

// A scenario that cannot be read. It lists every mistake of the file
// (common/text_input.h): what() holds one a line, "FILE:LINE:COLUMN: ...", in
// file order, so its first line is the first mistake; "FILE: ..." when the
// file as a whole is at fault: it cannot be read (line() is 0), or it has no
// aircraft statement. Reading stops after common::kMistakesListed mistakes.
class ScenarioError : public common::TextFileError {
 public:
  ScenarioError(const std::string& file, int line, const std::string& what);
  ScenarioError(const std::string& file, std::vector<common::TextMistake> mistakes,
                int stoppedAtLine = 0);
};

// Parses the text of a scenario; `file` names it in error messages.
// Throws ScenarioError.
Scenario ParseScenario(const std::string& text, const std::string& file);
// Reads and parses a scenario file; kStandardInputPath reads standard input,
// and kStandardInputName names it in messages and output names. Throws
// ScenarioError, also when the file cannot be read (with the system's
// reason).
inline constexpr const char* kStandardInputPath = "-";
inline constexpr const char* kStandardInputName = "stdin";
Scenario LoadScenario(const std::string& path);

// The tables of statements as scenarios/README.md shows them, in markdown, in
// its order: the world, the tow plane's segments, the actions, the
// expectations.
std::vector<std::string> ScenarioGrammarTables();
// The range of every number of a scenario, by its statement and field, as
// scenarios/README.md's table of ranges shows it, in markdown: the reader's
// own table, from which it takes each number's range.
std::string ScenarioRangeTable();

}  // namespace runner
