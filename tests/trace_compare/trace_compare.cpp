#include "tests/trace_compare/trace_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace trace_compare {

namespace {

// A piece of a trace line: a JSON number outside any string, or the text
// between two numbers (strings included, quotes and escapes as written).
struct Piece {
  bool number = false;
  std::string text;
  std::size_t column = 0;  // where it starts in the line
};

bool StartsNumber(char c) { return c == '-' || (c >= '0' && c <= '9'); }
bool InNumber(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

std::vector<Piece> Pieces(const std::string& line) {
  std::vector<Piece> pieces;
  auto text = [&](std::size_t at) -> Piece& {
    if (pieces.empty() || pieces.back().number) pieces.push_back(Piece{false, "", at});
    return pieces.back();
  };
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == '"') {
      Piece& piece = text(i);
      piece.text += line[i++];
      while (i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size()) piece.text += line[i++];
        piece.text += line[i++];
      }
      if (i < line.size()) piece.text += line[i++];
    } else if (StartsNumber(c)) {
      Piece piece{true, "", i};
      while (i < line.size() && InNumber(line[i])) piece.text += line[i++];
      pieces.push_back(piece);
    } else {
      text(i).text += line[i];
      ++i;
    }
  }
  return pieces;
}

bool IsReal(const std::string& number) { return number.find_first_of(".eE") != std::string::npos; }

// How two lines compare.
struct LineMatch {
  bool same = false;
  double largestRealDifference = 0;  // among reals that matched within the tolerance
  std::size_t column = 0;            // where they part, when they do
  std::string why;                   // and what differs there
};

LineMatch CompareLines(const std::string& a, const std::string& b) {
  LineMatch match;
  if (a == b) {
    match.same = true;
    return match;
  }
  std::vector<Piece> pa = Pieces(a), pb = Pieces(b);
  for (std::size_t i = 0; i < std::min(pa.size(), pb.size()); ++i) {
    const Piece &x = pa[i], &y = pb[i];
    match.column = x.column;
    if (x.text == y.text) continue;
    if (x.number && y.number && (IsReal(x.text) || IsReal(y.text))) {
      double u = std::strtod(x.text.c_str(), nullptr), v = std::strtod(y.text.c_str(), nullptr);
      double difference = std::fabs(u - v);
      double scale = std::max({1.0, std::fabs(u), std::fabs(v)});
      if (difference <= kRealTolerance * scale) {
        match.largestRealDifference = std::max(match.largestRealDifference, difference);
        continue;
      }
      char why[160];
      std::snprintf(why, sizeof why, "%s against %s: they differ by %.3g, the tolerance is %.3g",
                    x.text.c_str(), y.text.c_str(), difference, kRealTolerance * scale);
      match.why = why;
      return match;
    }
    // The first character where the two texts part.
    std::size_t k = 0;
    while (k < x.text.size() && k < y.text.size() && x.text[k] == y.text[k]) ++k;
    match.column = x.column + k;
    match.why = x.number && y.number ? x.text + " against " + y.text : "the text differs here";
    return match;
  }
  if (pa.size() != pb.size()) {
    match.column = std::min(a.size(), b.size());
    match.why = "one line is longer";
    return match;
  }
  match.same = true;
  return match;
}

std::string Numbered(std::size_t line, const std::string& label, const std::string& text,
                     std::size_t labelWidth) {
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "  %7zu %-*s  ", line, int(labelWidth), label.c_str());
  return prefix + text + "\n";
}

constexpr std::size_t kContextBefore = 3;
constexpr std::size_t kContextAfter = 2;

}  // namespace

Comparison Compare(const std::string& name, const Trace& a, const Trace& b) {
  Comparison result;
  const std::size_t common = std::min(a.lines.size(), b.lines.size());
  const std::size_t width = std::max(a.label.size(), b.label.size());
  std::size_t line = 0;
  LineMatch match;
  for (; line < common; ++line) {
    match = CompareLines(a.lines[line], b.lines[line]);
    if (!match.same) break;
    if (a.lines[line] != b.lines[line]) {
      ++result.linesWithNearReals;
      if (match.largestRealDifference >= result.largestRealDifference) {
        result.largestRealDifference = match.largestRealDifference;
        result.largestRealDifferenceLine = line + 1;
      }
    }
  }

  char counts[160];
  std::snprintf(counts, sizeof counts, "%s %zu lines, %s %zu lines", a.label.c_str(),
                a.lines.size(), b.label.c_str(), b.lines.size());
  if (line == common && a.lines.size() == b.lines.size()) {
    result.same = true;
    result.report = name + ": the same trace, call for call (" + std::to_string(common) + " calls)";
    if (result.linesWithNearReals > 0) {
      char near[200];
      std::snprintf(near, sizeof near,
                    "; reals differ in the last digits on %zu lines, by at most %.3g (line %zu)",
                    result.linesWithNearReals, result.largestRealDifference,
                    result.largestRealDifferenceLine);
      result.report += near;
    }
    result.report += "\n";
    return result;
  }

  result.firstDifferentLine = line + 1;
  std::string& out = result.report;
  out = name + ": the traces part at line " + std::to_string(line + 1) + " (" + counts + ")\n";
  for (std::size_t i = line - std::min(line, kContextBefore); i < line; ++i) {
    out += Numbered(i + 1, "", a.lines[i], width);
  }
  if (line < common) {
    out += Numbered(line + 1, a.label, a.lines[line], width);
    out += Numbered(line + 1, b.label, b.lines[line], width);
    out += std::string(2 + 7 + 1 + width + 2 + match.column, ' ') + "^ " + match.why + "\n";
  }
  for (const Trace* trace : {&a, &b}) {
    if (line >= trace->lines.size()) {
      out += "  the " + trace->label + " trace ends here\n";
      continue;
    }
    std::size_t from = line < common ? line + 1 : line;
    std::size_t to = std::min(trace->lines.size(), from + kContextAfter);
    for (std::size_t i = from; i < to; ++i) {
      out += Numbered(i + 1, trace->label, trace->lines[i], width);
    }
  }
  return result;
}

Trace ReadTrace(const std::string& label, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot read the trace");
  Trace trace{label, {}};
  std::string line;
  while (std::getline(in, line)) trace.lines.push_back(line);
  return trace;
}

}  // namespace trace_compare
