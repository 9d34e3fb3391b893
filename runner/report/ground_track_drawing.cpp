// The ground track from above: the hills, the runways and their numbers, the
// tow plane's track, every glider's lines and marks, the findings' rings,
// the release labels, a scale bar and the grid; also the close-up.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "common/shown_text.h"
#include "runner/report/plot_parts.h"

namespace runner::plot {

namespace {

struct Bounds {
  double minN = std::numeric_limits<double>::infinity(), maxN = -minN;
  double minE = minN, maxE = -minN;
  void Add(double north, double east) {
    minN = std::min(minN, north);
    maxN = std::max(maxN, north);
    minE = std::min(minE, east);
    maxE = std::max(maxE, east);
  }
  bool empty() const { return minN > maxN; }
};

std::string RunwayLabel(double heading) {
  int n = int(std::lround(std::fmod(std::fmod(heading, 360) + 360, 360) / 10));
  if (n == 0) n = 36;
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", n);
  return buffer;
}

// Gliders whose last places fall within a few units of each other on the
// map: their marks hide one another, so a callout beside them shows each.
struct GlidersAtOnePlace {
  double x = 0, y = 0;
  std::vector<std::size_t> gliders;  // indices into the record's gliders
};

// Where a glider was last: the end of its track, or where it lined up.
const TrackPoint* LastPlace(const GliderTrack& g) {
  if (!g.points.empty()) return &g.points.back();
  return g.linedUp ? &*g.linedUp : nullptr;
}

std::vector<GlidersAtOnePlace> Crowds(const FlightRecord& r, const MapFrame& f) {
  std::vector<GlidersAtOnePlace> places;
  for (std::size_t i = 0; i < r.gliders.size(); ++i) {
    const TrackPoint* at = LastPlace(r.gliders[i]);
    if (at == nullptr) continue;
    double x = f.Xp(at->position), y = f.Yp(at->position);
    auto near = std::find_if(places.begin(), places.end(), [&](const GlidersAtOnePlace& p) {
      return std::hypot(p.x - x, p.y - y) < 8;
    });
    if (near == places.end()) {
      places.push_back({x, y, {i}});
    } else {
      near->gliders.push_back(i);
    }
  }
  std::erase_if(places, [](const GlidersAtOnePlace& p) { return p.gliders.size() < 2; });
  return places;
}

// The callout: a row of the gliders' end marks, each with its name, in a
// box beside the place, a leader to it.
void DrawCrowd(std::ostringstream& svg, LabelPlacer& placer, const Box& bounds,
               const FlightRecord& r, const GlidersAtOnePlace& crowd) {
  const double entry = 50, h = 20;
  double w = entry * double(crowd.gliders.size()) + 6;
  std::vector<Box> places;
  for (double out : {14.0, 30.0, 50.0, 74.0}) {
    places.push_back({crowd.x - w / 2, crowd.y - out - h, w, h});
    places.push_back({crowd.x - w / 2, crowd.y + out, w, h});
    places.push_back({crowd.x + out, crowd.y - out - h, w, h});
    places.push_back({crowd.x + out, crowd.y + out, w, h});
    places.push_back({crowd.x - out - w, crowd.y - out - h, w, h});
    places.push_back({crowd.x - out - w, crowd.y + out, w, h});
  }
  int chosen = placer.Place(places, bounds);
  if (chosen < 0) return;
  const Box& b = places[std::size_t(chosen)];
  double lx = std::clamp(crowd.x, b.x, b.x + b.w), ly = std::clamp(crowd.y, b.y, b.y + b.h);
  svg << "<line x1=\"" << Num(crowd.x) << "\" y1=\"" << Num(crowd.y) << "\" x2=\"" << Num(lx)
      << "\" y2=\"" << Num(ly) << "\" stroke=\"#5f6368\" stroke-width=\"0.8\"/>\n";
  placer.MarkSegment(crowd.x, crowd.y, lx, ly);
  svg << "<rect x=\"" << Num(b.x) << "\" y=\"" << Num(b.y) << "\" width=\"" << Num(b.w)
      << "\" height=\"" << Num(b.h) << "\" rx=\"3\" fill=\"#ffffff\" fill-opacity=\"0.92\""
      << " stroke=\"#90a4ae\" stroke-width=\"0.8\"/>\n";
  for (std::size_t k = 0; k < crowd.gliders.size(); ++k) {
    std::size_t i = crowd.gliders[k];
    const GliderTrack& g = r.gliders[i];
    std::string c = Colour(i);
    double mx = b.x + 11 + entry * double(k), my = b.y + h / 2;
    if (g.takenBack) {
      Diamond(svg, mx, my, 5, c);
    } else if (g.state == GliderState::kLinedUp) {
      Square(svg, mx, my, 4, "#ffffff", c);
    } else {
      Circle(svg, mx, my, 4.5, c, "#ffffff", 1.4);
    }
    Text(svg, mx + 8, my + 4, g.name, " font-size=\"10\" font-weight=\"bold\" fill=\"" + c + "\"");
  }
}

// The hills, each as rings.
void DrawHills(std::ostringstream& svg, const Scenario& s, const MapFrame& f) {
  for (const ScenarioHill& hill : s.hills) {
    for (int ring = 4; ring >= 1; --ring) {
      double radius = hill.radius * ring / 4 * f.scale;
      svg << "<circle cx=\"" << Num(f.X(hill.y)) << "\" cy=\"" << Num(f.Y(hill.x)) << "\" r=\""
          << Num(radius) << "\" fill=\"#c5d6a8\" fill-opacity=\"0.35\" stroke=\"#9aae7c\""
          << " stroke-width=\"0.8\"/>\n";
    }
  }
}

// The grid; its step in metres.
double DrawGrid(std::ostringstream& svg, const MapFrame& f) {
  double spanE = f.width / f.scale, spanN = f.height / f.scale;
  double step = NiceStep(std::max(spanE, spanN), 7);
  svg << "<g stroke=\"#d5dccf\" stroke-width=\"1\">\n";
  for (double e = std::ceil(f.minEast / step) * step; e <= f.minEast + spanE; e += step) {
    svg << "<line x1=\"" << Num(f.X(e)) << "\" y1=\"" << Num(f.top) << "\" x2=\"" << Num(f.X(e))
        << "\" y2=\"" << Num(f.top + f.height) << "\"/>\n";
  }
  for (double n = std::ceil(f.minNorth / step) * step; n <= f.minNorth + spanN; n += step) {
    svg << "<line x1=\"" << Num(f.left) << "\" y1=\"" << Num(f.Y(n)) << "\" x2=\""
        << Num(f.left + f.width) << "\" y2=\"" << Num(f.Y(n)) << "\"/>\n";
  }
  svg << "</g>\n";
  return step;
}

// A runway's number and where it goes; drawn after the tracks, off them.
struct RunwayNumber {
  double x, y;
  std::string text;
};

std::vector<RunwayNumber> DrawRunways(std::ostringstream& svg, LabelPlacer& placer,
                                      const Scenario& s, const MapFrame& f) {
  std::vector<RunwayNumber> numbers;
  for (const ScenarioRunway& runway : s.runways) {
    double x1 = f.X(runway.first.y), y1 = f.Y(runway.first.x);
    double x2 = f.X(runway.second.y), y2 = f.Y(runway.second.x);
    double length = std::hypot(x2 - x1, y2 - y1);
    if (length <= 0) continue;
    double half = std::max(3.0, runway.width * f.scale / 2);
    double nx = -(y2 - y1) / length * half, ny = (x2 - x1) / length * half;
    svg << "<path d=\"M" << Num(x1 + nx) << "," << Num(y1 + ny) << " L" << Num(x2 + nx) << ","
        << Num(y2 + ny) << " L" << Num(x2 - nx) << "," << Num(y2 - ny) << " L" << Num(x1 - nx)
        << "," << Num(y1 - ny) << " Z\" fill=\"#78909c\" stroke=\"#546e7a\"/>\n";
    svg << "<line x1=\"" << Num(x1) << "\" y1=\"" << Num(y1) << "\" x2=\"" << Num(x2) << "\" y2=\""
        << Num(y2) << "\" stroke=\"#ffffff\" stroke-width=\"1\" stroke-dasharray=\"6 5\"/>\n";
    placer.MarkSegment(x1, y1, x2, y2);
    // An airport database's ends by their designators; typed ones by heading.
    auto label = [](const ScenarioRunwayEnd& end) {
      return end.designator.empty() ? RunwayLabel(end.headingDegrees)
                                    : common::ShownText(end.designator);
    };
    numbers.push_back({x1, y1, label(runway.first)});
    numbers.push_back({x2, y2, label(runway.second)});
  }
  return numbers;
}

// The tow plane's track, then every glider's lines.
void DrawTracks(std::ostringstream& svg, LabelPlacer& placer, const FlightRecord& r,
                const MapFrame& f) {
  auto mx = [&](const TrackPoint& p) { return f.Xp(p.position); };
  auto my = [&](const TrackPoint& p) { return f.Yp(p.position); };
  // The tow plane.
  if (!r.towTrack.empty()) {
    svg << "<polyline points=\"" << Polyline(r.towTrack, 0, r.towTrack.size(), mx, my)
        << "\" fill=\"none\" stroke=\"" << kTowColour
        << "\" stroke-width=\"2.2\" stroke-linejoin=\"round\" stroke-opacity=\"0.9\"/>\n";
    MarkTrack(placer, r.towTrack, mx, my);
  }

  // The gliders: lines first, markers above every line (DrawMarks).
  for (std::size_t i = 0; i < r.gliders.size(); ++i) {
    GliderLines(svg, r.gliders[i], Colour(i), mx, my);
    MarkTrack(placer, r.gliders[i].points, mx, my);
  }
}

// The marks above every line: the tow plane's start and end, each glider's
// events, the releases.
void DrawMarks(std::ostringstream& svg, LabelPlacer& placer, const FlightRecord& r,
               const MapFrame& f, bool labels) {
  auto mx = [&](const TrackPoint& p) { return f.Xp(p.position); };
  auto my = [&](const TrackPoint& p) { return f.Yp(p.position); };
  if (!r.towTrack.empty()) {
    const TrackPoint& start = r.towTrack.front();
    Circle(svg, mx(start), my(start), 4, "#ffffff", kTowColour, 2);
    placer.MarkPoint(mx(start), my(start), 5);
    const TrackPoint& last = r.towTrack.back();
    double heading = 0;
    if (r.towTrack.size() > 1) {
      const TrackPoint& before = r.towTrack[r.towTrack.size() - 2];
      heading =
          std::atan2(last.position.y - before.position.y, last.position.x - before.position.x);
    }
    Arrow(svg, mx(last), my(last), heading, kTowColour);
    placer.MarkPoint(mx(last), my(last), 9);
  }
  for (std::size_t i = 0; i < r.gliders.size(); ++i) {
    const GliderTrack& g = r.gliders[i];
    std::string c = Colour(i);
    if (g.linedUp) Square(svg, mx(*g.linedUp), my(*g.linedUp), 3.5, "#ffffff", c);
    for (const TrackPoint& a : g.attached) {
      Circle(svg, mx(a), my(a), 5, c, "#ffffff", 1.8);
      placer.MarkPoint(mx(a), my(a), 6);
    }
    for (const TrackPoint& h : g.held) {
      HollowTriangle(svg, mx(h), my(h), 7, c);
      placer.MarkPoint(mx(h), my(h), 7);
    }
    if (g.takenBack && !g.points.empty()) {
      Diamond(svg, mx(g.points.back()), my(g.points.back()), 5, c);
      placer.MarkPoint(mx(g.points.back()), my(g.points.back()), 6);
    }
    if (g.touchedDown) {
      Cross(svg, mx(*g.touchedDown), my(*g.touchedDown), 5, c);
      placer.MarkPoint(mx(*g.touchedDown), my(*g.touchedDown), 6);
    }
    if (g.stopped) {
      Square(svg, mx(*g.stopped), my(*g.stopped), 3, c, c);
      placer.MarkPoint(mx(*g.stopped), my(*g.stopped), 4);
    }
    if (g.alive && g.state == GliderState::kFlying && !g.points.empty()) {
      const GliderPoint& last = g.points.back();
      Arrow(svg, mx(last), my(last), g.orientation.heading, c);
      placer.MarkPoint(mx(last), my(last), 9);
    }
  }
  for (std::size_t i = 0; i < r.gliders.size(); ++i) {
    const GliderTrack& g = r.gliders[i];
    if (!g.released) continue;
    double x = mx(*g.released), y = my(*g.released);
    Triangle(svg, x, y, labels ? 8 : 6, Colour(i));
    placer.MarkPoint(x, y, labels ? 8 : 6);
  }
}

// Labels, each off the lines, the marks and the labels before it.
void DrawLabels(std::ostringstream& svg, LabelPlacer& placer, const Box& bounds,
                const FlightRecord& r, const MapFrame& f, bool labels,
                const std::vector<RunwayNumber>& numbers, const std::vector<FindingSpot>& spots,
                const std::vector<GlidersAtOnePlace>& crowds) {
  auto mx = [&](const TrackPoint& p) { return f.Xp(p.position); };
  auto my = [&](const TrackPoint& p) { return f.Yp(p.position); };
  const std::string runwayStyle = " font-size=\"12\" font-weight=\"bold\" fill=\"#37474f\"";
  for (const RunwayNumber& n : numbers) {
    PlaceLabel(svg, placer, bounds, n.x, n.y, n.text, 8, 13, 8, runwayStyle);
  }
  for (const FindingSpot& spot : spots) {
    PlaceLabel(
        svg, placer, bounds, spot.x, spot.y, SpotLines(r, spot), 6.6, 12, 10,
        std::string(" font-size=\"11\" font-weight=\"bold\" fill=\"") + kFindingColour + "\"");
  }
  for (const GlidersAtOnePlace& crowd : crowds) DrawCrowd(svg, placer, bounds, r, crowd);
  for (std::size_t i = 0; labels && i < r.gliders.size(); ++i) {
    const GliderTrack& g = r.gliders[i];
    if (!g.released) continue;
    char label[64];
    std::snprintf(label, sizeof label, "%s released, %.0f m", g.name.c_str(),
                  g.released->position.altitude - g.released->ground);
    PlaceLabel(svg, placer, bounds, mx(*g.released), my(*g.released), label, 7.4, 14, 10,
               " font-size=\"12\" font-weight=\"bold\" fill=\"#202124\"");
  }
}

// Scale bar, and for the big map the north arrow and the titles.
void DrawScale(std::ostringstream& svg, const MapFrame& f, double step, bool labels) {
  double spanE = f.width / f.scale;
  double bar = RoundDown(spanE / 4);
  double bx = f.left + 12, by = f.top + f.height - 12;
  svg << "<path d=\"M" << Num(bx) << "," << Num(by - 5) << " v5 h" << Num(bar * f.scale)
      << " v-5\" fill=\"none\" stroke=\"#37474f\" stroke-width=\"1.6\"/>\n";
  Text(svg, bx + bar * f.scale / 2, by - 8, Distance(bar),
       " text-anchor=\"middle\" font-size=\"11\" fill=\"#37474f\"");
  if (!labels) return;
  double nx = f.left + f.width - 26, ny = f.top + 16;
  svg << "<path d=\"M" << Num(nx) << "," << Num(ny)
      << " l7,20 l-7,-5 l-7,5 Z\" fill=\"#37474f\"/>\n";
  Text(svg, nx, ny + 34, "N", " text-anchor=\"middle\" font-size=\"12\" font-weight=\"bold\"");
  Text(svg, f.left, f.top - 10, "Ground track from above",
       " font-size=\"14\" font-weight=\"bold\" fill=\"#37474f\"");
  Text(svg, f.left + f.width, f.top - 10, "grid " + Distance(step),
       " text-anchor=\"end\" font-size=\"11\" fill=\"#78909c\"");
}

}  // namespace

MapFrame FitMap(const FlightRecord& r) {
  // What happened: the tow plane's track and the gliders', not the whole
  // field.
  Bounds b;
  for (const TrackPoint& p : r.towTrack) b.Add(p.position.x, p.position.y);
  for (const GliderTrack& g : r.gliders) {
    for (const GliderPoint& p : g.points) b.Add(p.position.x, p.position.y);
    if (g.linedUp) b.Add(g.linedUp->position.x, g.linedUp->position.y);
  }
  if (b.empty()) b.Add(r.scenario.startX, r.scenario.startY);
  // At least 200 m across the wider way (50 m the other), with a margin
  // all round, and room above and below for the labels.
  const double room = 60;
  double wide = std::max({b.maxN - b.minN, b.maxE - b.minE, 200.0});
  double spanN = std::max(b.maxN - b.minN, b.maxN - b.minN > b.maxE - b.minE ? wide : 50.0) * 1.1;
  double spanE = std::max(b.maxE - b.minE, b.maxN - b.minN > b.maxE - b.minE ? 50.0 : wide) * 1.1;
  double midN = (b.maxN + b.minN) / 2, midE = (b.maxE + b.minE) / 2;
  MapFrame f;
  f.scale = std::min(kMapWidth / spanE, (kMapMaxHeight - room) / spanN);
  f.height = std::clamp(spanN * f.scale + room, kMapMinHeight, kMapMaxHeight);
  f.minEast = midE - kMapWidth / f.scale / 2;
  f.minNorth = midN - f.height / f.scale / 2;
  return f;
}

// The close-up: `across` metres wide round a point, in a rectangle.
MapFrame CloseUp(double north, double east, double across, double left, double top, double width,
                 double height) {
  MapFrame f;
  f.id = "closeup";
  f.left = left;
  f.top = top;
  f.width = width;
  f.height = height;
  f.scale = width / across;
  f.minEast = east - across / 2;
  f.minNorth = north - height / f.scale / 2;
  return f;
}

void DrawMap(std::ostringstream& svg, const FlightRecord& r, const MapFrame& f, bool labels) {
  LabelPlacer placer(f.left + f.width + 10, f.top + f.height + 10);
  Box bounds{f.left + 2, f.top + 2, f.width - 4, f.height - 4};
  svg << "<clipPath id=\"" << f.id << "\"><rect x=\"" << Num(f.left) << "\" y=\"" << Num(f.top)
      << "\" width=\"" << Num(f.width) << "\" height=\"" << Num(f.height) << "\"/></clipPath>\n";
  svg << "<rect x=\"" << Num(f.left) << "\" y=\"" << Num(f.top) << "\" width=\"" << Num(f.width)
      << "\" height=\"" << Num(f.height) << "\" fill=\"#eef3e8\" stroke=\"#b0bec5\"/>\n";
  svg << "<g clip-path=\"url(#" << f.id << ")\">\n";
  DrawHills(svg, r.scenario, f);
  double step = DrawGrid(svg, f);
  std::vector<RunwayNumber> numbers = DrawRunways(svg, placer, r.scenario, f);
  DrawTracks(svg, placer, r, f);
  DrawMarks(svg, placer, r, f, labels);
  std::vector<GlidersAtOnePlace> crowds = Crowds(r, f);
  std::vector<FindingSpot> spots = FindingSpots(r, [&](const Finding& finding) {
    return std::make_pair(f.Xp(finding.position), f.Yp(finding.position));
  });
  for (const FindingSpot& spot : spots) {
    SpotRing(svg, r, spot, 9);
    placer.MarkKeepClear(spot.x, spot.y, 9);
  }
  DrawLabels(svg, placer, bounds, r, f, labels, numbers, spots, crowds);
  svg << "</g>\n";
  DrawScale(svg, f, step, labels);
}

}  // namespace runner::plot
