// The flight picture, drawn from a made-up flight record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>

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
      p.phase = i < 2 ? TrackPhase::kLinedUp : TrackPhase::kTowed;
    } else {
      p.position = {30.0 * (i - 100), 2950 - 20.0 * (i - 100), 343.5 - (i - 100)};
      p.phase = TrackPhase::kFree;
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
  second.points.push_back({{0, {0, -1, 103.5}, 100}, TrackPhase::kLinedUp});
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

}  // namespace
}  // namespace runner
