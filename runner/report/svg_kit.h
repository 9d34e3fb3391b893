// The SVG kit the pictures are drawn with: numbers as SVG writes them, round
// steps for grids and scale bars, times and distances as labels, the marks
// (circle, triangle, diamond, cross, square, arrowhead), text, polylines
// and the frame and grid of a chart over time. It knows nothing of flights.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace runner::plot {

// A value to one decimal, as every coordinate is written.
std::string Num(double value);

// A round step for about `lines` grid lines over `span`.
double NiceStep(double span, int lines);
// The largest round length not above `length`, for scale bars.
double RoundDown(double length);
// A step for the time axis: a round number of seconds, at most 10 of them.
double TimeStep(double end);

// "300 m", "1.5 km".
std::string Distance(double metres);
// "45 s", "410.07 s": every time of the report is in seconds, as in the log.
std::string Seconds(double seconds, int decimals = 2);

// A label's place on the picture.
struct Box {
  double x, y, w, h;
};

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

// A glider handed back to the host: a diamond.
void Diamond(std::ostringstream& svg, double x, double y, double r, const std::string& colour);
void Circle(std::ostringstream& svg, double x, double y, double r, const std::string& fill,
            const std::string& stroke, double width = 1.5);
void Triangle(std::ostringstream& svg, double x, double y, double r, const std::string& fill);
// A glider held, unreleased: the release marker, hollow.
void HollowTriangle(std::ostringstream& svg, double x, double y, double r,
                    const std::string& colour);
void Cross(std::ostringstream& svg, double x, double y, double r, const std::string& colour);
void Square(std::ostringstream& svg, double x, double y, double r, const std::string& fill,
            const std::string& stroke);
// `text` escaped, at (x, y), with `style`'s attributes.
void Text(std::ostringstream& svg, double x, double y, const std::string& text,
          const std::string& style = "");
// An arrowhead at (x, y) pointing along a compass heading.
void Arrow(std::ostringstream& svg, double x, double y, double heading, const std::string& fill);

// The values a chart's grid marks: from `low` to `high` by `step`.
struct GridValues {
  double low, high, step;
};

// The frame and grid of a chart over time, with their labels: a line across
// for each value (Y places it, `label` writes it) and a line down for each
// round time step from 0 to `end` (X places it).
void DrawTimeGrid(std::ostringstream& svg, const Box& frame, double end, const GridValues& values,
                  const std::function<double(double)>& X, const std::function<double(double)>& Y,
                  const std::function<std::string(double)>& label);

}  // namespace runner::plot
