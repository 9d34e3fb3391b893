#include "runner/report/label_placer.h"

namespace runner::plot {

void PlaceLabel(std::ostringstream& svg, LabelPlacer& placer, const Box& bounds, double x, double y,
                const std::string& text, double charWidth, double height, double gap,
                const std::string& style) {
  PlaceLabel(svg, placer, bounds, x, y, std::vector<std::string>{text}, charWidth, height, gap,
             style);
}

void PlaceLabel(std::ostringstream& svg, LabelPlacer& placer, const Box& bounds, double x, double y,
                const std::vector<std::string>& lines, double charWidth, double height, double gap,
                const std::string& style) {
  std::size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  double w = charWidth * double(longest), h = height * double(lines.size());
  std::vector<Box> places;
  for (double out : {gap, gap + 10, gap + 22, gap + 36, gap + 54, gap + 76, gap + 104}) {
    places.push_back({x + out, y - h / 2, w, h});
    places.push_back({x - out - w, y - h / 2, w, h});
    places.push_back({x - w / 2, y - out - h, w, h});
    places.push_back({x - w / 2, y + out, w, h});
    places.push_back({x + out, y - out - h, w, h});
    places.push_back({x - out - w, y - out - h, w, h});
    places.push_back({x + out, y + out, w, h});
    places.push_back({x - out - w, y + out, w, h});
    // Straight above or below, the label starting or ending there.
    places.push_back({x - 3, y - out - h, w, h});
    places.push_back({x + 3 - w, y - out - h, w, h});
    places.push_back({x - 3, y + out, w, h});
    places.push_back({x + 3 - w, y + out, w, h});
  }
  // A place past an edge moves inside it, so that a mark at the edge keeps
  // its places beside it.
  for (Box& b : places) {
    b.x = std::clamp(b.x, bounds.x, std::max(bounds.x, bounds.x + bounds.w - b.w));
    b.y = std::clamp(b.y, bounds.y, std::max(bounds.y, bounds.y + bounds.h - b.h));
  }
  // A leader goes from the mark to the label's nearest point.
  auto leaderEnd = [&](const Box& b) {
    return std::make_pair(std::clamp(x, b.x, b.x + b.w), std::clamp(y, b.y, b.y + b.h));
  };
  int chosen = placer.Place(places, bounds, [&](std::size_t i) {
    if (i < 12) return 0;
    auto [lx, ly] = leaderEnd(places[i]);
    return placer.SegmentCost(x, y, lx, ly, gap - 1) * 40;
  });
  if (chosen < 0) return;
  const Box& b = places[std::size_t(chosen)];
  if (chosen >= 12) {
    auto [lx, ly] = leaderEnd(b);
    svg << "<line x1=\"" << Num(x) << "\" y1=\"" << Num(y) << "\" x2=\"" << Num(lx) << "\" y2=\""
        << Num(ly) << "\" stroke=\"#5f6368\" stroke-width=\"0.8\"/>\n";
    placer.MarkSegment(x, y, lx, ly);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Text(svg, b.x, b.y + height * (double(i) + 0.78), lines[i],
         style + " stroke=\"#ffffff\" stroke-width=\"3\" paint-order=\"stroke\"");
  }
}

}  // namespace runner::plot
