#include "runner/report.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "runner/tow_plane.h"

namespace runner {

namespace {

// The format checks of the C library the program links: GNU's (MinGW's
// printf archetype would be Microsoft's); clang knows it as printf.
#if defined(__clang__)
#define RUNNER_FORMAT_CHECK(text, first) __attribute__((format(printf, text, first)))
#else
#define RUNNER_FORMAT_CHECK(text, first) __attribute__((format(gnu_printf, text, first)))
#endif

std::string Line(const char* format, ...) RUNNER_FORMAT_CHECK(1, 2);
std::string Line(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return std::string(buffer) + "\n";
}

}  // namespace

std::string FormatReport(const FlightRecord& r) {
  std::string out = FormatReportHead(r.scenario, r.plugin, r.frames, r.endTime);
  for (const LogEntry& e : r.log) out += FormatLogLine(e);
  return out + FormatReportTail(r);
}

std::string FormatReportHead(const Scenario& s, const std::string& plugin, long frames,
                             double endTime) {
  std::string out;
  out += Line("Flight: %s", s.title.empty() ? s.file.c_str() : s.title.c_str());
  out += Line("  scenario  %s", s.file.c_str());
  out += Line("  plug-in   %s", plugin.c_str());
  std::string runways;
  for (const ScenarioRunway& runway : s.runways)
    runways += (runways.empty() ? "" : ", ") + runway.name;
  out += Line("  world     field at %.0f m, %s, %d frames a second, %.0f s (%d frames)",
              s.elevation, runways.empty() ? "no runways" : ("runway " + runways).c_str(),
              s.frameRate, endTime, int(frames));
  out += "\n";
  return out;
}

std::string FormatLogLine(const LogEntry& e) { return Line("%8.2f s  %s", e.time, e.text.c_str()); }

std::string FormatReportTail(const FlightRecord& r) {
  const Scenario& s = r.scenario;
  std::string out = "\nGliders at the end\n";
  bool any = false;
  for (const GliderTrack& g : r.gliders) {
    if (!g.alive) continue;
    any = true;
    out += Line("  %-5s %-9s %6.1f m above the ground at (%.0f, %.0f), heading %03d, %.0f km/h",
                g.name.c_str(), GliderStateName(g.state), g.height, g.position.x, g.position.y,
                CompassDegrees(g.orientation.heading), g.speed);
  }
  if (!any) out += "  none\n";
  int takenBack = 0;
  for (const GliderTrack& g : r.gliders) takenBack += g.alive ? 0 : 1;
  if (takenBack > 0)
    out += Line("  (%d more handed back to the host during the flight)", takenBack);

  out += Line("\nHost calls: %d", int(r.hostCalls));
  if (r.violations.empty()) {
    out += "Contract violations: none\n";
  } else {
    out += Line("Contract violations: %ld", long(r.violations.size()) + r.violationsNotKept);
    for (const std::string& v : r.violations) out += Line("  %s", v.c_str());
    if (r.violationsNotKept > 0) out += Line("  (and %ld more)", r.violationsNotKept);
  }
  std::size_t expected =
      (s.expect.messages ? 1 : 0) + s.expect.gliders.size() + (s.expect.gliderCount ? 1 : 0);
  if (expected == 0) {
    out += "Expectations: none given\n";
  } else if (r.failures.empty()) {
    out += Line("Expectations: all %d met", int(expected));
  } else {
    out += Line("Expectations: %d of %d not met", int(r.failures.size()), int(expected));
    for (const std::string& f : r.failures) out += Line("  %s", f.c_str());
  }
  return out;
}

}  // namespace runner
