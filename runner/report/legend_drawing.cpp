// The column beside the ground track: the legend and the gliders at the end.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runner/report/plot_parts.h"

namespace runner::plot {

namespace {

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

}  // namespace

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
  // Another plug-in's objects in the host's words, not Vantorel's: no
  // line-up, no hook, no tow.
  const bool vantorel = r.vantorelRules;
  if (m.towed) {
    entry(18, vantorel ? "on tow" : "pushed by the plug-in each frame");
    line(c, " stroke-width=\"1.6\" stroke-dasharray=\"5 3\"");
  }
  if (m.free) {
    entry(18, "in free flight");
    line(c, " stroke-width=\"2.6\"");
  }
  if (m.linedUp) {
    entry(18, vantorel ? "lined up" : "first placed");
    Square(svg, x + 13, y - 4, 3.5, "#ffffff", c);
  }
  if (m.hooked) {
    entry(18, vantorel ? "hooked (attach)" : "starts moving");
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
    entry(20, "findings, by their numbers");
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
      std::snprintf(buffer, sizeof buffer, "handed back at %s", Seconds(*g.takenBack).c_str());
      what = buffer;
    } else {
      std::snprintf(buffer, sizeof buffer, "%s, %.0f m up", GliderStateName(g.state), g.height);
      what = g.state == GliderState::kLinedUp || g.state == GliderState::kLanded
                 ? GliderStateName(g.state)
                 : buffer;
    }
    Text(svg, x + 22, y,
         g.name + (r.gliders.back().fleet > 1 ? " (fleet " + std::to_string(g.fleet) + ")" : ""),
         " font-size=\"12\" font-weight=\"bold\"");
    Text(svg, x + 22, y + 15, what, " font-size=\"11\" fill=\"#5f6368\"");
    y += 14;
    // The legend's room ends here: the gliders not shown are counted.
    if (y > top + 700 && i + 1 < r.gliders.size()) {
      y += 20;
      std::size_t more = r.gliders.size() - i - 1;
      Text(svg, x, y,
           "and " + std::to_string(more) + " more glider" + (more == 1 ? "" : "s") +
               " (the report lists them all)",
           " font-size=\"12\" fill=\"#5f6368\"");
      break;
    }
  }
  y += 30;
  Text(svg, x, y,
       r.violations.empty() ? "no contract violations"
                            : std::to_string(r.violations.size()) + " contract violations",
       r.violations.empty() ? " font-size=\"12\" fill=\"#188038\""
                            : " font-size=\"12\" font-weight=\"bold\" fill=\"#d93025\"");
  return y;
}

}  // namespace runner::plot
