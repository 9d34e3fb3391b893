// Fuzzes the two text formats a user hands the stand-in host: scenario files
// and window description files. Any text either parses or is refused with the
// format's own error, which lists its mistakes in file order, each naming
// the file and, when a line is at fault, the line and a column in it; anything
// else (a crash, a sanitizer report, another exception, a mistake without its
// place) is a finding.
//
// The first byte picks the format (even: scenario, odd: window file); the
// rest is the text.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "host/world/window_file.h"
#include "runner/scenario/scenario_parser.h"

namespace {

// Every line of the message names the file; every mistake has its place,
// in file order (the ones of the file as a whole, at line 0, last).
void CheckRefusal(const common::TextFileError& error, const std::string& file, std::size_t lines) {
  if (error.file() != file || error.mistakes().empty()) __builtin_trap();
  int previous = 1;
  for (const common::TextMistake& mistake : error.mistakes()) {
    if (mistake.message.empty() || mistake.line < 0 || std::size_t(mistake.line) > lines) {
      __builtin_trap();
    }
    if (mistake.line > 0 && (mistake.column < 1 || mistake.line < previous)) __builtin_trap();
    previous = mistake.line > 0 ? mistake.line : 1 << 30;
  }
  std::istringstream message(error.what());
  std::string line;
  while (std::getline(message, line)) {
    if (line.rfind(file + ":", 0) != 0) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t lines = common::SplitLines(text).size();
  if (data[0] % 2 == 0) {
    try {
      runner::ParseScenario(text, "fuzz.scn");
    } catch (const runner::ScenarioError& error) {
      CheckRefusal(error, "fuzz.scn", lines);
    }
  } else {
    try {
      standin::ParseWindowFile(text, "fuzz.win");
    } catch (const standin::WindowFileError& error) {
      CheckRefusal(error, "fuzz.win", lines);
    }
  }
  return 0;
}
