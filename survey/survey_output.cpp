#include "survey/survey_output.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "common/printf.h"
#include "common/shown_text.h"
#include "runner/report/markup.h"
#include "runner/report/plot.h"
#include "runner/report/svg_kit.h"

namespace survey {

using runner::EscapeMarkup;

nlohmann::json ToJson(const EndResult& r) {
  nlohmann::json gliders = nlohmann::json::array();
  for (const GliderPlace& g : r.gliders) {
    gliders.push_back({{"name", common::ShownText(g.name)},
                       {"runway", common::ShownText(g.runway)},
                       {"airport", common::ShownText(g.airport)},
                       {"end", common::ShownText(g.end)},
                       {"distance", std::round(g.distance * 10) / 10},
                       {"heading", std::round(g.heading * 10) / 10},
                       {"on_surface", g.onSurface},
                       {"at_aircraft_runway", g.atAircraftRunway},
                       {"facing_against", g.facingAgainst}});
  }
  return {{"index", r.airport},
          {"airport", common::ShownText(r.identifier)},
          {"name", common::ShownText(r.name)},
          {"latitude", r.latitude},
          {"longitude", r.longitude},
          {"runway", common::ShownText(r.runway)},
          {"end", common::ShownText(r.end)},
          {"heading", std::round(r.heading * 10) / 10},
          {"status", EndStatusName(r.status)},
          {"why", common::ShownText(r.why)},
          {"findings", r.findings},
          {"violations", r.violations},
          {"gliders", gliders}};
}

EndResult FromJson(const nlohmann::json& j) {
  EndResult r;
  r.airport = j.at("index").get<std::size_t>();
  r.identifier = j.at("airport").get<std::string>();
  r.name = j.at("name").get<std::string>();
  r.latitude = j.at("latitude").get<double>();
  r.longitude = j.at("longitude").get<double>();
  r.runway = j.at("runway").get<std::string>();
  r.end = j.at("end").get<std::string>();
  r.heading = j.at("heading").get<double>();
  std::string status = j.at("status").get<std::string>();
  for (EndStatus s :
       {EndStatus::kFlown, EndStatus::kCrashed, EndStatus::kHung, EndStatus::kFailed}) {
    if (status == EndStatusName(s)) r.status = s;
  }
  r.why = j.at("why").get<std::string>();
  r.findings = j.at("findings").get<std::size_t>();
  r.violations = j.at("violations").get<std::size_t>();
  for (const nlohmann::json& g : j.at("gliders")) {
    GliderPlace place;
    place.name = g.at("name").get<std::string>();
    place.runway = g.at("runway").get<std::string>();
    place.airport = g.at("airport").get<std::string>();
    place.end = g.at("end").get<std::string>();
    place.distance = g.at("distance").get<double>();
    place.heading = g.at("heading").get<double>();
    place.onSurface = g.at("on_surface").get<bool>();
    place.atAircraftRunway = g.at("at_aircraft_runway").get<bool>();
    place.facingAgainst = g.at("facing_against").get<bool>();
    r.atOtherRunway += !place.atAircraftRunway;
    r.offSurface += !place.onSurface;
    r.facingAgainst += place.facingAgainst;
    r.farAway += place.distance > kFarAway;
    r.gliders.push_back(std::move(place));
  }
  return r;
}

EndVerdict VerdictOf(const EndResult& r) {
  if (r.status != EndStatus::kFlown) return EndVerdict::kStopped;
  if (r.gliders.empty() || r.atOtherRunway > 0 || r.farAway > 0) return EndVerdict::kElsewhere;
  if (r.offSurface > 0 || r.facingAgainst > 0) return EndVerdict::kOffOrAgainst;
  return EndVerdict::kWell;
}

namespace {

const char* VerdictColour(EndVerdict v) {
  switch (v) {
    case EndVerdict::kWell:
      return "#2e7d32";
    case EndVerdict::kOffOrAgainst:
      return "#f9a825";
    case EndVerdict::kElsewhere:
      return "#c62828";
    case EndVerdict::kStopped:
      return "#212121";
  }
  return "#999999";
}

const char* VerdictText(EndVerdict v) {
  switch (v) {
    case EndVerdict::kWell:
      return "every glider on the aircraft's runway, facing its way, within 1 km";
    case EndVerdict::kOffOrAgainst:
      return "on the aircraft's runway and within 1 km, but off its surface or facing against "
             "the aircraft";
    case EndVerdict::kElsewhere:
      return "a glider at another runway or more than 1 km away (or none lined up)";
    case EndVerdict::kStopped:
      return "the plug-in crashed or hung, or the end could not be flown";
  }
  return "";
}

// Where the gliders stood: "27 of 09/27, 0 m" or "18 of 18/36 (XVTB), 2.1 km".
std::string WhereText(const EndResult& r) {
  if (r.status != EndStatus::kFlown) return std::string(EndStatusName(r.status)) + ": " + r.why;
  if (r.gliders.empty()) return "no glider lined up";
  const GliderPlace& g = r.gliders.front();
  std::string text = common::ShownText(g.end) + " of " + common::ShownText(g.runway);
  if (g.airport != r.identifier) text += " (" + common::ShownText(g.airport) + ")";
  return text;
}

}  // namespace

std::string FormatTableHead() {
  return common::Printf("%-8s %-7s %-7s  %-28s %9s %7s %8s %8s\n", "airport", "runway", "end",
                        "gliders at", "distance", "surface", "against", "findings");
}

std::string FormatTableLine(const EndResult& r) {
  double farthest = 0;
  int on = 0;
  for (const GliderPlace& g : r.gliders) {
    farthest = std::max(farthest, g.distance);
    on += g.onSurface;
  }
  return common::Printf(
      "%-8s %-7s %-7s  %-28s %8.0fm %3d of %d %8d %8zu\n", common::ShownText(r.identifier).c_str(),
      common::ShownText(r.runway).c_str(), common::ShownText(r.end).c_str(), WhereText(r).c_str(),
      farthest, on, int(r.gliders.size()), r.facingAgainst, r.findings);
}

std::string FormatCounts(const Counts& c, double seconds) {
  std::string out;
  out += common::Printf("\nSurvey: %zu airports, %zu runway ends flown in %.1f s\n", c.airports,
                        c.ends, seconds);
  out += common::Printf("  ends with every glider where it belongs  %zu\n", c.endsAllWell);
  out += common::Printf("  gliders lined up                         %zu\n", c.gliders);
  out += common::Printf("  at another runway than the aircraft's    %zu\n", c.atOtherRunway);
  out += common::Printf("  off the runway's surface                 %zu\n", c.offSurface);
  out += common::Printf("  facing against the aircraft              %zu\n", c.facingAgainst);
  out += common::Printf("  more than 1 km from the aircraft         %zu\n", c.farAway);
  out +=
      common::Printf("  ends where the plug-in crashed / hung    %zu / %zu\n", c.crashed, c.hung);
  if (c.failed > 0)
    out += common::Printf("  ends that could not be flown             %zu\n", c.failed);
  return out;
}

std::string SurveyJson(const SurveyResult& result, const std::string& airportFile) {
  const Counts& c = result.counts;
  nlohmann::json j = {{"airport_file", common::ShownText(airportFile)},
                      {"seconds", std::round(result.seconds * 100) / 100},
                      {"counts",
                       {{"airports", c.airports},
                        {"ends", c.ends},
                        {"ends_all_well", c.endsAllWell},
                        {"gliders", c.gliders},
                        {"at_other_runway", c.atOtherRunway},
                        {"off_surface", c.offSurface},
                        {"facing_against", c.facingAgainst},
                        {"more_than_1_km", c.farAway},
                        {"crashed", c.crashed},
                        {"hung", c.hung},
                        {"failed", c.failed}}},
                      {"ends", nlohmann::json::array()}};
  // The head indented; then each end on a line of its own, made one at a
  // time: a whole database's ends as one tree would take hundreds of MB.
  std::string head = j.dump(2);
  std::string out = head.substr(0, head.rfind("[]")) + "[";
  for (std::size_t i = 0; i < result.ends.size(); ++i) {
    out += (i == 0 ? "\n    " : ",\n    ") + ToJson(result.ends[i]).dump();
  }
  return out + (result.ends.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

namespace {

// The airports on a map in longitude and latitude (equirectangular), framed
// on the area the survey covered; each airport a dot of its worst end's
// colour.
std::string RenderMap(const std::vector<EndResult>& ends) {
  double minLat = 90, maxLat = -90, minLon = 180, maxLon = -180;
  for (const EndResult& r : ends) {
    minLat = std::min(minLat, r.latitude);
    maxLat = std::max(maxLat, r.latitude);
    minLon = std::min(minLon, r.longitude);
    maxLon = std::max(maxLon, r.longitude);
  }
  double padLat = std::max(0.05, (maxLat - minLat) * 0.05);
  double padLon = std::max(0.05, (maxLon - minLon) * 0.05);
  minLat -= padLat, maxLat += padLat, minLon -= padLon, maxLon += padLon;
  double midLat = (minLat + maxLat) / 2;
  double aspect = std::max(0.2, std::cos(midLat * 3.141592653589793 / 180));
  const double width = 900;
  double spanX = (maxLon - minLon) * aspect, spanY = maxLat - minLat;
  double scale = std::min(width / spanX, 520 / spanY);
  double height = spanY * scale;
  double w = spanX * scale;
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"survey-map\" width=\""
      << runner::plot::Num(w + 20) << "\" height=\"" << runner::plot::Num(height + 20)
      << "\" viewBox=\"-10 -10 " << runner::plot::Num(w + 20) << " "
      << runner::plot::Num(height + 20) << "\">\n";
  svg << "<rect x=\"0\" y=\"0\" width=\"" << runner::plot::Num(w) << "\" height=\""
      << runner::plot::Num(height) << "\" fill=\"#e3f2fd\" stroke=\"#90a4ae\"/>\n";
  // Grid lines at whole degrees (or tens, on a wide map).
  double step = std::max(maxLat - minLat, maxLon - minLon) > 30 ? 10 : 1;
  for (double lat = std::ceil(minLat / step) * step; lat <= maxLat; lat += step) {
    double y = (maxLat - lat) * scale;
    svg << "<line x1=\"0\" x2=\"" << runner::plot::Num(w) << "\" y1=\"" << runner::plot::Num(y)
        << "\" y2=\"" << runner::plot::Num(y) << "\" stroke=\"#bbdefb\"/>\n";
  }
  for (double lon = std::ceil(minLon / step) * step; lon <= maxLon; lon += step) {
    double x = (lon - minLon) * aspect * scale;
    svg << "<line y1=\"0\" y2=\"" << runner::plot::Num(height) << "\" x1=\"" << runner::plot::Num(x)
        << "\" x2=\"" << runner::plot::Num(x) << "\" stroke=\"#bbdefb\"/>\n";
  }
  // Each airport once, in its worst end's colour; the worst drawn last, on top.
  struct Dot {
    double x, y;
    EndVerdict verdict;
    std::string title;
  };
  std::vector<Dot> dots;
  for (std::size_t i = 0; i < ends.size();) {
    std::size_t j = i;
    EndVerdict worst = EndVerdict::kWell;
    while (j < ends.size() && ends[j].airport == ends[i].airport) {
      worst = std::max(worst, VerdictOf(ends[j]));
      ++j;
    }
    dots.push_back({(ends[i].longitude - minLon) * aspect * scale,
                    (maxLat - ends[i].latitude) * scale, worst,
                    common::ShownText(ends[i].identifier) + " " + common::ShownText(ends[i].name)});
    i = j;
  }
  std::stable_sort(dots.begin(), dots.end(),
                   [](const Dot& a, const Dot& b) { return a.verdict < b.verdict; });
  double radius = dots.size() > 2000 ? 1.2 : dots.size() > 200 ? 2.5 : 5;
  for (const Dot& d : dots) {
    svg << "<circle cx=\"" << runner::plot::Num(d.x) << "\" cy=\"" << runner::plot::Num(d.y)
        << "\" r=\"" << runner::plot::Num(radius) << "\" fill=\"" << VerdictColour(d.verdict)
        << "\"><title>" << EscapeMarkup(d.title) << "</title></circle>\n";
  }
  svg << "</svg>\n";
  return svg.str();
}

constexpr const char* kStyle = R"(
body { font-family: sans-serif; margin: 24px; color: #212121; max-width: 1100px; }
h1 { font-size: 22px; } h2 { font-size: 18px; margin-top: 28px; }
table { border-collapse: collapse; font-size: 13px; }
td, th { padding: 2px 8px; border-bottom: 1px solid #e0e0e0; text-align: left; }
td.n { text-align: right; }
.key span { display: inline-block; width: 12px; height: 12px; border-radius: 6px; margin-right: 6px; }
.sub { color: #5f6368; }
)";

}  // namespace

std::string SurveyHtmlReport(const SurveyResult& result, const std::string& airportFile,
                             const std::string& scenarioName) {
  const Counts& c = result.counts;
  std::string body;
  body += "<h1>Line-up survey</h1>\n";
  body += "<p class=\"sub\">" + EscapeMarkup(common::ShownText(airportFile)) + " · scenario " +
          EscapeMarkup(common::ShownText(scenarioName)) + " · " + std::to_string(c.airports) +
          " airports, " + std::to_string(c.ends) + " runway ends, " +
          common::Printf("%.1f s", result.seconds) + "</p>\n";
  body += "<section id=\"counts\">\n<h2>Counts</h2>\n<table>\n";
  auto row = [&](const std::string& what, std::size_t n) {
    body += "<tr><td>" + what + "</td><td class=\"n\">" + std::to_string(n) + "</td></tr>\n";
  };
  row("ends with every glider where it belongs", c.endsAllWell);
  row("gliders lined up", c.gliders);
  row("gliders at another runway than the aircraft's", c.atOtherRunway);
  row("gliders off the runway's surface", c.offSurface);
  row("gliders facing against the aircraft", c.facingAgainst);
  row("gliders more than 1 km from the aircraft", c.farAway);
  row("ends where the plug-in crashed", c.crashed);
  row("ends where the plug-in hung", c.hung);
  if (c.failed > 0) row("ends that could not be flown", c.failed);
  body += "</table>\n</section>\n";
  body += "<section id=\"map\">\n<h2>Airports by their worst end</h2>\n<p class=\"key\">";
  for (EndVerdict v : {EndVerdict::kWell, EndVerdict::kOffOrAgainst, EndVerdict::kElsewhere,
                       EndVerdict::kStopped}) {
    body += std::string("<span style=\"background:") + VerdictColour(v) + "\"></span>" +
            VerdictText(v) + "<br>";
  }
  body += "</p>\n" + RenderMap(result.ends) + "</section>\n";
  body += "<section id=\"worst\">\n<h2>The worst ends</h2>\n";
  int n = 0;
  for (const runner::FlightRecord& record : result.worst) {
    ++n;
    body += "<h3>" + EscapeMarkup(common::ShownText(record.scenario.file)) + "</h3>\n";
    body += runner::RenderPlot(record, "w" + std::to_string(n) + "-");
  }
  if (result.worst.empty()) body += "<p>None.</p>\n";
  // A whole database's ends would make a page too big to open: past
  // kEndsListed, the worst of them, in the run's order.
  constexpr std::size_t kEndsListed = 2000;
  std::vector<const EndResult*> listed;
  for (const EndResult& r : result.ends) listed.push_back(&r);
  if (listed.size() > kEndsListed) {
    std::stable_sort(listed.begin(), listed.end(), [](const EndResult* a, const EndResult* b) {
      return a->Badness() > b->Badness();
    });
    listed.resize(kEndsListed);
    std::sort(listed.begin(), listed.end());
  }
  body += "</section>\n<section id=\"ends\">\n<h2>" +
          (listed.size() < result.ends.size()
               ? "The " + std::to_string(listed.size()) + " worst of " +
                     std::to_string(result.ends.size()) + " ends (every end is in --json)"
               : std::string("Every end")) +
          "</h2>\n<table>\n";
  body +=
      "<tr><th>airport</th><th>runway</th><th>end</th><th>gliders at</th><th>farthest</th>"
      "<th>on surface</th><th>against</th><th>findings</th></tr>\n";
  for (const EndResult* end : listed) {
    const EndResult& r = *end;
    double farthest = 0;
    int on = 0;
    for (const GliderPlace& g : r.gliders) {
      farthest = std::max(farthest, g.distance);
      on += g.onSurface;
    }
    body += std::string("<tr style=\"color:") + VerdictColour(VerdictOf(r)) + "\"><td>" +
            EscapeMarkup(common::ShownText(r.identifier)) + "</td><td>" +
            EscapeMarkup(common::ShownText(r.runway)) + "</td><td>" +
            EscapeMarkup(common::ShownText(r.end)) + "</td><td>" + EscapeMarkup(WhereText(r)) +
            "</td><td class=\"n\">" + common::Printf("%.0f m", farthest) + "</td><td class=\"n\">" +
            std::to_string(on) + " of " + std::to_string(r.gliders.size()) +
            "</td><td class=\"n\">" + std::to_string(r.facingAgainst) + "</td><td class=\"n\">" +
            std::to_string(r.findings) + "</td></tr>\n";
  }
  body += "</table>\n</section>\n";
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Line-up "
         "survey</title>\n<style>" +
         std::string(kStyle) + "</style>\n</head>\n<body>\n" + body + "</body>\n</html>\n";
}

}  // namespace survey
