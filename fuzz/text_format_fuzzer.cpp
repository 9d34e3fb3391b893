// Fuzzes the two text formats a user hands the stand-in host: scenario files
// and window description files. Any text either parses or is refused with the
// format's own error, which names the file and the line; anything else (a
// crash, a sanitizer report, another exception) is a finding.
//
// The first byte picks the format (even: scenario, odd: window file); the
// rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/window_file.h"
#include "runner/scenario_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    try {
      runner::ParseScenario(text, "fuzz.scn");
    } catch (const runner::ScenarioError& error) {
      if (std::string(error.what()).rfind("fuzz.scn:", 0) != 0) __builtin_trap();
    }
  } else {
    try {
      standin::ParseWindowFile(text, "fuzz.win");
    } catch (const standin::WindowFileError& error) {
      if (error.file() != "fuzz.win") __builtin_trap();
    }
  }
  return 0;
}
