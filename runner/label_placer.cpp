#include "runner/label_placer.h"

namespace runner::plot {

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

}  // namespace runner::plot
