#include "runner/flight/sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/printf.h"
#include "runner/exit_status.h"
#include "runner/report/flight_analysis.h"
#include "runner/report/flight_summary.h"
#include "runner/report/html_report.h"
#include "runner/report/plot.h"
#include "runner/trace/output_file.h"

namespace runner {

std::vector<int> ParseFrameRates(const std::string& text) {
  std::vector<int> rates;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    std::string word = text.substr(start, comma == std::string::npos ? comma : comma - start);
    std::size_t used = 0;
    int rate = 0;
    try {
      rate = std::stoi(word, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (word.empty() || used != word.size() || rate < kMinFrameRate || rate > kMaxFrameRate) {
      throw SweepError("frame rates: '" + word +
                       "' is not a whole number of frames a second from " +
                       std::to_string(kMinFrameRate) + " to " + std::to_string(kMaxFrameRate));
    }
    if (std::find(rates.begin(), rates.end(), rate) != rates.end()) {
      throw SweepError("frame rates: " + word + " is in the list twice");
    }
    rates.push_back(rate);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return rates;
}

std::string SweepTracePath(const std::string& tracePath, int frameRate) {
  if (tracePath.empty()) return tracePath;
  std::filesystem::path file(tracePath);
  std::filesystem::path named =
      file.parent_path() / (file.stem().string() + "." + std::to_string(frameRate));
  return named.string() + file.extension().string();
}

SweepResult Sweep(const SweepOptions& options) {
  SweepResult result;
  result.title = options.scenario.title.empty() ? options.scenario.file : options.scenario.title;
  result.file = options.scenario.file;
  FlightOptions flight = options.flight;
  for (int rate : options.frameRates) {
    Scenario s = options.scenario;
    s.frameRate = rate;
    flight.tracePath = SweepTracePath(options.tracePath, rate);
    result.flights.push_back(FlyScenario(s, flight));
  }
  return result;
}

std::vector<std::vector<std::string>> SweepTable(const SweepResult& result) {
  std::vector<std::vector<std::string>> rows = {
      {"frames a second", "lag time constant", "largest heading jump", "largest lag once caught up",
       "released", "findings"}};
  for (const FlightRecord& r : result.flights) {
    const FlightFindings& a = r.analysis;
    std::string tau = a.lagTimeConstant
                          ? common::Printf("%.3f s", *a.lagTimeConstant) + " (" +
                                common::Printf("%.1f", *a.lagTimeConstant / r.frameSeconds) +
                                " frames)"
                          : "-";
    std::string jump = a.largestJump >= 0.05
                           ? common::Printf("%.1f°", a.largestJump) + " " + a.largestJumpGlider +
                                 common::Printf(" at %.2f s", a.largestJumpTime)
                           : "-";
    double maxLag = 0;
    for (const TowGeometry& t : a.tows) maxLag = std::max(maxLag, t.maxLag);
    double runningLag = SettledLag(a.lag);
    std::string released;
    for (const GliderTrack& g : r.gliders) {
      if (!g.released) continue;
      char buffer[128];
      std::snprintf(buffer, sizeof buffer, "%s%s %.1f m up at (%.0f, %.0f), %.2f s",
                    released.empty() ? "" : "; ", g.name.c_str(),
                    g.released->position.altitude - g.released->ground, g.released->position.x,
                    g.released->position.y, g.released->time);
      released += buffer;
    }
    std::string findings = std::to_string(a.findings.size() + std::size_t(a.unlisted));
    rows.push_back({std::to_string(r.scenario.frameRate), tau, jump,
                    common::Printf("%.2f°", runningLag) + " (" + common::Printf("%.1f°", maxLag) +
                        " with the hook)",
                    released.empty() ? "none" : released,
                    findings + (r.ok() ? "" : " (flight not ok)")});
  }
  return rows;
}

std::string FormatSweepTable(const SweepResult& result) {
  std::vector<std::vector<std::string>> rows = SweepTable(result);
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    out += "|";
    for (const std::string& cell : rows[i]) out += " " + cell + " |";
    out += "\n";
    if (i == 0) out += "|---:|---:|---:|---:|---|---:|\n";
  }
  return out;
}

std::string RenderSweepLagPlot(const SweepResult& result, const std::string& idPrefix) {
  // A colour a rate, a dash a glider: "GLD1 at 20 frames a second".
  static const char* const kDashes[] = {"", "7 4", "2 3", "9 3 2 3"};
  std::vector<LagLine> lines;
  double end = 0;
  for (std::size_t i = 0; i < result.flights.size(); ++i) {
    const FlightRecord& r = result.flights[i];
    std::vector<LagLine> gliders = GliderLagLines(r);
    for (std::size_t g = 0; g < gliders.size(); ++g) {
      LagLine& line = gliders[g];
      line.label += " at " + std::to_string(r.scenario.frameRate) + " frames a second";
      line.colour = LineColour(i);
      line.dash = kDashes[g % std::size(kDashes)];
      lines.push_back(std::move(line));
    }
    end = std::max(end, r.endTime);
  }
  return RenderLagPlot("Heading lag behind the tow plane, by frame rate", lines, end, idPrefix);
}

int RunSweep(const SweepOptions& options) {
  SweepResult result = Sweep(options);
  std::string out =
      "Sweep: " + result.title + "\n  scenario  " + result.file + "\n\n" + FormatSweepTable(result);
  bool ok = true;
  int met = 0;
  std::vector<FlightOutcome> outcomes;
  for (const FlightRecord& r : result.flights) {
    met += r.ok() ? 1 : 0;
    outcomes.push_back(
        {result.file + " at " + std::to_string(r.scenario.frameRate) + " frames a second",
         r.ok() ? kExitMet : kExitNotMet, r, ""});
  }
  for (const FlightRecord& r : result.flights) {
    if (!r.ok()) {
      ok = false;
      out += "\nAt " + std::to_string(r.scenario.frameRate) + " frames a second:\n";
      for (const standin::Violation& v : r.violations) out += "  violation: " + v.Sentence() + "\n";
      for (const std::string& f : r.failures) out += "  " + f + "\n";
    }
  }
  if (!options.plotPath.empty()) {
    WriteOutputFile(options.plotPath, kPictureStart + RenderSweepLagPlot(result));
    out += "Picture: " + options.plotPath + "\n";
  }
  if (!options.reportPath.empty()) {
    WriteOutputFile(options.reportPath, RenderSweepHtmlReport(result));
    out += "Report: " + options.reportPath + "\n";
  }
  if (!options.tracePath.empty()) {
    out += "Traces: " + SweepTracePath(options.tracePath, options.frameRates.front()) +
           (options.frameRates.size() > 1 ? " and one more a rate" : "") + "\n";
  }
  std::string verdict = result.file + ": " + std::to_string(met) + " of " +
                        std::to_string(result.flights.size()) +
                        (result.flights.size() == 1 ? " frame rate" : " frame rates") + " met\n";
  out += verdict;
  int status = ok ? kExitMet : kExitNotMet;
  // With the summary on standard output, the rest goes to standard error.
  std::FILE* human = options.jsonPath == kStandardOutputPath ? stderr : stdout;
  std::fputs((options.quiet ? verdict : out).c_str(), human);
  std::fflush(human);
  if (!options.jsonPath.empty()) WriteOutputFile(options.jsonPath, SummaryJson(outcomes, status));
  return status;
}

}  // namespace runner
