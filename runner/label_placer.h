// Where the labels of a picture go, so that none covers a line, a mark or
// another label.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "runner/svg_kit.h"

namespace runner::plot {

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

// Places a label of `text` near (x, y): right, left, above, below and
// further out, the first place that covers no line, mark or label.
void PlaceLabel(std::ostringstream& svg, LabelPlacer& placer, const Box& bounds, double x, double y,
                const std::string& text, double charWidth, double height, double gap,
                const std::string& style);

}  // namespace runner::plot
