// The flight picture, drawn from a made-up flight record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <regex>
#include <set>

#include "runner/html_report.h"
#include "runner/plot.h"
#include "runner/scenario_parser.h"

namespace runner {
namespace {

// A tow east along the runway, a climb, a release and a glide north-west.
FlightRecord MadeUpFlight() {
  FlightRecord r;
  r.scenario = ParseScenario(
      "title \"Made up\"\nelevation 100\nrunway \"09/27\" end 90 0 0 end 270 0 1200\n"
      "hill 3000 -2000 800 60\naircraft 0 50 heading 90\n",
      "made-up.scn");
  r.endTime = 300;
  for (int i = 0; i <= 300; ++i) {
    double t = i;
    double y = 50 + 30 * t;
    double altitude = 103.5 + std::max(0.0, (t - 20) * 3);
    r.towTrack.push_back({t, {0, y, altitude}, 100});
  }
  GliderTrack g;
  g.name = "GLD1";
  g.objectId = 1;
  g.linedUp = TrackPoint{0, {0, 0, 103.5}, 100};
  g.attached.push_back({2, {0, 0, 103.5}, 100});
  for (int i = 0; i <= 300; ++i) {
    GliderPoint p;
    p.time = i;
    p.ground = 100;
    if (i < 100) {
      p.position = r.towTrack[std::size_t(i)].position;
      p.position.y -= 50;
      p.phase = i < 2 ? standin::TowPhase::kLinedUp : standin::TowPhase::kTowed;
    } else {
      p.position = {30.0 * (i - 100), 2950 - 20.0 * (i - 100), 343.5 - (i - 100)};
      p.phase = standin::TowPhase::kFree;
    }
    g.points.push_back(p);
  }
  g.released = TrackPoint{100, {0, 2950, 343.5}, 100};
  g.state = GliderState::kFlying;
  g.height = 143.5;
  r.gliders.push_back(g);
  GliderTrack second;
  second.name = "GLD2";
  second.objectId = 2;
  second.linedUp = TrackPoint{0, {0, -1, 103.5}, 100};
  second.points.push_back({{0, {0, -1, 103.5}, 100}, standin::TowPhase::kLinedUp});
  r.gliders.push_back(second);
  r.messages.push_back({2, "GLIDER #0 ATTACHED", 10, 1});
  r.messages.push_back({100, "GLIDER DETACHED", 10, 1});
  return r;
}

TEST(FlightPlot, DrawsEveryTrackInsideThePictureAndMarksTheRelease) {
  std::string svg = RenderPlot(MadeUpFlight());
  ASSERT_EQ(svg.rfind("<svg ", 0), 0u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  EXPECT_EQ(svg.find("inf"), std::string::npos);
  EXPECT_NE(svg.find("GLD1 released, 244 m"), std::string::npos);
  EXPECT_NE(svg.find("GLIDER DETACHED"), std::string::npos);
  EXPECT_NE(svg.find(">09<"), std::string::npos);  // the runway's end numbers
  EXPECT_NE(svg.find(">27<"), std::string::npos);

  std::smatch size;
  ASSERT_TRUE(std::regex_search(svg, size, std::regex("width=\"([0-9.]+)\" height=\"([0-9.]+)\"")));
  double width = std::stod(size[1]), height = std::stod(size[2]);
  // Every line stays inside the picture, except in the close-up, which is
  // clipped to its frame.
  std::regex tag("<(/?)(g|polyline)\\b([^>]*)>");
  std::regex point("(-?[0-9.]+),(-?[0-9.]+)");
  std::vector<bool> groups;  // open groups: true for the close-up's
  int lines = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), tag); it != std::sregex_iterator();
       ++it) {
    const std::smatch& m = *it;
    std::string attributes = m[3];
    if (m[2] == "g") {
      if (m[1] == "/") {
        ASSERT_FALSE(groups.empty());
        groups.pop_back();
      } else {
        groups.push_back(attributes.find("url(#closeup)") != std::string::npos);
      }
      continue;
    }
    if (std::find(groups.begin(), groups.end(), true) != groups.end()) continue;
    ++lines;
    std::smatch points;
    ASSERT_TRUE(std::regex_search(attributes, points, std::regex("points=\"([^\"]*)\"")));
    std::string list = points[1];
    for (auto p = std::sregex_iterator(list.begin(), list.end(), point);
         p != std::sregex_iterator(); ++p) {
      double x = std::stod((*p)[1]), y = std::stod((*p)[2]);
      ASSERT_TRUE(x >= 0 && x <= width && y >= 0 && y <= height) << x << "," << y;
    }
  }
  EXPECT_TRUE(groups.empty());
  // Tow plane, towed and free glider, each on the map and over time, and the
  // release threshold.
  EXPECT_GE(lines, 7);
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The text of every <text> element and where it starts.
struct Label {
  double x, y;
  std::string text;
  bool end;
};
std::vector<Label> Labels(const std::string& svg, const std::string& containing) {
  std::vector<Label> labels;
  std::regex text("<text x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"([^>]*)>([^<]*)</text>");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator();
       ++it) {
    std::string body = (*it)[4];
    if (body.find(containing) == std::string::npos) continue;
    labels.push_back({std::stod((*it)[1]), std::stod((*it)[2]), body,
                      std::string((*it)[3]).find("text-anchor=\"end\"") != std::string::npos});
  }
  return labels;
}

// Three gliders released at one place: their labels stand apart.
TEST(FlightPlot, LabelsOfMarksAtOnePlaceDoNotOverlap) {
  FlightRecord r = MadeUpFlight();
  r.gliders[1].released = r.gliders[0].released;
  r.gliders.push_back(r.gliders[1]);
  r.gliders.back().name = "GLD3";
  r.gliders.back().objectId = 3;
  std::vector<Label> labels = Labels(RenderPlot(r), "released,");
  ASSERT_EQ(labels.size(), 3u);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    for (std::size_t j = i + 1; j < labels.size(); ++j) {
      // Bold 12-pixel text: under 7.4 pixels a letter, 14 high.
      double wi = 7.4 * double(labels[i].text.size()), wj = 7.4 * double(labels[j].text.size());
      double xi = labels[i].end ? labels[i].x - wi : labels[i].x;
      double xj = labels[j].end ? labels[j].x - wj : labels[j].x;
      bool apart = xi + wi <= xj || xj + wj <= xi || std::fabs(labels[i].y - labels[j].y) >= 14;
      EXPECT_TRUE(apart) << labels[i].text << " at " << labels[i].x << "," << labels[i].y << " and "
                         << labels[j].text << " at " << labels[j].x << "," << labels[j].y;
    }
  }
}

// A glider hooked while the tow plane is 2 km away: the jump is a thin
// dotted line, not the dashed line of a tow, and the legend says so.
TEST(FlightPlot, AHookFromAfarIsAJumpNotATowLine) {
  FlightRecord r = MadeUpFlight();
  GliderTrack& g = r.gliders[1];
  for (int i = 1; i <= 20; ++i) {
    GliderPoint p;
    p.time = i;
    p.ground = 100;
    p.position = {0, 2000.0 + 30 * i, 203.5};
    p.phase = standin::TowPhase::kTowed;
    g.points.push_back(p);
  }
  g.attached.push_back({1, {0, -1, 103.5}, 100});
  std::string svg = RenderPlot(r);
  EXPECT_GE(Count(svg, "stroke-dasharray=\"1 4\""), 3u);  // map, height, legend
  EXPECT_NE(svg.find("jump between two frames"), std::string::npos);
  // No tow line spans the jump: every step of a dashed line is short.
  std::regex towLine("<polyline points=\"([^\"]*)\"[^>]*stroke-dasharray=\"5 3\"");
  std::regex point("(-?[0-9.]+),(-?[0-9.]+)");
  int lines = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), towLine);
       it != std::sregex_iterator(); ++it) {
    ++lines;
    std::string list = (*it)[1];
    double px = 0, py = 0;
    bool first = true;
    for (auto p = std::sregex_iterator(list.begin(), list.end(), point);
         p != std::sregex_iterator(); ++p) {
      double x = std::stod((*p)[1]), y = std::stod((*p)[2]);
      if (!first) {
        EXPECT_LT(std::hypot(x - px, y - py), 60) << list.substr(0, 80);
      }
      px = x;
      py = y;
      first = false;
    }
  }
  EXPECT_GE(lines, 4);  // both gliders' tows, on the map and over time
}

struct LegendCase {
  const char* name;
  std::function<void(FlightRecord&)> change;
  const char* entry;
  bool shown;
};

class Legend : public ::testing::TestWithParam<LegendCase> {};

// The legend names every mark the picture uses, and no other.
TEST_P(Legend, ShowsTheMarksThePictureUses) {
  FlightRecord r = MadeUpFlight();
  GetParam().change(r);
  std::string svg = RenderPlot(r);
  EXPECT_EQ(svg.find(std::string(">") + GetParam().entry + "<") != std::string::npos,
            GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, Legend,
    ::testing::Values(
        LegendCase{"TowStart", [](FlightRecord&) {}, "tow plane: start", true},
        LegendCase{"Released", [](FlightRecord&) {}, "released (detach)", true},
        LegendCase{"NoHold", [](FlightRecord&) {}, "detach too low: held", false},
        LegendCase{"Held",
                   [](FlightRecord& r) { r.gliders[0].held.push_back(*r.gliders[0].released); },
                   "detach too low: held", true},
        LegendCase{"Stopped", [](FlightRecord& r) { r.gliders[0].stopped = r.gliders[0].released; },
                   "rolled to a stop", true},
        LegendCase{"FlyingOn", [](FlightRecord&) {}, "flying on, at the end", true},
        LegendCase{"NoReset", [](FlightRecord&) {}, "host resets the fleet", false},
        LegendCase{"Reset", [](FlightRecord& r) { r.resets.push_back(150); },
                   "host resets the fleet", true},
        LegendCase{"HandedBack",
                   [](FlightRecord& r) {
                     r.gliders[1].takenBack = 150;
                     r.gliders[1].alive = false;
                   },
                   "handed back to the host", true},
        LegendCase{"Finding",
                   [](FlightRecord& r) {
                     Finding f;
                     f.text = "GLD2 lined up 1.0 m from GLD1";
                     r.analysis.findings.push_back(f);
                   },
                   "finding, by its number", true}),
    [](const auto& param) { return std::string(param.param.name); });

// A fleet built twice: the subtitle counts the two gliders the user chose,
// not the four glider objects.
TEST(FlightPlot, TheSubtitleCountsTheGlidersChosen) {
  FlightRecord r = MadeUpFlight();
  for (GliderTrack& g : r.gliders) g.fleet = 1;
  r.gliders.push_back(r.gliders[0]);
  r.gliders.push_back(r.gliders[1]);
  r.gliders[2].fleet = r.gliders[3].fleet = 2;
  std::string svg = RenderPlot(r);
  EXPECT_NE(svg.find("· 2 gliders, fleet built 2 times<"), std::string::npos);
}

TEST(HtmlReport, HoldsEverySectionAndLinksEachFindingToItsLogLine) {
  FlightRecord r = MadeUpFlight();
  r.log.push_back({0, "plug-in <loaded>"});
  Finding f;
  f.kind = Finding::Kind::kTeleport;
  f.time = 100;
  f.glider = "GLD1";
  f.text = "GLD1 jumps 1000 m in 0.033 s (30000 m/s)";
  r.analysis.findings.push_back(f);
  r.log.push_back({100, "screen shows \"GLIDER DETACHED\" (10)"});
  r.log.push_back({100, "finding: " + f.text});
  r.violations.push_back("slot 119 (SetObjectPosition) on a released object");
  std::string html = RenderHtmlReport(r);
  for (const char* id :
       {"summary", "findings", "pictures", "picture-flight", "violations", "log"}) {
    EXPECT_NE(html.find(std::string("id=\"") + id + "\""), std::string::npos) << id;
  }
  EXPECT_NE(html.find("<a href=\"#log-2\">100.00 s</a> teleport: GLD1 jumps"), std::string::npos);
  EXPECT_NE(html.find("<tr id=\"log-2\" class=\"finding\">"), std::string::npos);
  EXPECT_NE(html.find("plug-in &lt;loaded&gt;"), std::string::npos);
  EXPECT_NE(html.find("on a released object"), std::string::npos);
  // Self-contained: no script, nothing fetched.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find(" src="), std::string::npos);
  EXPECT_EQ(html.find("<link"), std::string::npos);
}

}  // namespace
}  // namespace runner
