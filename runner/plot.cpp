#include "runner/plot.h"

#include "runner/flight_analysis.h"
#include "runner/markup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <sstream>

namespace runner {

namespace {

constexpr double kWidth = 1120;
constexpr double kMapLeft = 70, kMapTop = 84, kMapWidth = 740, kMapMaxHeight = 620;
constexpr double kMapMinHeight = 300;
constexpr double kSideLeft = 850, kSideWidth = 250;
constexpr double kProfileHeight = 250;
constexpr double kCloseUpHeight = 190;

const char* const kGliderColours[] = {"#e8710a", "#12a4a4", "#9334e6",
                                      "#d93025", "#1a73e8", "#b06000"};
constexpr const char* kTowColour = "#263238";

std::string Colour(std::size_t index) {
  return kGliderColours[index % (sizeof kGliderColours / sizeof kGliderColours[0])];
}
constexpr const char* kFindingColour = "#c5221f";
constexpr const char* kJumpColour = "#80868b";
constexpr const char* kResetColour = "#7b1fa2";

std::string Num(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

// A round step for about `lines` grid lines over `span`.
double NiceStep(double span, int lines) {
  double raw = span / lines;
  double power = std::pow(10, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= raw) return m * power;
  }
  return 10 * power;
}

// The largest round length not above `length`, for scale bars.
double RoundDown(double length) {
  double power = std::pow(10, std::floor(std::log10(length)));
  for (double m : {5.0, 2.0, 1.0}) {
    if (m * power <= length) return m * power;
  }
  return power;
}

// A step for the time axis: whole seconds or minutes, at most 10 of them.
double TimeStep(double end) {
  for (double step : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 1800.0}) {
    if (end / step <= 10) return step;
  }
  return 3600;
}

std::string Distance(double metres) {
  char buffer[32];
  if (std::fabs(metres) >= 1000) {
    std::snprintf(buffer, sizeof buffer, "%g km", metres / 1000);
  } else {
    std::snprintf(buffer, sizeof buffer, "%g m", metres);
  }
  return buffer;
}

std::string Clock(double seconds) {
  char buffer[32];
  int s = int(std::lround(seconds));
  if (s >= 60) {
    std::snprintf(buffer, sizeof buffer, "%d:%02d", s / 60, s % 60);
  } else {
    std::snprintf(buffer, sizeof buffer, "%d s", s);
  }
  return buffer;
}

// A label's place on the picture.
struct Box {
  double x, y, w, h;
  bool Overlaps(const Box& o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
};

// Where labels may go: a grid of cells over the picture, each taken by a
// line, a mark or a label drawn there. A label goes to the first of its
// candidate places that covers nothing, else to the one covering least.
class LabelPlacer {
 public:
  static constexpr double kCell = 3;
  LabelPlacer(double width, double height)
      : columns_(std::size_t(width / kCell) + 1),
        rows_(std::size_t(height / kCell) + 1),
        cells_(columns_ * rows_, 0) {}

  void MarkBox(const Box& b) {
    ForCells(b, [](unsigned char& c) { c = 1; });
  }
  void MarkPoint(double x, double y, double radius) {
    MarkBox({x - radius, y - radius, 2 * radius, 2 * radius});
  }
  void MarkSegment(double x1, double y1, double x2, double y2) {
    double length = std::hypot(x2 - x1, y2 - y1);
    int steps = std::max(1, int(length / (kCell / 2)));
    for (int i = 0; i <= steps; ++i) {
      double t = double(i) / steps;
      MarkPoint(x1 + (x2 - x1) * t, y1 + (y2 - y1) * t, 1.5);
    }
  }
  // The cells the box covers that something takes; a box beyond `bounds`
  // costs more than any.
  int Cost(const Box& b, const Box& bounds) const {
    if (b.x < bounds.x || b.y < bounds.y || b.x + b.w > bounds.x + bounds.w ||
        b.y + b.h > bounds.y + bounds.h) {
      return std::numeric_limits<int>::max();
    }
    int cost = 0;
    Cells range = RangeOf(b);
    for (long r = range.r0; r <= range.r1; ++r) {
      for (long c = range.c0; c <= range.c1; ++c) {
        cost += cells_[std::size_t(r) * columns_ + std::size_t(c)];
      }
    }
    return cost;
  }
  // The index of the chosen candidate, or -1 when none is inside the bounds;
  // the chosen box is taken.
  int Place(const std::vector<Box>& candidates, const Box& bounds) {
    int best = -1, bestCost = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      int cost = Cost(candidates[i], bounds);
      if (cost < bestCost) {
        best = int(i);
        bestCost = cost;
        if (cost == 0) break;
      }
    }
    if (best >= 0) {
      const Box& b = candidates[std::size_t(best)];
      MarkBox({b.x - 2, b.y - 1, b.w + 4, b.h + 2});
    }
    return best;
  }

 private:
  struct Cells {
    long c0, r0, c1, r1;
  };
  Cells RangeOf(const Box& b) const {
    return {std::max(0L, long(std::floor(b.x / kCell))),
            std::max(0L, long(std::floor(b.y / kCell))),
            std::min(long(columns_) - 1, long(std::floor((b.x + b.w) / kCell))),
            std::min(long(rows_) - 1, long(std::floor((b.y + b.h) / kCell)))};
  }
  template <typename F>
  void ForCells(const Box& b, F f) {
    Cells range = RangeOf(b);
    for (long r = range.r0; r <= range.r1; ++r) {
      for (long c = range.c0; c <= range.c1; ++c) {
        f(cells_[std::size_t(r) * columns_ + std::size_t(c)]);
      }
    }
  }
  std::size_t columns_, rows_;
  std::vector<unsigned char> cells_;
};

// Ground track: east to the right, north up, one scale for both.
struct MapFrame {
  double left = kMapLeft, top = kMapTop, width = kMapWidth, height = kMapMinHeight;
  double minNorth = 0, minEast = 0, scale = 1;
  std::string id = "map";
  double X(double east) const { return left + (east - minEast) * scale; }
  double Y(double north) const { return top + height - (north - minNorth) * scale; }
  double Xp(const vantorel::HostPosition& p) const { return X(p.y); }
  double Yp(const vantorel::HostPosition& p) const { return Y(p.x); }
};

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

MapFrame FitMap(const FlightRecord& r, double minHeight) {
  Bounds b;
  for (const ScenarioRunway& runway : r.scenario.runways) {
    b.Add(runway.first.x, runway.first.y);
    b.Add(runway.second.x, runway.second.y);
  }
  for (const TrackPoint& p : r.towTrack) b.Add(p.position.x, p.position.y);
  for (const GliderTrack& g : r.gliders) {
    for (const GliderPoint& p : g.points) b.Add(p.position.x, p.position.y);
  }
  if (b.empty()) b.Add(r.scenario.startX, r.scenario.startY);
  // At least 400 m across, with a margin all round.
  double spanN = std::max(b.maxN - b.minN, 400.0), spanE = std::max(b.maxE - b.minE, 400.0);
  double midN = (b.maxN + b.minN) / 2, midE = (b.maxE + b.minE) / 2;
  spanN *= 1.12;
  spanE *= 1.12;
  MapFrame f;
  f.scale = std::min(kMapWidth / spanE, kMapMaxHeight / spanN);
  f.height = std::clamp(spanN * f.scale, minHeight, kMapMaxHeight);
  f.scale = std::min(kMapWidth / spanE, f.height / spanN);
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

// The points from..to as an SVG point list, thinned to some 700 points.
template <typename Point, typename Xf, typename Yf>
std::string Polyline(const std::vector<Point>& points, std::size_t from, std::size_t to, Xf x,
                     Yf y) {
  std::string out;
  std::size_t n = to - from;
  std::size_t step = std::max<std::size_t>(1, n / 700);
  for (std::size_t i = from; i < to; i += step) {
    out += Num(x(points[i])) + "," + Num(y(points[i])) + " ";
  }
  if (n > 0) out += Num(x(points[to - 1])) + "," + Num(y(points[to - 1]));
  return out;
}

// Whether a glider went from a to b faster than any aircraft flies: a
// jump (a hook where the tow plane is, far from the glider), not a flight.
bool IsJump(const TrackPoint& a, const TrackPoint& b) {
  double dt = b.time - a.time;
  double d = std::sqrt((b.position.x - a.position.x) * (b.position.x - a.position.x) +
                       (b.position.y - a.position.y) * (b.position.y - a.position.y) +
                       (b.position.altitude - a.position.altitude) *
                           (b.position.altitude - a.position.altitude));
  return dt > 0 && d / dt > 150;
}

// Marks the thinned track's segments as taken for labels.
template <typename Point, typename Xf, typename Yf>
void MarkTrack(LabelPlacer& placer, const std::vector<Point>& points, Xf x, Yf y) {
  std::size_t step = std::max<std::size_t>(1, points.size() / 700);
  for (std::size_t i = step; i < points.size(); i += step) {
    placer.MarkSegment(x(points[i - step]), y(points[i - step]), x(points[i]), y(points[i]));
  }
}

// Draws a glider's moving phases as separate lines: dashed while towed,
// solid in free flight; a jump between two frames as a thin dotted line.
// Returns whether there was a jump.
template <typename Xf, typename Yf>
bool GliderLines(std::ostringstream& svg, const GliderTrack& g, const std::string& colour, Xf x,
                 Yf y) {
  bool jumped = false;
  std::size_t i = 0;
  while (i < g.points.size()) {
    standin::TowPhase phase = g.points[i].phase;
    std::size_t j = i + 1;
    while (j < g.points.size() && g.points[j].phase == phase &&
           !IsJump(g.points[j - 1], g.points[j]))
      ++j;
    // Join each run to the point before it, so that the phases meet, unless
    // the glider jumped there.
    std::size_t from = i;
    if (i > 0 && !IsJump(g.points[i - 1], g.points[i])) {
      from = i - 1;
    } else if (i > 0) {
      jumped = true;
      const GliderPoint& a = g.points[i - 1];
      const GliderPoint& b = g.points[i];
      svg << "<line x1=\"" << Num(x(a)) << "\" y1=\"" << Num(y(a)) << "\" x2=\"" << Num(x(b))
          << "\" y2=\"" << Num(y(b)) << "\" stroke=\"" << kJumpColour
          << "\" stroke-width=\"1.2\" stroke-dasharray=\"1 4\"/>\n";
    }
    if (phase == standin::TowPhase::kTowed) {
      svg << "<polyline points=\"" << Polyline(g.points, from, j, x, y)
          << "\" fill=\"none\" stroke=\"" << colour
          << "\" stroke-width=\"1.6\" stroke-dasharray=\"5 3\" stroke-opacity=\"0.85\"/>\n";
    } else if (phase == standin::TowPhase::kFree) {
      svg << "<polyline points=\"" << Polyline(g.points, from, j, x, y)
          << "\" fill=\"none\" stroke=\"" << colour
          << "\" stroke-width=\"2.6\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n";
    }
    i = j;
  }
  return jumped;
}

// A glider handed back to the host: a diamond.
void Diamond(std::ostringstream& svg, double x, double y, double r, const std::string& colour) {
  svg << "<path d=\"M" << Num(x) << "," << Num(y - r) << " L" << Num(x + r) << "," << Num(y) << " L"
      << Num(x) << "," << Num(y + r) << " L" << Num(x - r) << "," << Num(y)
      << " Z\" fill=\"#ffffff\""
      << " stroke=\"" << colour << "\" stroke-width=\"2\"/>\n";
}

// A finding: a red ring.
void Ring(std::ostringstream& svg, double x, double y, double r) {
  svg << "<circle cx=\"" << Num(x) << "\" cy=\"" << Num(y) << "\" r=\"" << Num(r)
      << "\" fill=\"none\" stroke=\"" << kFindingColour << "\" stroke-width=\"2\"/>\n";
}

void Circle(std::ostringstream& svg, double x, double y, double r, const std::string& fill,
            const std::string& stroke, double width = 1.5) {
  svg << "<circle cx=\"" << Num(x) << "\" cy=\"" << Num(y) << "\" r=\"" << Num(r) << "\" fill=\""
      << fill << "\" stroke=\"" << stroke << "\" stroke-width=\"" << Num(width) << "\"/>\n";
}

void Triangle(std::ostringstream& svg, double x, double y, double r, const std::string& fill) {
  svg << "<path d=\"M" << Num(x) << "," << Num(y - r) << " L" << Num(x + r * 0.9) << ","
      << Num(y + r * 0.6) << " L" << Num(x - r * 0.9) << "," << Num(y + r * 0.6) << " Z\" fill=\""
      << fill << "\" stroke=\"#202124\" stroke-width=\"1.2\"/>\n";
}

// A glider held, unreleased: the release marker, hollow.
void HollowTriangle(std::ostringstream& svg, double x, double y, double r,
                    const std::string& colour) {
  svg << "<path d=\"M" << Num(x) << "," << Num(y - r) << " L" << Num(x + r * 0.9) << ","
      << Num(y + r * 0.6) << " L" << Num(x - r * 0.9) << "," << Num(y + r * 0.6)
      << " Z\" fill=\"#ffffff\" stroke=\"" << colour << "\" stroke-width=\"2\"/>\n";
}

void Cross(std::ostringstream& svg, double x, double y, double r, const std::string& colour) {
  svg << "<path d=\"M" << Num(x - r) << "," << Num(y - r) << " L" << Num(x + r) << "," << Num(y + r)
      << " M" << Num(x - r) << "," << Num(y + r) << " L" << Num(x + r) << "," << Num(y - r)
      << "\" stroke=\"" << colour << "\" stroke-width=\"2.4\"/>\n";
}

void Square(std::ostringstream& svg, double x, double y, double r, const std::string& fill,
            const std::string& stroke) {
  svg << "<rect x=\"" << Num(x - r) << "\" y=\"" << Num(y - r) << "\" width=\"" << Num(2 * r)
      << "\" height=\"" << Num(2 * r) << "\" fill=\"" << fill << "\" stroke=\"" << stroke
      << "\" stroke-width=\"1.4\"/>\n";
}

void Text(std::ostringstream& svg, double x, double y, const std::string& text,
          const std::string& style = "") {
  svg << "<text x=\"" << Num(x) << "\" y=\"" << Num(y) << "\"" << style << ">" << EscapeMarkup(text)
      << "</text>\n";
}

// An arrowhead at (x, y) pointing along a compass heading.
void Arrow(std::ostringstream& svg, double x, double y, double heading, const std::string& fill) {
  double dx = std::sin(heading), dy = -std::cos(heading);  // screen direction
  double px = -dy, py = dx;
  double tipX = x + dx * 9, tipY = y + dy * 9;
  svg << "<path d=\"M" << Num(tipX) << "," << Num(tipY) << " L" << Num(x - dx * 5 + px * 6) << ","
      << Num(y - dy * 5 + py * 6) << " L" << Num(x - dx * 2) << "," << Num(y - dy * 2) << " L"
      << Num(x - dx * 5 - px * 6) << "," << Num(y - dy * 5 - py * 6) << " Z\" fill=\"" << fill
      << "\"/>\n";
}

std::string RunwayLabel(double heading) {
  int n = int(std::lround(std::fmod(std::fmod(heading, 360) + 360, 360) / 10));
  if (n == 0) n = 36;
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", n);
  return buffer;
}

// Which marks a flight's picture uses, for the legend.
struct Marks {
  bool tow = false, towed = false, free = false, linedUp = false, hooked = false, released = false,
       held = false, touchedDown = false, stopped = false, flying = false, handedBack = false,
       jump = false, finding = false, reset = false;
};

Marks MarksOf(const FlightRecord& r) {
  Marks m;
  m.tow = !r.towTrack.empty();
  m.finding = !r.analysis.findings.empty();
  m.reset = !r.resets.empty();
  for (const GliderTrack& g : r.gliders) {
    m.linedUp |= bool(g.linedUp);
    m.hooked |= !g.attached.empty();
    m.released |= bool(g.released);
    m.held |= !g.held.empty();
    m.touchedDown |= bool(g.touchedDown);
    m.stopped |= bool(g.stopped);
    m.flying |= g.alive && g.state == GliderState::kFlying && !g.points.empty();
    m.handedBack |= bool(g.takenBack);
    for (std::size_t i = 0; i < g.points.size(); ++i) {
      m.towed |= g.points[i].phase == standin::TowPhase::kTowed;
      m.free |= g.points[i].phase == standin::TowPhase::kFree;
      if (i > 0 && IsJump(g.points[i - 1], g.points[i])) m.jump = true;
    }
  }
  return m;
}

// Findings at one place of a picture share a ring; its label lists them.
struct FindingSpot {
  double x = 0, y = 0;
  std::vector<std::size_t> numbers;  // from 1
};

std::vector<FindingSpot> FindingSpots(
    const FlightRecord& r, const std::function<std::pair<double, double>(const Finding&)>& at) {
  std::vector<FindingSpot> spots;
  const std::vector<Finding>& findings = r.analysis.findings;
  for (std::size_t i = 0; i < findings.size(); ++i) {
    std::pair<double, double> place = at(findings[i]);
    double x = place.first, y = place.second;
    auto near = std::find_if(spots.begin(), spots.end(), [&](const FindingSpot& s) {
      return std::hypot(s.x - x, s.y - y) < 6;
    });
    if (near == spots.end()) {
      spots.push_back({x, y, {i + 1}});
    } else {
      near->numbers.push_back(i + 1);
    }
  }
  return spots;
}

std::string SpotLabel(const FindingSpot& spot) {
  if (spot.numbers.size() > 3) {
    return std::to_string(spot.numbers.front()) + "–" + std::to_string(spot.numbers.back());
  }
  std::string label;
  for (std::size_t n : spot.numbers) label += (label.empty() ? "" : ",") + std::to_string(n);
  return label;
}

// Places a label of `text` near (x, y): right, left, above, below and
// further out, the first place that covers no line, mark or label.
void PlaceLabel(std::ostringstream& svg, LabelPlacer& placer, const Box& bounds, double x, double y,
                const std::string& text, double charWidth, double height, double gap,
                const std::string& style) {
  double w = charWidth * double(text.size()), h = height;
  std::vector<Box> places;
  for (double out : {gap, gap + 10, gap + 22, gap + 36}) {
    places.push_back({x + out, y - h / 2, w, h});
    places.push_back({x - out - w, y - h / 2, w, h});
    places.push_back({x - w / 2, y - out - h, w, h});
    places.push_back({x - w / 2, y + out, w, h});
    places.push_back({x + out, y - out - h, w, h});
    places.push_back({x - out - w, y - out - h, w, h});
    places.push_back({x + out, y + out, w, h});
    places.push_back({x - out - w, y + out, w, h});
  }
  int chosen = placer.Place(places, bounds);
  if (chosen < 0) return;
  const Box& b = places[std::size_t(chosen)];
  if (chosen >= 8) {
    // Away from its mark: a thin leader to the label's nearest point.
    double lx = std::clamp(x, b.x, b.x + b.w), ly = std::clamp(y, b.y, b.y + b.h);
    svg << "<line x1=\"" << Num(x) << "\" y1=\"" << Num(y) << "\" x2=\"" << Num(lx) << "\" y2=\""
        << Num(ly) << "\" stroke=\"#5f6368\" stroke-width=\"0.8\"/>\n";
  }
  Text(svg, b.x, b.y + h * 0.78, text,
       style + " stroke=\"#ffffff\" stroke-width=\"3\" paint-order=\"stroke\"");
}

// The ground track in a frame; `labels` adds the release labels, the north
// arrow and the titles that the close-up leaves out.
void DrawMap(std::ostringstream& svg, const FlightRecord& r, const MapFrame& f, bool labels) {
  const Scenario& s = r.scenario;
  LabelPlacer placer(f.left + f.width + 10, f.top + f.height + 10);
  Box bounds{f.left + 2, f.top + 2, f.width - 4, f.height - 4};
  svg << "<clipPath id=\"" << f.id << "\"><rect x=\"" << Num(f.left) << "\" y=\"" << Num(f.top)
      << "\" width=\"" << Num(f.width) << "\" height=\"" << Num(f.height) << "\"/></clipPath>\n";
  svg << "<rect x=\"" << Num(f.left) << "\" y=\"" << Num(f.top) << "\" width=\"" << Num(f.width)
      << "\" height=\"" << Num(f.height) << "\" fill=\"#eef3e8\" stroke=\"#b0bec5\"/>\n";
  svg << "<g clip-path=\"url(#" << f.id << ")\">\n";

  // Hills.
  for (const ScenarioHill& hill : s.hills) {
    for (int ring = 4; ring >= 1; --ring) {
      double radius = hill.radius * ring / 4 * f.scale;
      svg << "<circle cx=\"" << Num(f.X(hill.y)) << "\" cy=\"" << Num(f.Y(hill.x)) << "\" r=\""
          << Num(radius) << "\" fill=\"#c5d6a8\" fill-opacity=\"0.35\" stroke=\"#9aae7c\""
          << " stroke-width=\"0.8\"/>\n";
    }
  }

  // Grid.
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

  // Runways; their numbers come after the tracks, off them.
  struct RunwayNumber {
    double x, y;
    std::string text;
  };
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
    numbers.push_back({x1, y1, RunwayLabel(runway.first.headingDegrees)});
    numbers.push_back({x2, y2, RunwayLabel(runway.second.headingDegrees)});
  }

  auto mx = [&](const TrackPoint& p) { return f.Xp(p.position); };
  auto my = [&](const TrackPoint& p) { return f.Yp(p.position); };

  // The tow plane.
  if (!r.towTrack.empty()) {
    svg << "<polyline points=\"" << Polyline(r.towTrack, 0, r.towTrack.size(), mx, my)
        << "\" fill=\"none\" stroke=\"" << kTowColour
        << "\" stroke-width=\"2.2\" stroke-linejoin=\"round\" stroke-opacity=\"0.9\"/>\n";
    MarkTrack(placer, r.towTrack, mx, my);
  }

  // The gliders: lines first, markers above every line.
  for (std::size_t i = 0; i < r.gliders.size(); ++i) {
    GliderLines(svg, r.gliders[i], Colour(i), mx, my);
    MarkTrack(placer, r.gliders[i].points, mx, my);
  }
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
  std::vector<FindingSpot> spots = FindingSpots(r, [&](const Finding& finding) {
    return std::make_pair(f.Xp(finding.position), f.Yp(finding.position));
  });
  for (const FindingSpot& spot : spots) {
    Ring(svg, spot.x, spot.y, 9);
    placer.MarkPoint(spot.x, spot.y, 9);
  }

  // Labels, each off the lines, the marks and the labels before it.
  const std::string runwayStyle = " font-size=\"12\" font-weight=\"bold\" fill=\"#37474f\"";
  for (const RunwayNumber& n : numbers) {
    PlaceLabel(svg, placer, bounds, n.x, n.y, n.text, 8, 13, 8, runwayStyle);
  }
  for (const FindingSpot& spot : spots) {
    PlaceLabel(
        svg, placer, bounds, spot.x, spot.y, SpotLabel(spot), 7, 12, 10,
        std::string(" font-size=\"11\" font-weight=\"bold\" fill=\"") + kFindingColour + "\"");
  }
  for (std::size_t i = 0; labels && i < r.gliders.size(); ++i) {
    const GliderTrack& g = r.gliders[i];
    if (!g.released) continue;
    char label[64];
    std::snprintf(label, sizeof label, "%s released, %.0f m", g.name.c_str(),
                  g.released->position.altitude - g.released->ground);
    PlaceLabel(svg, placer, bounds, mx(*g.released), my(*g.released), label, 7.4, 14, 10,
               " font-size=\"12\" font-weight=\"bold\" fill=\"#202124\"");
  }
  svg << "</g>\n";

  // Scale bar, and for the big map the north arrow and the titles.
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

// The values a chart's grid marks: from `low` to `high` by `step`.
struct GridValues {
  double low, high, step;
};

// The frame and grid of a chart over time, with their labels: a line across
// for each value (Y places it, `label` writes it) and a line down for each
// round time step from 0 to `end` (X places it).
void DrawTimeGrid(std::ostringstream& svg, const Box& frame, double end, const GridValues& values,
                  const std::function<double(double)>& X, const std::function<double(double)>& Y,
                  const std::function<std::string(double)>& label) {
  const double left = frame.x, top = frame.y, width = frame.w, height = frame.h;
  svg << "<rect x=\"" << left << "\" y=\"" << top << "\" width=\"" << width << "\" height=\""
      << height << "\" fill=\"#fbfcfd\" stroke=\"#b0bec5\"/>\n";
  svg << "<g stroke=\"#e3e8ec\" stroke-width=\"1\">\n";
  for (double v = values.low; v <= values.high + 1e-9; v += values.step) {
    svg << "<line x1=\"" << left << "\" y1=\"" << Num(Y(v)) << "\" x2=\"" << left + width
        << "\" y2=\"" << Num(Y(v)) << "\"/>\n";
  }
  double tStep = TimeStep(end);
  for (double t = 0; t <= end + 1e-9; t += tStep) {
    svg << "<line x1=\"" << Num(X(t)) << "\" y1=\"" << top << "\" x2=\"" << Num(X(t)) << "\" y2=\""
        << top + height << "\"/>\n";
  }
  svg << "</g>\n<g font-size=\"11\" fill=\"#607d8b\">\n";
  for (double v = values.low; v <= values.high + 1e-9; v += values.step) {
    Text(svg, left - 6, Y(v) + 4, label(v), " text-anchor=\"end\"");
  }
  for (double t = 0; t <= end + 1e-9; t += tStep) {
    Text(svg, X(t), top + height + 16, Clock(t), " text-anchor=\"middle\"");
  }
  svg << "</g>\n";
}

void DrawProfile(std::ostringstream& svg, const FlightRecord& r, double top) {
  const double left = kMapLeft, width = kWidth - kMapLeft - 20, height = kProfileHeight;
  LabelPlacer placer(kWidth, top + height + 40);
  Box bounds{left + 1, top + 1, width - 2, height - 2};
  double field = r.scenario.elevation;
  double maxHeight = 50;
  for (const TrackPoint& p : r.towTrack)
    maxHeight = std::max(maxHeight, p.position.altitude - field);
  for (const GliderTrack& g : r.gliders) {
    for (const GliderPoint& p : g.points)
      maxHeight = std::max(maxHeight, p.position.altitude - field);
  }
  double minHeight = 0;
  for (const TrackPoint& p : r.towTrack) minHeight = std::min(minHeight, p.ground - field);
  double hStep = NiceStep(maxHeight - minHeight, 5);
  // Room above the highest line for the messages.
  double top_h = std::ceil(maxHeight * 1.25 / hStep) * hStep;
  double bottom_h = std::floor(minHeight / hStep) * hStep;
  double end = std::max(r.endTime, 1.0);
  auto X = [&](double t) { return left + t / end * width; };
  auto Y = [&](double h) { return top + height - (h - bottom_h) / (top_h - bottom_h) * height; };

  Text(svg, left, top - 10, "Height above the field over time",
       " font-size=\"14\" font-weight=\"bold\" fill=\"#37474f\"");
  DrawTimeGrid(svg, {left, top, width, height}, end, {bottom_h, top_h, hStep}, X, Y, Distance);

  auto px = [&](const TrackPoint& p) { return X(p.time); };
  auto py = [&](const TrackPoint& p) { return Y(p.position.altitude - field); };
  auto pg = [&](const TrackPoint& p) { return Y(p.ground - field + 10); };

  // The ground under the tow plane, and the release threshold above it.
  if (!r.towTrack.empty()) {
    std::string ground, threshold;
    std::size_t step = std::max<std::size_t>(1, r.towTrack.size() / 700);
    for (std::size_t i = 0; i < r.towTrack.size(); i += step) {
      const TrackPoint& p = r.towTrack[i];
      ground += Num(X(p.time)) + "," + Num(Y(p.ground - field)) + " ";
      threshold += Num(X(p.time)) + "," + Num(Y(p.ground - field + 10)) + " ";
    }
    const TrackPoint& last = r.towTrack.back();
    ground += Num(X(last.time)) + "," + Num(Y(last.ground - field)) + " ";
    svg << "<polygon points=\"" << Num(X(r.towTrack.front().time)) << "," << Num(top + height)
        << " " << ground << Num(X(last.time)) << "," << Num(top + height)
        << "\" fill=\"#d7ccc8\" stroke=\"#a1887f\"/>\n";
    svg << "<polyline points=\"" << threshold
        << "\" fill=\"none\" stroke=\"#d93025\" stroke-width=\"1\" stroke-dasharray=\"2 3\"/>\n";
    MarkTrack(placer, r.towTrack, px, pg);
    svg << "<polyline points=\"" << Polyline(r.towTrack, 0, r.towTrack.size(), px, py)
        << "\" fill=\"none\" stroke=\"" << kTowColour << "\" stroke-width=\"2\"/>\n";
    MarkTrack(placer, r.towTrack, px, py);
  }
  for (std::size_t i = 0; i < r.gliders.size(); ++i) {
    GliderLines(svg, r.gliders[i], Colour(i), px, py);
    MarkTrack(placer, r.gliders[i].points, px, py);
  }
  for (std::size_t i = 0; i < r.gliders.size(); ++i) {
    const GliderTrack& g = r.gliders[i];
    std::string c = Colour(i);
    for (const TrackPoint& h : g.held) HollowTriangle(svg, px(h), py(h), 6, c);
    for (const TrackPoint& a : g.attached) Circle(svg, px(a), py(a), 4.5, c, "#ffffff", 1.6);
    if (g.touchedDown) Cross(svg, px(*g.touchedDown), py(*g.touchedDown), 4.5, c);
    if (g.released) {
      Triangle(svg, px(*g.released), py(*g.released), 7, c);
      placer.MarkPoint(px(*g.released), py(*g.released), 8);
    }
    if (g.takenBack && !g.points.empty())
      Diamond(svg, px(g.points.back()), py(g.points.back()), 5, c);
  }
  std::vector<FindingSpot> spots = FindingSpots(r, [&](const Finding& finding) {
    return std::make_pair(X(finding.time), Y(finding.position.altitude - field));
  });
  for (const FindingSpot& spot : spots) {
    Ring(svg, spot.x, spot.y, 8);
    placer.MarkPoint(spot.x, spot.y, 9);
  }

  // The resets and the on-screen messages: a line each at its time, its
  // label beside it where it covers nothing.
  const std::string messageStyle = " font-size=\"10\" fill=\"#3c4043\"";
  auto timeLabel = [&](double t, const std::string& text, const std::string& style) {
    double x = X(t), w = 6.2 * double(text.size()), h = 12;
    std::vector<Box> places;
    for (int row = 0; row < 14; ++row) {
      places.push_back({x + 3, top + 3 + row * 13, w, h});
      places.push_back({x - 3 - w, top + 3 + row * 13, w, h});
    }
    int chosen = placer.Place(places, bounds);
    if (chosen < 0) return;
    const Box& b = places[std::size_t(chosen)];
    Text(svg, b.x, b.y + 9.5, text,
         style + " stroke=\"#fbfcfd\" stroke-width=\"3\" paint-order=\"stroke\"");
  };
  if (!r.towTrack.empty()) {
    std::string label = "release only above ground + 10 m";
    double y = Y(r.towTrack.front().ground - field + 10) - 4;
    placer.MarkBox({left + 2, y - 10, 6.0 * double(label.size()), 12});
    Text(svg, left + 4, y, label,
         " font-size=\"10\" fill=\"#d93025\" stroke=\"#fbfcfd\" stroke-width=\"3\""
         " paint-order=\"stroke\"");
  }
  for (double t : r.resets) {
    svg << "<line x1=\"" << Num(X(t)) << "\" y1=\"" << top << "\" x2=\"" << Num(X(t)) << "\" y2=\""
        << top + height << "\" stroke=\"" << kResetColour << "\" stroke-width=\"1.6\"/>\n";
    placer.MarkSegment(X(t), top, X(t), top + height);
  }
  for (const ShownMessage& m : r.messages) {
    svg << "<line x1=\"" << Num(X(m.time)) << "\" y1=\"" << top << "\" x2=\"" << Num(X(m.time))
        << "\" y2=\"" << top + height
        << "\" stroke=\"#5f6368\" stroke-width=\"0.8\" stroke-dasharray=\"1 3\"/>\n";
    placer.MarkSegment(X(m.time), top, X(m.time), top + height);
  }
  for (double t : r.resets) {
    timeLabel(t, "host resets the fleet",
              std::string(" font-size=\"10\" font-weight=\"bold\" fill=\"") + kResetColour + "\"");
  }
  for (const ShownMessage& m : r.messages) {
    timeLabel(m.time, m.text + (m.repeats > 1 ? " ×" + std::to_string(m.repeats) : ""),
              messageStyle);
  }
  for (const FindingSpot& spot : spots) {
    PlaceLabel(
        svg, placer, bounds, spot.x, spot.y, SpotLabel(spot), 7, 12, 9,
        std::string(" font-size=\"11\" font-weight=\"bold\" fill=\"") + kFindingColour + "\"");
  }
}

// The legend (every mark the picture uses, in the colours drawn) and the
// gliders' final states; returns where it ends.
double DrawSide(std::ostringstream& svg, const FlightRecord& r, double top) {
  Marks m = MarksOf(r);
  const std::string c = Colour(0);  // the glider marks, in the first glider's colour
  double x = kSideLeft, y = top;
  Text(svg, x, y, "Legend", " font-size=\"14\" font-weight=\"bold\" fill=\"#37474f\"");
  y += 4;
  auto entry = [&](double step, const std::string& text) {
    y += step;
    Text(svg, x + 34, y, text, " font-size=\"12\"");
  };
  auto line = [&](const std::string& colour, const std::string& attributes) {
    svg << "<line x1=\"" << x << "\" y1=\"" << Num(y - 4) << "\" x2=\"" << x + 26 << "\" y2=\""
        << Num(y - 4) << "\" stroke=\"" << colour << "\"" << attributes << "/>\n";
  };
  if (m.tow) {
    entry(18, "tow plane (the user aircraft)");
    line(kTowColour, " stroke-width=\"2.2\"");
    entry(18, "tow plane: start");
    Circle(svg, x + 13, y - 4, 4, "#ffffff", kTowColour, 2);
    entry(18, "tow plane: at the end");
    Arrow(svg, x + 13, y - 4, std::numbers::pi / 2, kTowColour);
  }
  if (!r.gliders.empty()) {
    y += 16;
    Text(svg, x, y, "each glider in its colour:", " font-size=\"11\" fill=\"#5f6368\"");
  }
  if (m.towed) {
    entry(18, "on tow");
    line(c, " stroke-width=\"1.6\" stroke-dasharray=\"5 3\"");
  }
  if (m.free) {
    entry(18, "in free flight");
    line(c, " stroke-width=\"2.6\"");
  }
  if (m.linedUp) {
    entry(18, "lined up");
    Square(svg, x + 13, y - 4, 3.5, "#ffffff", c);
  }
  if (m.hooked) {
    entry(18, "hooked (attach)");
    Circle(svg, x + 13, y - 4, 5, c, "#ffffff", 1.8);
  }
  if (m.jump) {
    entry(18, "jump between two frames");
    line(kJumpColour, " stroke-width=\"1.2\" stroke-dasharray=\"1 4\"");
  }
  if (m.released) {
    entry(19, "released (detach)");
    Triangle(svg, x + 13, y - 4, 7, c);
  }
  if (m.held) {
    entry(19, "detach too low: held");
    HollowTriangle(svg, x + 13, y - 4, 6, c);
  }
  if (m.touchedDown) {
    entry(18, "touched down");
    Cross(svg, x + 13, y - 4, 4.5, c);
  }
  if (m.stopped) {
    entry(18, "rolled to a stop");
    Square(svg, x + 13, y - 4, 3, c, c);
  }
  if (m.flying) {
    entry(18, "flying on, at the end");
    Arrow(svg, x + 13, y - 4, std::numbers::pi / 2, c);
  }
  if (m.handedBack) {
    entry(18, "handed back to the host");
    Diamond(svg, x + 13, y - 4, 5, c);
  }
  if (m.reset || m.finding) y += 6;
  if (m.reset) {
    entry(18, "host resets the fleet");
    svg << "<line x1=\"" << x + 13 << "\" y1=\"" << Num(y - 12) << "\" x2=\"" << x + 13
        << "\" y2=\"" << Num(y + 3) << "\" stroke=\"" << kResetColour
        << "\" stroke-width=\"1.6\"/>\n";
  }
  if (m.finding) {
    entry(20, "finding, by its number");
    Ring(svg, x + 13, y - 4, 7);
  }

  y += 30;
  Text(svg, x, y, "Gliders at the end", " font-size=\"14\" font-weight=\"bold\" fill=\"#37474f\"");
  y += 6;
  for (std::size_t i = 0; i < r.gliders.size(); ++i) {
    const GliderTrack& g = r.gliders[i];
    y += 20;
    svg << "<rect x=\"" << x << "\" y=\"" << y - 11
        << "\" width=\"14\" height=\"14\" rx=\"3\" fill=\"" << Colour(i) << "\"/>\n";
    std::string what;
    char buffer[96];
    if (!g.alive) {
      std::snprintf(buffer, sizeof buffer, "handed back at %s", Clock(*g.takenBack).c_str());
      what = buffer;
    } else {
      std::snprintf(buffer, sizeof buffer, "%s, %.0f m up", GliderStateName(g.state), g.height);
      what = g.state == GliderState::kLinedUp || g.state == GliderState::kLanded
                 ? GliderStateName(g.state)
                 : buffer;
    }
    Text(svg, x + 22, y,
         g.name + (r.gliders.size() > 3 ? " (fleet " + std::to_string(g.fleet) + ")" : ""),
         " font-size=\"12\" font-weight=\"bold\"");
    Text(svg, x + 22, y + 15, what, " font-size=\"11\" fill=\"#5f6368\"");
    y += 14;
    if (y > top + 700) break;
  }
  y += 30;
  Text(svg, x, y,
       r.violations.empty() ? "no contract violations"
                            : std::to_string(r.violations.size()) + " contract violations",
       r.violations.empty() ? " font-size=\"12\" fill=\"#188038\""
                            : " font-size=\"12\" font-weight=\"bold\" fill=\"#d93025\"");
  return y;
}

// The findings under the height chart, numbered as on the pictures; returns
// where the list ends.
double DrawFindings(std::ostringstream& svg, const FlightRecord& r, double top) {
  const std::vector<Finding>& findings = r.analysis.findings;
  if (findings.empty()) return top;
  Text(svg, kMapLeft, top, "Findings", " font-size=\"14\" font-weight=\"bold\" fill=\"#37474f\"");
  double y = top + 4;
  const std::size_t shown = 14;
  for (std::size_t i = 0; i < findings.size() && i < shown; ++i) {
    y += 17;
    char time[32];
    std::snprintf(time, sizeof time, "%.2f s", findings[i].time);
    Text(svg, kMapLeft, y, std::to_string(i + 1),
         std::string(" font-size=\"12\" font-weight=\"bold\" fill=\"") + kFindingColour + "\"");
    Text(svg, kMapLeft + 26, y, time, " font-size=\"12\" fill=\"#5f6368\"");
    Text(svg, kMapLeft + 100, y, findings[i].text, " font-size=\"12\"");
  }
  std::size_t rest =
      findings.size() - std::min(findings.size(), shown) + std::size_t(r.analysis.unlisted);
  if (rest > 0) {
    y += 17;
    Text(svg, kMapLeft + 26, y, std::to_string(rest) + " more in the flight log",
         " font-size=\"12\" fill=\"#5f6368\"");
  }
  return y;
}

// The gliders the user chose: those of the fleet built last.
int ChosenGliders(const FlightRecord& r, int* fleets) {
  int last = 0;
  for (const GliderTrack& g : r.gliders) last = std::max(last, g.fleet);
  int count = 0;
  for (const GliderTrack& g : r.gliders) count += g.fleet == last ? 1 : 0;
  *fleets = last;
  return count;
}

}  // namespace

std::string LineColour(std::size_t index) { return Colour(index); }

std::string RenderPlot(const FlightRecord& r, const std::string& idPrefix) {
  // The map is at least as tall as the column beside it, close-up included.
  std::ostringstream side;
  double sideBottom = DrawSide(side, r, kMapTop + 6) + 34 + kCloseUpHeight;
  MapFrame map = FitMap(r, std::max(kMapMinHeight, sideBottom - kMapTop));
  map.id = idPrefix + "map";

  std::ostringstream svg;
  std::string title = r.scenario.title.empty() ? r.scenario.file : r.scenario.title;
  Text(svg, kMapLeft, 32, title, " font-size=\"20\" font-weight=\"bold\" fill=\"#202124\"");
  int fleets = 0;
  int chosen = ChosenGliders(r, &fleets);
  char sub[240];
  std::snprintf(sub, sizeof sub, "%s · %d frames a second · %s · %d glider%s%s",
                r.scenario.file.c_str(), r.scenario.frameRate, Clock(r.endTime).c_str(), chosen,
                chosen == 1 ? "" : "s",
                fleets > 1 ? (", fleet built " + std::to_string(fleets) + " times").c_str() : "");
  Text(svg, kMapLeft, 54, sub, " font-size=\"12\" fill=\"#5f6368\"");
  DrawMap(svg, r, map, true);
  double closeUpTop = DrawSide(svg, r, kMapTop + 6) + 34;
  double closeUpBottom = closeUpTop;
  // A close-up of the line-up when the big map shows it small.
  if (map.scale < 0.5) {
    double north = r.scenario.startX, east = r.scenario.startY;
    for (const GliderTrack& g : r.gliders) {
      if (g.linedUp) {
        north = g.linedUp->position.x;
        east = g.linedUp->position.y;
        break;
      }
    }
    Text(svg, kSideLeft, closeUpTop - 10, "Around the line-up",
         " font-size=\"14\" font-weight=\"bold\" fill=\"#37474f\"");
    closeUpBottom = closeUpTop + kCloseUpHeight;
    MapFrame close =
        CloseUp(north, east + 150, 500, kSideLeft, closeUpTop, kSideWidth, kCloseUpHeight);
    close.id = idPrefix + "closeup";
    DrawMap(svg, r, close, false);
  }
  double profileTop = std::max(kMapTop + map.height, closeUpBottom) + 56;
  DrawProfile(svg, r, profileTop);
  double total = DrawFindings(svg, r, profileTop + kProfileHeight + 50) + 30;

  std::ostringstream out;
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\""
      << Num(total) << "\" viewBox=\"0 0 " << kWidth << " " << Num(total)
      << "\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n";
  out << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  out << svg.str() << "</svg>\n";
  return out.str();
}

std::string RenderLagPlot(const std::string& title, const std::vector<LagLine>& lines,
                          double endTime, const std::string& idPrefix) {
  const double left = 70, top = 60, width = kWidth - left - 200, height = 300;
  double end = std::max(endTime, 1.0);
  // The range the lines mostly show: the largest lag once each glider has
  // caught up with the tow plane (a hook may snap the heading round).
  double range = 1, beyond = 0;
  for (const LagLine& line : lines) {
    range = std::max(range, SettledLag(*line.points));
    for (const LagPoint& p : *line.points) beyond = std::max(beyond, std::fabs(p.lag));
  }
  double step = NiceStep(2 * range, 6);
  range = std::ceil(range * 1.1 / step) * step;
  auto X = [&](double t) { return left + t / end * width; };
  auto Y = [&](double lag) {
    return top + height / 2 - std::clamp(lag, -range, range) / range * (height / 2);
  };
  std::ostringstream svg;
  double total = top + height + 70;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\""
      << Num(total) << "\" viewBox=\"0 0 " << kWidth << " " << Num(total)
      << "\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n";
  svg << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg << "<clipPath id=\"" << idPrefix << "lag\"><rect x=\"" << left << "\" y=\"" << top - 2
      << "\" width=\"" << width << "\" height=\"" << height + 4 << "\"/></clipPath>\n";
  Text(svg, left, 28, title, " font-size=\"16\" font-weight=\"bold\" fill=\"#202124\"");
  Text(svg, left, 46,
       "degrees the glider's heading trails the tow plane's, positive: it has yet to turn right" +
           std::string(beyond > range ? "; lags beyond ±" + Num(range) + "° (up to " + Num(beyond) +
                                            "°) drawn at the edge"
                                      : ""),
       " font-size=\"11\" fill=\"#5f6368\"");
  DrawTimeGrid(svg, {left, top, width, height}, end, {-range, range, step}, X, Y,
               [](double v) { return Num(v) + "°"; });
  svg << "<g clip-path=\"url(#" << idPrefix << "lag)\">\n";
  for (const LagLine& line : lines) {
    std::string points;
    auto flush = [&]() {
      if (points.empty()) return;
      svg << "<polyline points=\"" << points << "\" fill=\"none\" stroke=\"" << line.colour
          << "\" stroke-width=\"1.6\" stroke-linejoin=\"round\"/>\n";
      points.clear();
    };
    for (const LagPoint& p : *line.points) {
      if (p.startsTow) flush();
      points += Num(X(p.time)) + "," + Num(Y(p.lag)) + " ";
    }
    flush();
  }
  svg << "</g>\n";
  double ly = top + 10;
  for (const LagLine& line : lines) {
    svg << "<line x1=\"" << left + width + 20 << "\" y1=\"" << Num(ly) << "\" x2=\""
        << left + width + 46 << "\" y2=\"" << Num(ly) << "\" stroke=\"" << line.colour
        << "\" stroke-width=\"2\"/>\n";
    Text(svg, left + width + 52, ly + 4, line.label, " font-size=\"12\"");
    ly += 20;
  }
  svg << "</svg>\n";
  return svg.str();
}

std::string RenderFlightLagPlot(const FlightRecord& r, const std::string& idPrefix) {
  // A line a glider object, in its colour on the flight picture.
  std::vector<std::vector<LagPoint>> split(r.gliders.size());
  for (const LagPoint& p : r.analysis.lag) {
    for (std::size_t i = 0; i < r.gliders.size(); ++i) {
      if (r.gliders[i].objectId == p.objectId) split[i].push_back(p);
    }
  }
  std::vector<LagLine> lines;
  for (std::size_t i = 0; i < r.gliders.size(); ++i) {
    if (split[i].empty()) continue;
    split[i].front().startsTow = true;
    lines.push_back(
        {r.gliders[i].name +
             (r.gliders.size() > 3 ? " (fleet " + std::to_string(r.gliders[i].fleet) + ")" : ""),
         Colour(i), &split[i]});
  }
  return RenderLagPlot("Heading lag behind the tow plane", lines, r.endTime, idPrefix);
}

}  // namespace runner
