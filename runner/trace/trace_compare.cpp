#include "runner/trace/trace_compare.h"

#include "common/file_access.h"
#include "runner/trace/trace_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "common/file_error.h"

namespace trace_compare {

namespace {

// The length of the UTF-8 sequence at text[at], or 0 when none starts there.
std::size_t Utf8Length(const std::string& text, std::size_t at) {
  unsigned char lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
  if (lead >= 0xf5 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xc0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

std::string Printable(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    unsigned char byte = static_cast<unsigned char>(text[at]);
    std::size_t length = byte < 0x80 ? 1 : Utf8Length(text, at);
    if (byte < 0x20 || byte == 0x7f || length == 0) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
      ++at;
    } else {
      out.append(text, at, length);
      at += length;
    }
  }
  return out;
}

namespace {

using Json = nlohmann::ordered_json;
using Path = std::vector<std::string>;

std::string PathText(const Path& path) {
  std::string text;
  for (const std::string& token : path) {
    text += '/';
    for (char c : token) {
      if (c == '~') {
        text += "~0";
      } else if (c == '/') {
        text += "~1";
      } else {
        text += c;
      }
    }
  }
  return text;
}

// A value as a person reads it in a message: its JSON, cut when long.
std::string Shown(const Json& value) {
  std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  return text.size() > 60 ? text.substr(0, 57) + "..." : text;
}

// What two lines' objects differ in, and the largest difference among the
// reals that matched within the tolerance.
struct LineDifferences {
  std::vector<Difference> differences;
  std::vector<Path> paths;  // of each difference
  double largestRealDifference = 0;
  bool nearReals = false;
};

void Walk(const Json& x, const Json& y, Path& path, std::size_t line, LineDifferences& out) {
  auto differ = [&](const std::string& what) {
    out.differences.push_back(Difference{line, PathText(path), what});
    out.paths.push_back(path);
  };
  if (x.is_number() && y.is_number()) {
    if (x.is_number_float() || y.is_number_float()) {
      double u = x.get<double>(), v = y.get<double>();
      double difference = std::fabs(u - v);
      double scale = std::max({1.0, std::fabs(u), std::fabs(v)});
      if (difference <= kRealTolerance * scale) {
        if (u != v) {
          out.nearReals = true;
          out.largestRealDifference = std::max(out.largestRealDifference, difference);
        }
        return;
      }
      char why[200];
      std::snprintf(why, sizeof why, "%s against %s: they differ by %.3g, the tolerance is %.3g",
                    Shown(x).c_str(), Shown(y).c_str(), difference, kRealTolerance * scale);
      differ(why);
    } else if (x != y) {
      differ(Shown(x) + " against " + Shown(y));
    }
    return;
  }
  if (x.type() != y.type()) {
    differ(Shown(x) + " against " + Shown(y));
    return;
  }
  if (x.is_object()) {
    for (auto it = x.begin(); it != x.end(); ++it) {
      path.push_back(it.key());
      auto other = y.find(it.key());
      if (other == y.end()) {
        differ("only the first trace has it: " + Shown(it.value()));
      } else {
        Walk(it.value(), *other, path, line, out);
      }
      path.pop_back();
    }
    for (auto it = y.begin(); it != y.end(); ++it) {
      if (x.contains(it.key())) continue;
      path.push_back(it.key());
      differ("only the second trace has it: " + Shown(it.value()));
      path.pop_back();
    }
  } else if (x.is_array()) {
    std::size_t common = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < common; ++i) {
      path.push_back(std::to_string(i));
      Walk(x[i], y[i], path, line, out);
      path.pop_back();
    }
    if (x.size() != y.size()) {
      differ(std::to_string(x.size()) + (x.size() == 1 ? " item" : " items") + " against " +
             std::to_string(y.size()));
    }
  } else if (x != y) {
    differ(Shown(x) + " against " + Shown(y));
  }
}

// Writes `value` as nlohmann's json writes it without blanks, and sets
// `column` to where the value at `target` starts in the text.
void Redump(const Json& value, const Path& target, std::size_t depth, bool onTarget,
            std::string& out, std::size_t& column) {
  if (onTarget && depth == target.size()) column = out.size();
  bool deeper = onTarget && depth < target.size();
  if (value.is_object()) {
    out += '{';
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (it != value.begin()) out += ',';
      out += Json(it.key()).dump() + ':';
      Redump(it.value(), target, depth + 1, deeper && target[depth] == it.key(), out, column);
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i > 0) out += ',';
      Redump(value[i], target, depth + 1, deeper && target[depth] == std::to_string(i), out,
             column);
    }
    out += ']';
  } else {
    out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

// Where the value at `path` starts in the line as written, when the line is
// written as nlohmann's json writes it (else npos).
std::size_t ColumnOf(const std::string& line, const Json& value, const Path& path) {
  std::string text;
  std::size_t column = std::string::npos;
  Redump(value, path, 0, true, text, column);
  return text == line ? column : std::string::npos;
}

std::string Numbered(std::size_t line, const std::string& label, const std::string& text,
                     std::size_t labelWidth) {
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "  %7zu %-*s  ", line, int(labelWidth), label.c_str());
  return prefix + Printable(text) + "\n";
}

constexpr std::size_t kContextBefore = 3;
constexpr std::size_t kContextAfter = 2;

Json Parse(const std::string& line) { return Json::parse(line, nullptr, false); }

}  // namespace

Comparison Compare(const std::string& name, const Trace& a, const Trace& b, std::size_t listed) {
  Comparison result;
  const std::size_t common = std::min(a.lines.size(), b.lines.size());
  const std::size_t width = std::max(a.label.size(), b.label.size());
  // The first different line's caret: its column in the second trace's line.
  std::size_t firstColumn = std::string::npos;
  std::string firstWhy;

  for (std::size_t i = 0; i < common; ++i) {
    const std::string &x = a.lines[i], &y = b.lines[i];
    if (x == y) continue;
    LineDifferences line;
    Json u = Parse(x), v = Parse(y);
    if (u.is_discarded() || v.is_discarded()) {
      const Trace& broken = u.is_discarded() ? a : b;
      line.differences.push_back(
          Difference{i + 1, "", "the " + broken.label + " trace's line is no JSON"});
      line.paths.emplace_back();
    } else {
      Path path;
      Walk(u, v, path, i + 1, line);
    }
    if (line.differences.empty()) {
      if (line.nearReals) {
        ++result.linesWithNearReals;
        if (line.largestRealDifference >= result.largestRealDifference) {
          result.largestRealDifference = line.largestRealDifference;
          result.largestRealDifferenceLine = i + 1;
        }
      }
      continue;
    }
    if (result.firstDifferentLine == 0) {
      result.firstDifferentLine = i + 1;
      const Difference& first = line.differences.front();
      firstWhy = (first.path.empty() ? "" : first.path + ": ") + first.what;
      if (!v.is_discarded()) firstColumn = ColumnOf(y, v, line.paths.front());
    }
    ++result.differentLines;
    for (Difference& d : line.differences) result.differences.push_back(std::move(d));
  }
  if (a.lines.size() != b.lines.size()) {
    const Trace& longer = a.lines.size() > b.lines.size() ? a : b;
    if (result.firstDifferentLine == 0) {
      result.firstDifferentLine = common + 1;
      firstWhy.clear();
    }
    result.differentLines += longer.lines.size() - common;
    result.differences.push_back(Difference{common + 1, "",
                                            "lines " + std::to_string(common + 1) + " to " +
                                                std::to_string(longer.lines.size()) +
                                                " are in the " + longer.label + " trace only"});
  }

  if (result.firstDifferentLine == 0) {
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

  char counts[200];
  std::snprintf(counts, sizeof counts, "%s %zu lines, %s %zu lines", a.label.c_str(),
                a.lines.size(), b.label.c_str(), b.lines.size());
  const std::size_t line = result.firstDifferentLine - 1;
  std::string& out = result.report;
  out = name + ": the traces part at line " + std::to_string(line + 1) + " (" + counts + ")\n";
  for (std::size_t i = line - std::min(line, kContextBefore); i < line; ++i) {
    out += Numbered(i + 1, "", a.lines[i], width);
  }
  if (line < common) {
    out += Numbered(line + 1, a.label, a.lines[line], width);
    out += Numbered(line + 1, b.label, b.lines[line], width);
    if (firstColumn != std::string::npos) {
      out += std::string(2 + 7 + 1 + width + 2 + firstColumn, ' ') + "^ " + firstWhy + "\n";
    } else {
      out += std::string(2 + 7 + 1 + width + 2, ' ') + firstWhy + "\n";
    }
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

  out += std::to_string(result.differences.size()) +
         (result.differences.size() == 1 ? " difference" : " differences") + " on " +
         std::to_string(result.differentLines) + (result.differentLines == 1 ? " line" : " lines") +
         " (" + a.label + " against " + b.label + "):\n";
  std::size_t shown =
      listed == 0 ? result.differences.size() : std::min(listed, result.differences.size());
  for (std::size_t i = 0; i < shown; ++i) {
    const Difference& d = result.differences[i];
    out += "  line " + std::to_string(d.line) + (d.path.empty() ? "" : " " + d.path) + ": " +
           d.what + "\n";
  }
  if (shown < result.differences.size()) {
    out += "  and " + std::to_string(result.differences.size() - shown) +
           " more (--max 0 lists them all)\n";
  }
  return result;
}

Trace ReadTrace(const std::string& label, const std::string& path) {
  // A folder opens as a stream on some systems and reads as nothing: it
  // would compare as an empty trace.
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    throw common::FileError(path + ": is a folder, not a trace");
  }
  std::string text, reason;
  bool read = path == "-" ? common::ReadStandardInput(&text, &reason)
                          : common::ReadWholeFile(path, &text, &reason);
  if (!read) throw common::FileError(path + ": cannot read the trace: " + reason);
  Trace trace{label, {}};
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) trace.lines.push_back(line);
  if (!trace.lines.empty() && !runner::IsTraceLine(trace.lines.front())) {
    throw common::FileError(path + ": not a trace: its first line is no trace line (" +
                            Printable(trace.lines.front().substr(0, 40)) +
                            (trace.lines.front().size() > 40 ? "..." : "") +
                            "); fly --trace writes traces");
  }
  return trace;
}

}  // namespace trace_compare
