#include "runner/report/report.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "common/printf.h"
#include "common/shown_text.h"
#include "host/core/stand_in_host.h"
#include "runner/flight/tow_plane.h"
#include "runner/report/flight_analysis.h"
#include "runner/scenario/scenario_airports.h"

namespace runner {

std::string FormatReport(const FlightRecord& r) {
  std::string out = FormatReportHead(r.scenario, r.plugin, r.frames, r.endTime);
  for (const LogEntry& e : r.log) out += FormatLogLine(e);
  return out + FormatReportTail(r);
}

std::string FormatReportHead(const Scenario& s, const std::string& plugin, long frames,
                             double endTime) {
  std::string out;
  out += common::Printf("Flight: %s\n", s.title.empty() ? s.file.c_str() : s.title.c_str());
  out += common::Printf("  scenario  %s\n", s.file.c_str());
  out += common::Printf("  plug-in   %s\n", plugin.c_str());
  std::string runways;
  for (const ScenarioRunway& runway : s.runways)
    runways += (runways.empty() ? "" : ", ") + runway.name;
  std::string world = AirportWorldText(s);
  if (world.empty()) {
    world = common::Printf("field at %.0f m, %s", s.elevation,
                           runways.empty() ? "no runways" : ("runway " + runways).c_str());
  }
  out += common::Printf("  world     %s, %d frames a second, %.0f s (%d frames)\n", world.c_str(),
                        s.frameRate, endTime, int(frames));
  out += "\n";
  return out;
}

std::string FormatLogLine(const LogEntry& e) {
  return common::Printf("%8.2f s  %s\n", e.time, e.text.c_str());
}

std::string FormatReportTail(const FlightRecord& r) {
  const Scenario& s = r.scenario;
  std::string out = "\nGliders at the end\n";
  bool any = false;
  for (const GliderTrack& g : r.gliders) {
    if (!g.alive) continue;
    any = true;
    out += common::Printf(
        "  %-5s %-9s %6.1f m above the ground at (%.0f, %.0f), heading %03d, moving at %.0f km/h\n",
        g.name.c_str(), GliderStateName(g.state), g.height, g.position.x, g.position.y,
        CompassDegrees(g.orientation.heading), g.movingSpeed);
  }
  if (!any) out += "  none\n";
  int takenBack = 0;
  for (const GliderTrack& g : r.gliders) takenBack += g.alive ? 0 : 1;
  if (takenBack > 0)
    out += common::Printf("  (%d more handed back to the host during the flight)\n", takenBack);
  out += FormatFindings(r);

  out += common::Printf("\nHost calls: %d\n", int(r.hostCalls));
  if (r.violations.empty()) {
    out += "Contract violations: none\n";
  } else {
    out += common::Printf("Contract violations: %ld\n",
                          long(r.violations.size()) + r.violationsNotKept);
    for (const standin::Violation& v : r.violations) out += "  " + v.Sentence() + "\n";
    if (r.violationsNotKept > 0) out += common::Printf("  (and %ld more)\n", r.violationsNotKept);
  }
  if (!r.unanswered.empty()) out += "Unanswered: " + r.unanswered + "\n";
  int expected = ExpectationCount(s);
  if (expected == 0) {
    out += "Expectations: none given\n";
  } else if (!r.stopped.empty()) {
    out += common::Printf(
        "Expectations: %d given, not checked: the flight stopped before its end\n", expected);
  } else if (r.failures.empty()) {
    out += common::Printf("Expectations: all %d met\n", int(expected));
  } else {
    out +=
        common::Printf("Expectations: %d of %d not met\n", int(r.failures.size()), int(expected));
    for (const std::string& f : r.failures) out += common::Printf("  %s\n", f.c_str());
  }
  return out;
}

int ExpectationCount(const Scenario& s) {
  return (s.expect.messages ? 1 : 0) + int(s.expect.gliders.size()) +
         (s.expect.gliderCount ? 1 : 0);
}

std::string ResultLine(const FlightRecord& r) {
  int expected = ExpectationCount(r.scenario);
  int failed = int(r.failures.size());
  std::string expectations;
  if (expected == 0) {
    expectations = "no expectations given";
  } else if (!r.stopped.empty()) {
    expectations = "expectations not checked";
  } else if (failed == 0) {
    expectations = expected == 1 ? "the expectation met"
                                 : "all " + std::to_string(expected) + " expectations met";
  } else {
    expectations =
        std::to_string(failed) + " of " + std::to_string(expected) + " expectations not met";
  }
  int violations = int(r.violations.size());
  std::string contract = violations == 0   ? "no contract violation"
                         : violations == 1 ? "1 contract violation"
                                           : std::to_string(violations) + " contract violations";
  std::string result = !r.stopped.empty() ? r.stopped : r.ok() ? "met" : "not met";
  return r.scenario.file + ": " + result + " (" + expectations + ", " + contract + ")\n";
}

namespace {

// A text field of the information record, as far as it goes within its
// bytes, shown as every outside text is.
std::string Printable(const std::uint8_t* bytes, std::size_t size) {
  return common::ShownText(std::string_view(reinterpret_cast<const char*>(bytes), size));
}

bool StillTheHostsBytes(const std::uint8_t* record, std::size_t offset, std::size_t size) {
  for (std::size_t i = offset; i < offset + size; ++i) {
    if (record[i] != standin::StandInHost::HostInfoByte(i)) return false;
  }
  return true;
}

}  // namespace

std::string InfoText(const std::uint8_t* record, std::size_t offset) {
  constexpr std::size_t kSize = vantorel::kPluginInfoTextSize;
  constexpr std::size_t kShown = 32;
  if (StillTheHostsBytes(record, offset, kSize)) return "(unfilled)";
  const std::uint8_t* field = record + offset;
  const void* end = std::memchr(field, 0, kSize);
  if (end == nullptr) {
    return "(not terminated within its " + std::to_string(kSize) + " bytes: first " +
           std::to_string(kShown) + " bytes \"" + Printable(field, kShown) + "\")";
  }
  return Printable(field, std::size_t(static_cast<const std::uint8_t*>(end) - field));
}

std::string FormatInfo(const std::string& plugin, const std::uint8_t* record, int sdk) {
  std::string out;
  out += common::Printf("plug-in    %s\n", plugin.c_str());
  out += common::Printf("name       %s\n",
                        InfoText(record, offsetof(vantorel::PluginInfo, name)).c_str());
  out += common::Printf("version    %s\n",
                        InfoText(record, offsetof(vantorel::PluginInfo, version)).c_str());
  out += common::Printf("copyright  %s\n",
                        InfoText(record, offsetof(vantorel::PluginInfo, copyright)).c_str());
  out += common::Printf("author     %s\n",
                        InfoText(record, offsetof(vantorel::PluginInfo, author)).c_str());
  out += common::Printf("e-mail     %s\n",
                        InfoText(record, offsetof(vantorel::PluginInfo, email)).c_str());
  constexpr std::size_t kNumber = offsetof(vantorel::PluginInfo, number);
  if (StillTheHostsBytes(record, kNumber, sizeof(std::int32_t))) {
    out += "number     (unfilled)\n";
  } else {
    std::int32_t number = 0;
    std::memcpy(&number, record + kNumber, sizeof number);
    out += common::Printf("number     %d\n", int(number));
  }
  out += common::Printf("SDK        %d\n", sdk);
  return out;
}

}  // namespace runner
