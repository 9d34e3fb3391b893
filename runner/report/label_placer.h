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

#include "runner/report/svg_kit.h"

namespace runner::plot {

// Where labels may go: a grid of cells over the picture, each taken by a
// line, a mark or a label drawn there. A label goes to the first of its
// candidate places that covers nothing, else to the one covering least.
class LabelPlacer {
 public:
  static constexpr double kCell = 3;
  // What takes a cell: a line or a mark, or a label.
  static constexpr unsigned char kLine = 1, kLabel = 2;
  static constexpr int kLabelCost = 20;
  LabelPlacer(double width, double height)
      : columns_(std::size_t(width / kCell) + 1),
        rows_(std::size_t(height / kCell) + 1),
        cells_(columns_ * rows_, 0) {}

  void MarkBox(const Box& b) {
    ForCells(b, [](unsigned char& c) { c = std::max<unsigned char>(c, kLine); });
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
  // The cells the box covers that something takes, a label's many times a
  // line's; a box beyond `bounds` costs more than any.
  int Cost(const Box& b, const Box& bounds) const {
    if (b.x < bounds.x || b.y < bounds.y || b.x + b.w > bounds.x + bounds.w ||
        b.y + b.h > bounds.y + bounds.h) {
      return std::numeric_limits<int>::max();
    }
    int cost = 0;
    Cells range = RangeOf(b);
    for (long r = range.r0; r <= range.r1; ++r) {
      for (long c = range.c0; c <= range.c1; ++c) {
        unsigned char cell = cells_[std::size_t(r) * columns_ + std::size_t(c)];
        cost += cell == kLabel ? kLabelCost : cell;
      }
    }
    return cost;
  }
  // The cells a line from (x1, y1) to (x2, y2) crosses that a label takes,
  // leaving out its first `skip` units (the mark it starts from): a leader
  // may cross a line, but should cross no label.
  int SegmentCost(double x1, double y1, double x2, double y2, double skip) const {
    double length = std::hypot(x2 - x1, y2 - y1);
    if (length <= skip) return 0;
    int steps = std::max(1, int((length - skip) / kCell));
    int cost = 0;
    for (int i = 0; i <= steps; ++i) {
      double t = (skip + (length - skip) * i / steps) / length;
      Cells c = RangeOf({x1 + (x2 - x1) * t, y1 + (y2 - y1) * t, 0, 0});
      cost += cells_[std::size_t(c.r0) * columns_ + std::size_t(c.c0)] == kLabel ? 1 : 0;
    }
    return cost;
  }
  // The index of the chosen candidate, or -1 when none is inside the bounds;
  // the chosen box is taken. `extra` adds a cost of its own to each
  // candidate (a leader line to it).
  template <typename Extra>
  int Place(const std::vector<Box>& candidates, const Box& bounds, Extra extra) {
    int best = -1;
    long bestCost = std::numeric_limits<long>::max();
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      int inside = Cost(candidates[i], bounds);
      if (inside == std::numeric_limits<int>::max()) continue;
      long cost = long(inside) + long(extra(i));
      if (cost < bestCost) {
        best = int(i);
        bestCost = cost;
        if (cost == 0) break;
      }
    }
    if (best >= 0) Take(candidates[std::size_t(best)]);
    return best;
  }
  int Place(const std::vector<Box>& candidates, const Box& bounds) {
    return Place(candidates, bounds, [](std::size_t) { return 0; });
  }
  // Marks a mark that no label may cover, nor a leader cross (a finding's
  // ring), as a label's.
  void MarkKeepClear(double x, double y, double radius) {
    ForCells({x - radius, y - radius, 2 * radius, 2 * radius},
             [](unsigned char& c) { c = kLabel; });
  }
  // Marks a placed label's box, with a margin, as taken.
  void Take(const Box& b) {
    ForCells({b.x - 2, b.y - 1, b.w + 4, b.h + 2}, [](unsigned char& c) { c = kLabel; });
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
// further out, the first place that covers no line, mark or label; a label
// away from its mark gets a leader line, which crosses no label either.
void PlaceLabel(std::ostringstream& svg, LabelPlacer& placer, const Box& bounds, double x, double y,
                const std::string& text, double charWidth, double height, double gap,
                const std::string& style);
// The same for a label of several lines, one under another.
void PlaceLabel(std::ostringstream& svg, LabelPlacer& placer, const Box& bounds, double x, double y,
                const std::vector<std::string>& lines, double charWidth, double height, double gap,
                const std::string& style);

}  // namespace runner::plot
