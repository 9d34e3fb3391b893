#include "runner/plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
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

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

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

// Draws a glider's moving phases as separate lines: dashed while towed,
// solid in free flight.
template <typename Xf, typename Yf>
void GliderLines(std::ostringstream& svg, const GliderTrack& g, const std::string& colour, Xf x,
                 Yf y) {
  std::size_t i = 0;
  while (i < g.points.size()) {
    TrackPhase phase = g.points[i].phase;
    std::size_t j = i;
    while (j < g.points.size() && g.points[j].phase == phase) ++j;
    // Join each run to the point before it, so that the phases meet.
    std::size_t from = i > 0 ? i - 1 : i;
    if (phase == TrackPhase::kTowed) {
      svg << "<polyline points=\"" << Polyline(g.points, from, j, x, y)
          << "\" fill=\"none\" stroke=\"" << colour
          << "\" stroke-width=\"1.6\" stroke-dasharray=\"5 3\" stroke-opacity=\"0.85\"/>\n";
    } else if (phase == TrackPhase::kFree) {
      svg << "<polyline points=\"" << Polyline(g.points, from, j, x, y)
          << "\" fill=\"none\" stroke=\"" << colour
          << "\" stroke-width=\"2.6\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n";
    }
    i = j;
  }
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
  svg << "<text x=\"" << Num(x) << "\" y=\"" << Num(y) << "\"" << style << ">" << Escape(text)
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

// The ground track in a frame; `labels` adds the release labels, the north
// arrow and the titles that the close-up leaves out.
void DrawMap(std::ostringstream& svg, const FlightRecord& r, const MapFrame& f, bool labels) {
  const Scenario& s = r.scenario;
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

  // Runways.
  for (const ScenarioRunway& runway : s.runways) {
    double x1 = f.X(runway.first.y), y1 = f.Y(runway.first.x);
    double x2 = f.X(runway.second.y), y2 = f.Y(runway.second.x);
    double length = std::hypot(x2 - x1, y2 - y1);
    double half = std::max(3.0, runway.width * f.scale / 2);
    double nx = -(y2 - y1) / length * half, ny = (x2 - x1) / length * half;
    svg << "<path d=\"M" << Num(x1 + nx) << "," << Num(y1 + ny) << " L" << Num(x2 + nx) << ","
        << Num(y2 + ny) << " L" << Num(x2 - nx) << "," << Num(y2 - ny) << " L" << Num(x1 - nx)
        << "," << Num(y1 - ny) << " Z\" fill=\"#78909c\" stroke=\"#546e7a\"/>\n";
    svg << "<line x1=\"" << Num(x1) << "\" y1=\"" << Num(y1) << "\" x2=\"" << Num(x2) << "\" y2=\""
        << Num(y2) << "\" stroke=\"#ffffff\" stroke-width=\"1\" stroke-dasharray=\"6 5\"/>\n";
    // Each end's number just outside it, away from the other end.
    double ux = (x2 - x1) / length, uy = (y2 - y1) / length;
    Text(svg, x1 - ux * (half + 12), y1 - uy * (half + 12) + 4,
         RunwayLabel(runway.first.headingDegrees),
         " text-anchor=\"middle\" font-size=\"12\" font-weight=\"bold\" fill=\"#37474f\"");
    Text(svg, x2 + ux * (half + 12), y2 + uy * (half + 12) + 4,
         RunwayLabel(runway.second.headingDegrees),
         " text-anchor=\"middle\" font-size=\"12\" font-weight=\"bold\" fill=\"#37474f\"");
  }

  auto mx = [&](const TrackPoint& p) { return f.Xp(p.position); };
  auto my = [&](const TrackPoint& p) { return f.Yp(p.position); };

  // The tow plane.
  if (!r.towTrack.empty()) {
    svg << "<polyline points=\"" << Polyline(r.towTrack, 0, r.towTrack.size(), mx, my)
        << "\" fill=\"none\" stroke=\"" << kTowColour
        << "\" stroke-width=\"2.2\" stroke-linejoin=\"round\" stroke-opacity=\"0.9\"/>\n";
  }

  // The gliders: lines first, markers above every line.
  for (std::size_t i = 0; i < r.gliders.size(); ++i) {
    GliderLines(svg, r.gliders[i], Colour(i), mx, my);
  }
  if (!r.towTrack.empty()) {
    const TrackPoint& start = r.towTrack.front();
    Circle(svg, mx(start), my(start), 4, "#ffffff", kTowColour, 2);
    const TrackPoint& last = r.towTrack.back();
    double heading = 0;
    if (r.towTrack.size() > 1) {
      const TrackPoint& before = r.towTrack[r.towTrack.size() - 2];
      heading =
          std::atan2(last.position.y - before.position.y, last.position.x - before.position.x);
    }
    Arrow(svg, mx(last), my(last), heading, kTowColour);
  }
  for (std::size_t i = 0; i < r.gliders.size(); ++i) {
    const GliderTrack& g = r.gliders[i];
    std::string c = Colour(i);
    if (g.linedUp) Square(svg, mx(*g.linedUp), my(*g.linedUp), 3.5, "#ffffff", c);
    for (const TrackPoint& a : g.attached) Circle(svg, mx(a), my(a), 5, c, "#ffffff", 1.8);
    for (const TrackPoint& h : g.held) HollowTriangle(svg, mx(h), my(h), 7, c);
    if (g.touchedDown) Cross(svg, mx(*g.touchedDown), my(*g.touchedDown), 5, c);
    if (g.stopped) Square(svg, mx(*g.stopped), my(*g.stopped), 3, c, c);
    if (g.alive && g.state == GliderState::kFlying && !g.points.empty()) {
      const GliderPoint& last = g.points.back();
      Arrow(svg, mx(last), my(last), g.orientation.heading, c);
    }
  }
  std::vector<Box> taken;
  for (std::size_t i = 0; i < r.gliders.size(); ++i) {
    const GliderTrack& g = r.gliders[i];
    if (!g.released) continue;
    double x = mx(*g.released), y = my(*g.released);
    Triangle(svg, x, y, labels ? 8 : 6, Colour(i));
    if (!labels) continue;
    char label[64];
    std::snprintf(label, sizeof label, "%s released, %.0f m", g.name.c_str(),
                  g.released->position.altitude - g.released->ground);
    // The first place round the marker, inside the map, that no other
    // label takes.
    double w = 7.2 * double(std::strlen(label)), h = 14;
    struct Place {
      double dx, dy;
      bool end;
    };
    const Place places[] = {{11, -6, false},  {-11, -6, true},  {11, 18, false}, {-11, 18, true},
                            {11, -22, false}, {-11, -22, true}, {11, 34, false}, {-11, 34, true}};
    Place chosen = places[0];
    for (const Place& p : places) {
      Box box{p.end ? x + p.dx - w : x + p.dx, y + p.dy - h + 3, w, h};
      bool inside = box.x >= f.left && box.x + box.w <= f.left + f.width && box.y >= f.top &&
                    box.y + box.h <= f.top + f.height;
      bool free = std::none_of(taken.begin(), taken.end(),
                               [&](const Box& other) { return other.Overlaps(box); });
      if (inside && free) {
        chosen = p;
        break;
      }
    }
    double lx = chosen.end ? x + chosen.dx - w : x + chosen.dx;
    taken.push_back({lx, y + chosen.dy - h + 3, w, h});
    Text(svg, x + chosen.dx, y + chosen.dy, label,
         std::string(chosen.end ? " text-anchor=\"end\"" : "") +
             " font-size=\"12\" font-weight=\"bold\" fill=\"#202124\" stroke=\"#ffffff\""
             " stroke-width=\"3\" paint-order=\"stroke\"");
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

void DrawProfile(std::ostringstream& svg, const FlightRecord& r, double top) {
  const double left = kMapLeft, width = kWidth - kMapLeft - 20, height = kProfileHeight;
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
  double top_h = std::ceil(maxHeight * 1.08 / hStep) * hStep;
  double bottom_h = std::floor(minHeight / hStep) * hStep;
  double end = std::max(r.endTime, 1.0);
  auto X = [&](double t) { return left + t / end * width; };
  auto Y = [&](double h) { return top + height - (h - bottom_h) / (top_h - bottom_h) * height; };

  Text(svg, left, top - 10, "Height above the field over time",
       " font-size=\"14\" font-weight=\"bold\" fill=\"#37474f\"");
  svg << "<rect x=\"" << left << "\" y=\"" << top << "\" width=\"" << width << "\" height=\""
      << height << "\" fill=\"#fbfcfd\" stroke=\"#b0bec5\"/>\n";
  svg << "<g stroke=\"#e3e8ec\" stroke-width=\"1\">\n";
  for (double h = bottom_h; h <= top_h + 1e-9; h += hStep) {
    svg << "<line x1=\"" << left << "\" y1=\"" << Num(Y(h)) << "\" x2=\"" << left + width
        << "\" y2=\"" << Num(Y(h)) << "\"/>\n";
  }
  double tStep = TimeStep(end);
  for (double t = 0; t <= end + 1e-9; t += tStep) {
    svg << "<line x1=\"" << Num(X(t)) << "\" y1=\"" << top << "\" x2=\"" << Num(X(t)) << "\" y2=\""
        << top + height << "\"/>\n";
  }
  svg << "</g>\n<g font-size=\"11\" fill=\"#607d8b\">\n";
  for (double h = bottom_h; h <= top_h + 1e-9; h += hStep) {
    Text(svg, left - 6, Y(h) + 4, Distance(h), " text-anchor=\"end\"");
  }
  for (double t = 0; t <= end + 1e-9; t += tStep) {
    Text(svg, X(t), top + height + 16, Clock(t), " text-anchor=\"middle\"");
  }
  svg << "</g>\n";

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
    Text(svg, left + 4, Y(r.towTrack.front().ground - field + 10) - 4,
         "release only above ground + 10 m", " font-size=\"10\" fill=\"#d93025\"");
  }

  auto px = [&](const TrackPoint& p) { return X(p.time); };
  auto py = [&](const TrackPoint& p) { return Y(p.position.altitude - field); };
  if (!r.towTrack.empty()) {
    svg << "<polyline points=\"" << Polyline(r.towTrack, 0, r.towTrack.size(), px, py)
        << "\" fill=\"none\" stroke=\"" << kTowColour << "\" stroke-width=\"2\"/>\n";
  }
  for (std::size_t i = 0; i < r.gliders.size(); ++i) {
    GliderLines(svg, r.gliders[i], Colour(i), px, py);
  }
  for (std::size_t i = 0; i < r.gliders.size(); ++i) {
    const GliderTrack& g = r.gliders[i];
    std::string c = Colour(i);
    for (const TrackPoint& h : g.held) HollowTriangle(svg, px(h), py(h), 6, c);
    for (const TrackPoint& a : g.attached) Circle(svg, px(a), py(a), 4.5, c, "#ffffff", 1.6);
    if (g.touchedDown) Cross(svg, px(*g.touchedDown), py(*g.touchedDown), 4.5, c);
    if (g.released) Triangle(svg, px(*g.released), py(*g.released), 7, c);
  }

  // The on-screen messages along the top edge, each label in the first row
  // where it fits beside its line without covering another.
  std::vector<Box> taken;
  for (const ShownMessage& m : r.messages) {
    double x = X(m.time);
    svg << "<line x1=\"" << Num(x) << "\" y1=\"" << top << "\" x2=\"" << Num(x) << "\" y2=\""
        << top + height
        << "\" stroke=\"#5f6368\" stroke-width=\"0.8\" stroke-dasharray=\"1 3\"/>\n";
    std::string text = m.text + (m.repeats > 1 ? " ×" + std::to_string(m.repeats) : "");
    double w = 6.2 * double(text.size());
    // Right of the line in the first four rows, then left of it, then lower.
    std::vector<std::pair<int, bool>> places;
    for (int row = 0; row < 4; ++row) places.push_back({row, false});
    for (int row = 0; row < 4; ++row) places.push_back({row, true});
    for (int row = 4; row < 12; ++row) {
      places.push_back({row, false});
      places.push_back({row, true});
    }
    Box box{};
    bool atEnd = false;
    for (const auto& [row, e] : places) {
      Box b{e ? x - 3 - w : x + 3, top + 3 + row * 13, w, 13};
      bool fits = b.x >= left && b.x + b.w <= left + width;
      if (fits &&
          std::none_of(taken.begin(), taken.end(), [&](const Box& o) { return o.Overlaps(b); })) {
        box = b;
        atEnd = e;
        break;
      }
    }
    if (box.w == 0) continue;  // no room left: the line alone
    taken.push_back(box);
    Text(svg, atEnd ? x - 3 : x + 3, box.y + 10, text,
         std::string(atEnd ? " text-anchor=\"end\"" : "") +
             " font-size=\"10\" fill=\"#3c4043\" stroke=\"#fbfcfd\" stroke-width=\"3\""
             " paint-order=\"stroke\"");
  }
}

// The legend and the gliders' final states; returns where it ends.
double DrawSide(std::ostringstream& svg, const FlightRecord& r, double top) {
  double x = kSideLeft, y = top;
  Text(svg, x, y, "Legend", " font-size=\"14\" font-weight=\"bold\" fill=\"#37474f\"");
  y += 22;
  svg << "<line x1=\"" << x << "\" y1=\"" << y - 4 << "\" x2=\"" << x + 26 << "\" y2=\"" << y - 4
      << "\" stroke=\"" << kTowColour << "\" stroke-width=\"2.2\"/>\n";
  Text(svg, x + 34, y, "tow plane (the user aircraft)", " font-size=\"12\"");
  y += 18;
  svg << "<line x1=\"" << x << "\" y1=\"" << y - 4 << "\" x2=\"" << x + 26 << "\" y2=\"" << y - 4
      << "\" stroke=\"#5f6368\" stroke-width=\"1.6\" stroke-dasharray=\"5 3\"/>\n";
  Text(svg, x + 34, y, "glider on tow", " font-size=\"12\"");
  y += 18;
  svg << "<line x1=\"" << x << "\" y1=\"" << y - 4 << "\" x2=\"" << x + 26 << "\" y2=\"" << y - 4
      << "\" stroke=\"#5f6368\" stroke-width=\"2.6\"/>\n";
  Text(svg, x + 34, y, "glider in free flight", " font-size=\"12\"");
  y += 20;
  Square(svg, x + 13, y - 4, 3.5, "#ffffff", "#5f6368");
  Text(svg, x + 34, y, "lined up", " font-size=\"12\"");
  y += 18;
  Circle(svg, x + 13, y - 4, 5, "#5f6368", "#ffffff", 1.8);
  Text(svg, x + 34, y, "hooked (attach)", " font-size=\"12\"");
  y += 19;
  Triangle(svg, x + 13, y - 4, 7, "#5f6368");
  Text(svg, x + 34, y, "released (detach)", " font-size=\"12\"");
  y += 19;
  HollowTriangle(svg, x + 13, y - 4, 6, "#5f6368");
  Text(svg, x + 34, y, "detach too low: held", " font-size=\"12\"");
  y += 18;
  Cross(svg, x + 13, y - 4, 4.5, "#5f6368");
  Text(svg, x + 34, y, "touched down", " font-size=\"12\"");

  y += 34;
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
      std::snprintf(buffer, sizeof buffer, "taken back at %s", Clock(*g.takenBack).c_str());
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
    if (y > top + 560) break;
  }
  y += 30;
  Text(svg, x, y,
       r.violations.empty() ? "no contract violations"
                            : std::to_string(r.violations.size()) + " contract violations",
       r.violations.empty() ? " font-size=\"12\" fill=\"#188038\""
                            : " font-size=\"12\" font-weight=\"bold\" fill=\"#d93025\"");
  return y;
}

}  // namespace

std::string RenderPlot(const FlightRecord& r) {
  // The map is at least as tall as the column beside it, close-up included.
  std::ostringstream side;
  double sideBottom = DrawSide(side, r, kMapTop + 6) + 34 + kCloseUpHeight;
  MapFrame map = FitMap(r, std::max(kMapMinHeight, sideBottom - kMapTop));

  std::ostringstream svg;
  std::string title = r.scenario.title.empty() ? r.scenario.file : r.scenario.title;
  Text(svg, kMapLeft, 32, title, " font-size=\"20\" font-weight=\"bold\" fill=\"#202124\"");
  char sub[200];
  std::snprintf(sub, sizeof sub, "%s · %d frames a second · %s · %d glider%s",
                r.scenario.file.c_str(), r.scenario.frameRate, Clock(r.endTime).c_str(),
                int(r.gliders.size()), r.gliders.size() == 1 ? "" : "s");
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
    DrawMap(svg, r,
            CloseUp(north, east + 150, 500, kSideLeft, closeUpTop, kSideWidth, kCloseUpHeight),
            false);
  }
  double profileTop = std::max(kMapTop + map.height, closeUpBottom) + 56;
  DrawProfile(svg, r, profileTop);
  double total = profileTop + kProfileHeight + 34;

  std::ostringstream out;
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\""
      << Num(total) << "\" viewBox=\"0 0 " << kWidth << " " << Num(total)
      << "\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n";
  out << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  out << svg.str() << "</svg>\n";
  return out.str();
}

}  // namespace runner
