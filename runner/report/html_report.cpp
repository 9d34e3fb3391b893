#include "runner/report/html_report.h"

#include <cstdio>

#include "common/printf.h"
#include "runner/flight/tow_plane.h"
#include "runner/report/flight_analysis.h"
#include "runner/report/markup.h"
#include "runner/report/plot.h"
#include "runner/scenario/scenario_airports.h"
#include "runner/trace/output_file.h"

namespace runner {

namespace {

constexpr const char* kStyle = R"(
body { font-family: "DejaVu Sans", Verdana, sans-serif; color: #202124; margin: 24px auto;
       max-width: 1160px; padding: 0 16px; line-height: 1.4; }
h1 { font-size: 24px; margin: 0 0 4px; }
h2 { font-size: 18px; color: #37474f; border-bottom: 1px solid #cfd8dc; padding-bottom: 4px;
     margin-top: 32px; }
.sub { color: #5f6368; font-size: 13px; margin: 0 0 12px; }
table { border-collapse: collapse; font-size: 13px; }
th, td { text-align: left; padding: 3px 10px 3px 0; vertical-align: top; }
th { color: #5f6368; font-weight: normal; border-bottom: 1px solid #cfd8dc; }
td.time, td.num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
.ok { color: #188038; } .bad { color: #d93025; font-weight: bold; }
ol.findings li { margin: 3px 0; }
ol.findings a, td.time a { color: #1a73e8; text-decoration: none; }
tr.finding td { color: #c5221f; }
tr:target td { background: #fff3c4; }
figure { margin: 12px 0; } figure svg { max-width: 100%; height: auto; border: 1px solid #eceff1; }
details { margin: 12px 0; } summary { cursor: pointer; font-weight: bold; font-size: 16px; }
.log { border: 1px solid #eceff1; padding: 4px 8px; }
@media print {
  body { margin: 0; max-width: none; font-size: 11px; }
  h2 { margin-top: 16px; break-after: avoid; }
  figure { break-inside: avoid; } figure svg { border: none; }
  ol.findings a, td.time a { color: inherit; }
  tr:target td { background: none; }
  .log { border: none; padding: 0; } .log table { font-size: 10px; }
  .log tr { break-inside: avoid; }
}
)";

std::string Page(const std::string& title, const std::string& body) {
  // kReportStart: the page says that the runner wrote it, so that the runner
  // may write over it again and over nothing else.
  return std::string(kReportStart) +
         "<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + EscapeMarkup(title) +
         "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n" + body + "</body>\n</html>\n";
}

// The row of the log that holds a finding's line.
std::size_t LogRowOf(const FlightRecord& r, const Finding& f) {
  std::string text = "finding: " + f.text;
  for (std::size_t i = 0; i < r.log.size(); ++i) {
    if (r.log[i].time == f.time && r.log[i].text == text) return i;
  }
  for (std::size_t i = 0; i < r.log.size(); ++i) {
    if (r.log[i].time >= f.time) return i;
  }
  return r.log.empty() ? 0 : r.log.size() - 1;
}

// A section's title, at the level of the page's sections (h2) or of a
// flight's among others (h3).
std::string SectionTitle(bool top, const std::string& text) {
  const std::string h2 = top ? "h2" : "h3";
  return "<" + h2 + ">" + text + "</" + h2 + ">\n";
}

// The summary: the world, the gliders at the end, the verdict.
std::string SummarySection(const FlightRecord& r, const std::string& p, bool top) {
  const Scenario& s = r.scenario;
  const FlightFindings& a = r.analysis;
  std::string out;
  out += "<section id=\"" + p + "summary\">\n";
  if (top) {
    out += "<h1>" + EscapeMarkup(s.title.empty() ? s.file : s.title) + "</h1>\n";
  }
  std::string runways;
  for (const ScenarioRunway& runway : s.runways)
    runways += (runways.empty() ? "" : ", ") + runway.name;
  out +=
      "<p class=\"sub\">" + EscapeMarkup(s.file) + " · plug-in " + EscapeMarkup(r.plugin) + "<br>" +
      (s.airports.empty() ? "field at " + common::Printf("%.0f m", s.elevation) + ", " +
                                (runways.empty() ? "no runways" : "runway " + EscapeMarkup(runways))
                          : EscapeMarkup(AirportWorldText(s))) +
      ", " + std::to_string(s.frameRate) + " frames a second, " +
      common::Printf("%.0f s", r.endTime) + " (" + std::to_string(r.frames) + " frames), " +
      std::to_string(r.hostCalls) + " host calls</p>\n";
  out +=
      "<table>\n<tr><th>glider</th><th>at the end</th><th>height</th><th>where</th>"
      "<th>heading</th><th>moving at</th></tr>\n";
  int takenBack = 0;
  for (const GliderTrack& g : r.gliders) {
    if (!g.alive) {
      ++takenBack;
      continue;
    }
    out += "<tr><td>" + EscapeMarkup(g.name) + "</td><td>" + GliderStateName(g.state) +
           "</td><td class=\"num\">" + common::Printf("%.1f m", g.height) + "</td><td>(" +
           common::Printf("%.0f", g.position.x) + ", " + common::Printf("%.0f", g.position.y) +
           ")</td><td class=\"num\">" +
           common::Printf("%03d", CompassDegrees(g.orientation.heading)) +
           "</td><td class=\"num\">" + common::Printf("%.0f km/h", g.movingSpeed) + "</td></tr>\n";
  }
  out +=
      "</table>\n<p class=\"sub\">Moving at: how fast the host saw the glider move over the "
      "flight's last frame, from its positions (not the speed the plug-in set).";
  if (takenBack > 0) {
    out += " " + std::to_string(takenBack) + " more handed back to the host during the flight.";
  }
  out += "</p>\n";
  std::size_t expected =
      (s.expect.messages ? 1 : 0) + s.expect.gliders.size() + (s.expect.gliderCount ? 1 : 0);
  if (!r.stopped.empty()) {
    out += "<p><span class=\"bad\">Flight stopped: " + EscapeMarkup(r.stopped) +
           "</span> What was flown up to there is below; the expectations were not checked.</p>\n";
  }
  out += "<p>";
  out += r.violations.empty() ? "<span class=\"ok\">No contract violations.</span> "
                              : "<span class=\"bad\">" + std::to_string(r.violations.size()) +
                                    " contract violations.</span> ";
  if (!r.stopped.empty()) {
    out += "Expectations not checked.";
  } else if (expected == 0) {
    out += "No expectations given.";
  } else if (r.failures.empty()) {
    out += "<span class=\"ok\">Expectations: all " + std::to_string(expected) + " met.</span>";
  } else {
    out += "<span class=\"bad\">Expectations: " + std::to_string(r.failures.size()) + " of " +
           std::to_string(expected) + " not met.</span>";
  }
  std::size_t count = a.findings.size() + std::size_t(a.unlisted);
  out += " " + std::to_string(count) + (count == 1 ? " finding." : " findings.") + "</p>\n";
  out += "</section>\n";
  return out;
}

// The findings, the heading lag and the tows' geometry.
std::string FindingsSection(const FlightRecord& r, const std::string& p, bool top) {
  const FlightFindings& a = r.analysis;
  std::string out;
  out += "<section id=\"" + p + "findings\">\n" + SectionTitle(top, "Findings");
  if (a.findings.empty()) {
    out += "<p>None.</p>\n";
  } else {
    out += "<ol class=\"findings\">\n";
    for (const Finding& f : a.findings) {
      out += "<li><a href=\"#" + p + "log-" + std::to_string(LogRowOf(r, f)) + "\">" +
             common::Printf("%.2f s", f.time) + "</a> " + EscapeMarkup(FindingKindName(f.kind)) +
             ": " + EscapeMarkup(f.text) + "</li>\n";
    }
    out += "</ol>\n";
    if (a.unlisted > 0) {
      out += "<p class=\"sub\">" + std::to_string(a.unlisted) +
             " more of the same kinds, not listed.</p>\n";
    }
  }
  if (!r.vantorelRules)
    out += "<p class=\"sub\">" + EscapeMarkup(kContractFindingsNote) + ".</p>\n";
  out += "<p>";
  if (a.largestJump >= 0.05) {
    out += "Largest heading change between two frames: " + common::Printf("%.1f°", a.largestJump) +
           ", " + EscapeMarkup(a.largestJumpGlider) +
           common::Printf(" at %.2f s. ", a.largestJumpTime);
  }
  if (a.lagTimeConstant) {
    out += "Heading lag time constant: " + common::Printf("%.3f s", *a.lagTimeConstant) + " (" +
           common::Printf("%.1f frames", *a.lagTimeConstant / r.frameSeconds) + "), fitted over " +
           std::to_string(a.lagFitFrames) +
           " frames of its decay after the tow plane stops turning.";
  }
  out += "</p>\n";
  if (!a.tows.empty()) {
    out +=
        "<table>\n<tr><th>tow</th><th>from</th><th>to</th><th>glider to tow point, median / "
        "max</th><th>glider to tow plane</th><th>heading lag</th></tr>\n";
    for (const TowGeometry& t : a.tows) {
      out += "<tr><td>" + EscapeMarkup(t.glider) + "</td><td class=\"num\">" +
             common::Printf("%.2f s", t.start) + "</td><td class=\"num\">" +
             common::Printf("%.2f s", t.end) + "</td><td class=\"num\">" +
             common::Printf("%.2f", t.medianOffset) + " / " +
             common::Printf("%.2f m", t.maxOffset) + "</td><td class=\"num\">" +
             common::Printf("%.1f", t.medianRope) + " / " + common::Printf("%.1f m", t.maxRope) +
             "</td><td class=\"num\">" + common::Printf("%.2f", t.medianLag) + " / " +
             common::Printf("%.2f°", t.maxLag) + "</td></tr>\n";
    }
    out +=
        "</table>\n<p class=\"sub\">Medians over histograms: distances to 0.05 m, lags to "
        "0.01°.</p>\n";
  }
  out += "</section>\n";
  return out;
}

// The flight's picture, and the lag's when there is one.
std::string PicturesSection(const FlightRecord& r, const std::string& p, bool top) {
  std::string out;
  out += "<section id=\"" + p + "pictures\">\n" + SectionTitle(top, "Pictures");
  out += "<figure id=\"" + p + "picture-flight\">\n" + RenderPlot(r, p) + "</figure>\n";
  if (!r.analysis.lag.empty()) {
    out += "<figure id=\"" + p + "picture-lag\">\n" + RenderFlightLagPlot(r, p + "lag-") +
           "</figure>\n";
  }
  out += "</section>\n";
  return out;
}

// The contract violations and the expectations not met.
std::string ViolationsSection(const FlightRecord& r, const std::string& p, bool top) {
  std::string out;
  out += "<section id=\"" + p + "violations\">\n" + SectionTitle(top, "Contract violations");
  if (r.violations.empty()) {
    out += "<p class=\"ok\">None.</p>\n";
  } else {
    out += "<ul>\n";
    for (const standin::Violation& v : r.violations)
      out += "<li class=\"bad\">" + EscapeMarkup(v.Sentence()) + "</li>\n";
    out += "</ul>\n";
  }
  if (!r.failures.empty()) {
    out += "<p>Expectations not met:</p>\n<ul>\n";
    for (const std::string& f : r.failures)
      out += "<li class=\"bad\">" + EscapeMarkup(f) + "</li>\n";
    out += "</ul>\n";
  }
  out += "</section>\n";
  return out;
}

// The flight log, each row its own anchor.
std::string LogSection(const FlightRecord& r, const std::string& p, bool top) {
  std::string out;
  out += "<section id=\"" + p + "log\">\n" + SectionTitle(top, "Flight log") +
         "<div class=\"log\"><table>\n";
  for (std::size_t i = 0; i < r.log.size(); ++i) {
    const LogEntry& e = r.log[i];
    bool finding = e.text.rfind("finding: ", 0) == 0;
    std::string id = p + "log-" + std::to_string(i);
    out += "<tr id=\"" + id + "\"" + (finding ? " class=\"finding\"" : "") +
           "><td class=\"time\"><a href=\"#" + id + "\">" + common::Printf("%.2f s", e.time) +
           "</a></td><td>" + EscapeMarkup(e.text) + "</td></tr>\n";
  }
  out += "</table></div>\n</section>\n";
  return out;
}

// One flight; every id starts with `p`. `top`: the flight is the page's
// own, its sections' titles h2 (else h3).
std::string FlightSections(const FlightRecord& r, const std::string& p, bool top) {
  std::string out = SummarySection(r, p, top);
  out += FindingsSection(r, p, top);
  out += PicturesSection(r, p, top);
  out += ViolationsSection(r, p, top);
  out += LogSection(r, p, top);
  return out;
}

}  // namespace

std::string RenderHtmlReport(const FlightRecord& r) {
  return Page(r.scenario.title.empty() ? r.scenario.file : r.scenario.title,
              FlightSections(r, "", true));
}

std::string RenderSweepHtmlReport(const SweepResult& result) {
  std::string body =
      "<section id=\"summary\">\n<h1>Frame-rate sweep: " + EscapeMarkup(result.title) +
      "</h1>\n<p class=\"sub\">" + EscapeMarkup(result.file) + " flown at";
  for (std::size_t i = 0; i < result.flights.size(); ++i) {
    body += (i == 0 ? " " : ", ") + std::to_string(result.flights[i].scenario.frameRate);
  }
  body += " frames a second; its times stay in seconds.</p>\n</section>\n";
  body += "<section id=\"sweep\">\n<h2>What the frame rate changes</h2>\n<table>\n";
  std::vector<std::vector<std::string>> rows = SweepTable(result);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    body += "<tr>";
    for (const std::string& cell : rows[i]) {
      body += (i == 0 ? "<th>" : "<td>") + EscapeMarkup(cell) + (i == 0 ? "</th>" : "</td>");
    }
    body += "</tr>\n";
  }
  body +=
      "</table>\n<p class=\"sub\">The plug-in eases a towed glider's heading by a share of "
      "the difference each frame, so the lag's time constant is a number of frames: it "
      "shortens as the rate rises.</p>\n</section>\n";
  body += "<section id=\"pictures\">\n<h2>Pictures</h2>\n<figure id=\"picture-lag\">\n" +
          RenderSweepLagPlot(result, "sweep-") + "</figure>\n</section>\n";
  body += "<section id=\"flights\">\n<h2>The flights</h2>\n";
  for (const FlightRecord& r : result.flights) {
    std::string p = "r" + std::to_string(r.scenario.frameRate) + "-";
    body += "<details id=\"" + p + "flight\"><summary>" + std::to_string(r.scenario.frameRate) +
            " frames a second" + (r.ok() ? "" : " (not ok)") + "</summary>\n" +
            FlightSections(r, p, false) + "</details>\n";
  }
  body += "</section>\n";
  return Page("Frame-rate sweep: " + result.title, body);
}

}  // namespace runner
