// The flight picture, drawn from a made-up flight record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <regex>
#include <set>

#include "common/text_input.h"
#include "runner/flight/sweep.h"
#include "runner/report/html_report.h"
#include "runner/report/plot.h"
#include "runner/report/plot_parts.h"
#include "runner/scenario/scenario_parser.h"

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

bool HasLabel(const std::string& svg, const std::string& text) {
  std::vector<Label> labels = Labels(svg, text);
  return std::any_of(labels.begin(), labels.end(), [&](const Label& l) { return l.text == text; });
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
                   "findings, by their numbers", true}),
    [](const auto& param) { return std::string(param.param.name); });

// More gliders than the legend has room for: those it cannot show are
// counted, so that none goes missing without a word.
TEST(FlightPlot, TheLegendCountsTheGlidersItHasNoRoomFor) {
  for (std::size_t gliders : {2u, 40u}) {
    FlightRecord r = MadeUpFlight();
    while (r.gliders.size() < gliders) {
      GliderTrack g = r.gliders[1];
      g.objectId = int(r.gliders.size()) + 1;
      g.name = "GLD" + std::to_string(g.objectId);
      r.gliders.push_back(g);
    }
    std::string svg = RenderPlot(r);
    std::smatch more;
    std::size_t counted = 0;
    if (std::regex_search(svg, more, std::regex(">and ([0-9]+) more gliders? "))) {
      counted = std::stoul(more[1]);
    }
    std::size_t named = 0;
    for (const GliderTrack& g : r.gliders) {
      named +=
          svg.find(" font-size=\"12\" font-weight=\"bold\">" + g.name + "<") != std::string::npos
              ? 1
              : 0;
    }
    EXPECT_EQ(named + counted, gliders) << named << " named and " << counted << " counted";
    EXPECT_EQ(counted > 0, gliders == 40u) << gliders << " gliders, " << counted << " counted";
  }
}

// Text from outside the runner that is no UTF-8 (a scenario file named in
// Latin-1, a glider name of the plug-in's bytes) makes neither the picture
// nor the report ill-formed: its bytes are shown as \xNN.
TEST(FlightPlot, TextThatIsNoUtf8IsShownEscapedInThePictureAndTheReport) {
  FlightRecord r = MadeUpFlight();
  r.scenario.file = "caf\xe9.scn";
  r.scenario.title = "";
  r.gliders[1].name = "GL\xff\x01";
  r.log.push_back({1, "screen shows \"\xc3\x28\""});
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {{"picture", RenderPlot(r)}, {"report", RenderHtmlReport(r)}};
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < c.text.size();) {
      unsigned char byte = static_cast<unsigned char>(c.text[i]);
      std::size_t n =
          byte < 0x80 ? 1 : common::Utf8CharacterLength(std::string_view(c.text).substr(i));
      ASSERT_GT(n, 0u) << c.name << ": a byte of no UTF-8 at " << i << ": "
                       << c.text.substr(i > 40 ? i - 40 : 0, 80);
      ASSERT_TRUE(byte >= 0x20 || byte == '\n' || byte == '\t')
          << c.name << ": a control byte at " << i;
      i += n;
    }
    EXPECT_NE(c.text.find("caf\\xe9.scn"), std::string::npos) << c.name;
  }
}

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
  r.violations.push_back(
      standin::Violation::Of("slot 119 (SetObjectPosition) on a released object"));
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

Finding At(Finding::Kind kind, double time, vantorel::HostPosition where, std::string text) {
  Finding f;
  f.kind = kind;
  f.time = time;
  f.glider = "GLD2";
  f.position = where;
  f.text = std::move(text);
  return f;
}

// Findings at one place share a ring whose label names each kind with its
// numbers, on the map and over time; the ring's tooltip holds their texts.
TEST(FlightPlot, FindingsAtOnePlaceAreListedByKind) {
  FlightRecord r = MadeUpFlight();
  const vantorel::HostPosition lineUp{0, -1, 103.5};
  using K = Finding::Kind;
  for (K kind : {K::kCloseLineUp, K::kOffRunway, K::kCloseLineUp, K::kCloseLineUp}) {
    r.analysis.findings.push_back(At(kind, 0, lineUp, "text of a finding"));
  }
  std::string svg = RenderPlot(r);
  // On the map, in the close-up and over time.
  EXPECT_EQ(Labels(svg, "1, 3, 4 lined up too close").size(), 3u);
  EXPECT_EQ(Labels(svg, "2 off the runway").size(), 3u);
  EXPECT_NE(svg.find("<title>1. text of a finding\n2. text of a finding\n"), std::string::npos);
}

TEST(FlightPlot, NumberListsShowRunsOfThreeAsARange) {
  struct Case {
    std::vector<std::size_t> numbers;
    const char* shown;
  };
  for (const Case& c : {Case{{4}, "4"}, Case{{1, 2}, "1, 2"}, Case{{1, 2, 3, 5}, "1–3, 5"},
                        Case{{1, 3, 4, 5, 6, 9, 10}, "1, 3–6, 9, 10"}}) {
    EXPECT_EQ(plot::NumberList(c.numbers), c.shown);
  }
}

// Whether the segment from (x1, y1) to (x2, y2) passes through the box.
bool Crosses(double x1, double y1, double x2, double y2, const plot::Box& b) {
  for (int i = 0; i <= 100; ++i) {
    double x = x1 + (x2 - x1) * i / 100, y = y1 + (y2 - y1) * i / 100;
    if (x > b.x && x < b.x + b.w && y > b.y && y < b.y + b.h) return true;
  }
  return false;
}

// Findings on the ground at the start of the flight sit right under the
// release threshold's label: no leader line to their labels crosses it.
TEST(FlightPlot, LeaderLinesCrossNoLabel) {
  FlightRecord r = MadeUpFlight();
  using K = Finding::Kind;
  const vantorel::HostPosition lineUp{0, -1, 103.5};
  r.analysis.findings = {At(K::kCloseLineUp, 0, lineUp, "a"), At(K::kOffRunway, 0, lineUp, "b"),
                         At(K::kHeadingJump, 30, lineUp, "c"), At(K::kTeleport, 60, lineUp, "d")};
  std::string svg = RenderPlot(r);
  std::vector<plot::Box> boxes;
  for (const Label& label : Labels(svg, "")) {
    if (label.end || label.text.size() < 2) continue;
    // 10 to 12 pixel text: under 7 pixels a letter, 12 high.
    boxes.push_back({label.x, label.y - 10, 6.0 * double(label.text.size()), 10});
  }
  ASSERT_FALSE(Labels(svg, "release only above ground").empty());
  std::regex leader(
      "<line x1=\"([-0-9.]+)\" y1=\"([-0-9.]+)\" x2=\"([-0-9.]+)\" y2=\"([-0-9.]+)\" "
      "stroke=\"#5f6368\" stroke-width=\"0.8\"/>");
  int leaders = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), leader); it != std::sregex_iterator();
       ++it, ++leaders) {
    double x1 = std::stod((*it)[1]), y1 = std::stod((*it)[2]);
    double x2 = std::stod((*it)[3]), y2 = std::stod((*it)[4]);
    // The last few units reach the label's own box.
    double length = std::hypot(x2 - x1, y2 - y1);
    double ex = x2 - (x2 - x1) / length * 4, ey = y2 - (y2 - y1) / length * 4;
    for (const plot::Box& b : boxes) {
      EXPECT_FALSE(Crosses(x1, y1, ex, ey, b))
          << "leader " << x1 << "," << y1 << " to " << x2 << "," << y2 << " crosses a label at "
          << b.x << "," << b.y;
    }
  }
  EXPECT_GT(leaders, 0);
}

// A flight that stays on the ground: the height axis fits it, with no
// release threshold; once a glider is towed, the threshold is in view.
TEST(FlightPlot, TheHeightAxisFitsTheFlight) {
  FlightRecord parked = MadeUpFlight();
  for (TrackPoint& p : parked.towTrack) p.position = {0, 50, 103.5};
  GliderTrack& g = parked.gliders[0];
  g.attached.clear();
  g.released.reset();
  for (GliderPoint& p : g.points) {
    p.position = {0, 0, 103.5};
    p.phase = standin::TowPhase::kLinedUp;
  }
  std::string svg = RenderPlot(parked);
  EXPECT_TRUE(HasLabel(svg, "5 m"));
  EXPECT_FALSE(HasLabel(svg, "10 m")) << "the axis runs past the flight";
  EXPECT_TRUE(Labels(svg, "release only").empty());

  std::string towed = RenderPlot(MadeUpFlight());
  EXPECT_TRUE(HasLabel(towed, "release only above ground + 10 m"));
}

// The map frames what happened: a runway far from every track does not
// shrink it.
TEST(FlightPlot, TheMapFramesTheTracksNotTheWholeField) {
  FlightRecord near = MadeUpFlight();
  FlightRecord far = near;
  ScenarioRunway runway = far.scenario.runways.front();
  runway.first.x += 40000;
  runway.second.x += 40000;
  far.scenario.runways.push_back(runway);
  std::vector<Label> grid = Labels(RenderPlot(near), "grid ");
  ASSERT_EQ(grid.size(), 1u);
  EXPECT_EQ(Labels(RenderPlot(far), "grid ").front().text, grid.front().text);
}

// Five gliders at one point: a callout beside it names each in its colour.
TEST(FlightPlot, GlidersAtOnePointAreNamedInACallout) {
  FlightRecord r = MadeUpFlight();
  r.gliders.resize(1);
  r.gliders[0] = MadeUpFlight().gliders[1];
  for (int i = 2; i <= 5; ++i) {
    GliderTrack g = r.gliders[0];
    g.name = "GLD" + std::to_string(i);
    g.objectId = i;
    g.points.front().position.x += 0.3 * i;
    r.gliders.push_back(g);
  }
  std::string svg = RenderPlot(r);
  for (std::size_t i = 0; i < r.gliders.size(); ++i) {
    std::string named = "fill=\"" + plot::Colour(i) + "\">" + r.gliders[i].name + "</text>";
    EXPECT_NE(svg.find(named), std::string::npos) << named;
  }
}

// The lag chart's time axis is the height chart's: the same frame, left
// and width; the sweep's legend says which glider each line is.
TEST(LagPlot, LinesUpWithTheHeightChartAndNamesEachGlider) {
  FlightRecord r = MadeUpFlight();
  for (int id : {1, 2}) {
    for (int t = 10; t < 100; ++t) {
      r.analysis.lag.push_back({double(t + 100 * (id - 1)), 0.5, id, t == 10});
    }
  }
  std::regex frame(
      "<rect x=\"([0-9.]+)\" y=\"[0-9.]+\" width=\"([0-9.]+)\" height=\"[0-9.]+\" "
      "fill=\"#fbfcfd\"");
  std::smatch height, lag;
  std::string plot = RenderPlot(r), lagPlot = RenderFlightLagPlot(r);
  ASSERT_TRUE(std::regex_search(plot, height, frame));
  ASSERT_TRUE(std::regex_search(lagPlot, lag, frame));
  EXPECT_EQ(lag[1], height[1]);
  EXPECT_EQ(lag[2], height[2]);

  SweepResult sweep;
  sweep.flights = {r, r};
  sweep.flights[0].scenario.frameRate = 20;
  sweep.flights[1].scenario.frameRate = 60;
  std::string svg = RenderSweepLagPlot(sweep);
  for (const char* label : {"GLD1 at 20 frames a second", "GLD2 at 20 frames a second",
                            "GLD1 at 60 frames a second", "GLD2 at 60 frames a second"}) {
    EXPECT_EQ(Labels(svg, label).size(), 1u) << label;
  }
}

}  // namespace
}  // namespace runner
