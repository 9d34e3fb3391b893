#include "runner/report/svg_kit.h"

#include <cmath>
#include <cstdio>

#include "runner/report/markup.h"

namespace runner::plot {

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

// A step for the time axis: a round number of seconds, at most 10 of them.
double TimeStep(double end) {
  for (double step : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0}) {
    if (end / step <= 10) return step;
  }
  return 5000;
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

std::string Seconds(double seconds, int decimals) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*f s", decimals, seconds);
  return buffer;
}

// A glider handed back to the host: a diamond.
void Diamond(std::ostringstream& svg, double x, double y, double r, const std::string& colour) {
  svg << "<path d=\"M" << Num(x) << "," << Num(y - r) << " L" << Num(x + r) << "," << Num(y) << " L"
      << Num(x) << "," << Num(y + r) << " L" << Num(x - r) << "," << Num(y)
      << " Z\" fill=\"#ffffff\""
      << " stroke=\"" << colour << "\" stroke-width=\"2\"/>\n";
}

void Circle(std::ostringstream& svg, double x, double y, double r, const std::string& fill,
            const std::string& stroke, double width) {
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
          const std::string& style) {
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
    Text(svg, X(t), top + height + 16, Seconds(t, 0), " text-anchor=\"middle\"");
  }
  svg << "</g>\n";
}

}  // namespace runner::plot
