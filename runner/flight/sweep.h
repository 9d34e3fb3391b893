// The frame-rate sweep: the same scenario flown at several frame rates (its
// times stay in seconds), and what the rate changes. The plug-in eases a
// towed glider's heading by a fixed share each frame, so the lag's time
// constant shortens as the rate rises; the table shows it with the largest
// heading jump, where and how high each glider was released, and the
// findings. The lag over time is drawn one line per rate.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "common/bad_input.h"
#include "runner/flight/flight.h"
#include "runner/flight/flight_record.h"
#include "runner/scenario/scenario.h"

namespace runner {

struct SweepOptions {
  Scenario scenario;
  std::vector<int> frameRates;  // frames a second, each kMinFrameRate to kMaxFrameRate
  FlightOptions flight;         // its trace path is not used
  std::string plotPath;         // when not empty: the lag over time, SVG
  std::string reportPath;       // when not empty: the HTML report
  // When not empty: each rate's trace, the rate before the extension
  // (trace.jsonl: trace.20.jsonl, trace.60.jsonl; SweepTracePath).
  std::string tracePath;
  std::string jsonPath;  // when not empty: the summary, a flight a rate (- : standard output)
  bool quiet = false;    // the result line alone, not the table
};

// The trace of one rate's flight: "out/trace.jsonl" at 20 frames a second
// is "out/trace.20.jsonl".
std::string SweepTracePath(const std::string& tracePath, int frameRate);

// The frame rates of "20,30,60": refused with a message when a rate is not
// a whole number from kMinFrameRate to kMaxFrameRate or is in the list twice, or the list is
// empty.
class SweepError : public common::BadInputError {
 public:
  using common::BadInputError::BadInputError;
};
std::vector<int> ParseFrameRates(const std::string& text);

struct SweepResult {
  std::string title;
  std::string file;
  std::vector<FlightRecord> flights;  // one a rate, in the order asked
};

// Flies the scenario at every rate.
// Throws what FlyScenario throws.
SweepResult Sweep(const SweepOptions& options);

// The table: a header row, then one row a rate.
std::vector<std::vector<std::string>> SweepTable(const SweepResult& result);
// The same as Markdown.
std::string FormatSweepTable(const SweepResult& result);

// The lag over time, one line a rate, as SVG.
std::string RenderSweepLagPlot(const SweepResult& result, const std::string& idPrefix = "");

// Flies the sweep, prints the table, writes the picture and the report.
// Returns 0 when every flight met its expectations without a contract
// violation, else 1. Throws what Sweep throws, and FileError when a
// file cannot be written.
int RunSweep(const SweepOptions& options);

}  // namespace runner
