// The height over time under the ground track.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runner/report/plot_parts.h"

namespace runner::plot {

void DrawProfile(std::ostringstream& svg, const FlightRecord& r, double top) {
  const double left = kMapLeft, width = kWidth - kMapLeft - 20, height = kProfileHeight;
  LabelPlacer placer(kWidth, top + height + 40);
  Box bounds{left + 1, top + 1, width - 2, height - 2};
  double field = r.scenario.elevation;
  // The release threshold matters once a glider is towed: then the axis
  // reaches above it; else it fits the flight alone.
  bool towed = false;
  for (const GliderTrack& g : r.gliders) towed = towed || !g.attached.empty() || g.released;
  double maxHeight = 0, minHeight = 0;
  for (const TrackPoint& p : r.towTrack) {
    maxHeight = std::max(maxHeight, p.position.altitude - field);
    if (towed) maxHeight = std::max(maxHeight, p.ground - field + 10 + 5);
    minHeight = std::min(minHeight, p.ground - field);
  }
  for (const GliderTrack& g : r.gliders) {
    for (const GliderPoint& p : g.points)
      maxHeight = std::max(maxHeight, p.position.altitude - field);
  }
  maxHeight = std::max(maxHeight, minHeight + 4);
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

  // The ground under the tow plane, and the release threshold above it
  // once it matters.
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
    if (towed) {
      svg << "<polyline points=\"" << threshold
          << "\" fill=\"none\" stroke=\"#d93025\" stroke-width=\"1\" stroke-dasharray=\"2 3\"/>\n";
      MarkTrack(placer, r.towTrack, px, pg);
    }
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
    SpotRing(svg, r, spot, 8);
    placer.MarkKeepClear(spot.x, spot.y, 9);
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
  // The threshold's label above its line, where it covers no ring, mark or
  // line: findings near the ground are often right under it.
  if (towed && !r.towTrack.empty()) {
    std::string label = "release only above ground + 10 m";
    double w = 6.0 * double(label.size());
    std::vector<Box> places;
    for (int k = 0; k < 12; ++k) {
      const TrackPoint& p = r.towTrack[r.towTrack.size() * std::size_t(k) / 12];
      double x = std::min(left + 4 + width * k / 12, left + width - w - 4);
      places.push_back({x, Y(p.ground - field + 10) - 14, w, 12});
    }
    // Not over a finding's ring: its label's leader would have to cross it.
    int chosen = placer.Place(places, bounds, [&](std::size_t i) {
      const Box& b = places[i];
      bool over = std::any_of(spots.begin(), spots.end(), [&](const FindingSpot& spot) {
        return spot.x > b.x - 24 && spot.x < b.x + b.w + 24;
      });
      return over ? 1000 : 0;
    });
    const Box& b = places[std::size_t(std::max(chosen, 0))];
    Text(svg, b.x, b.y + 10, label,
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
        svg, placer, bounds, spot.x, spot.y, SpotLines(r, spot), 6.6, 12, 9,
        std::string(" font-size=\"11\" font-weight=\"bold\" fill=\"") + kFindingColour + "\"");
  }
}

}  // namespace runner::plot
