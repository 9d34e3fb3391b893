// Compares two traces of a scenario (JSON Lines, one host call a line), for
// instance the Linux build's and the Windows DLL's under wine: line for line,
// value for value, and lists every difference in words a person reads.
//
// Texts, tags, objects and integers must match exactly; reals within
// kRealTolerance of their size (of 1 for values below 1): two builds compute
// sines, cosines and arc tangents with different maths libraries, whose
// results may differ in the last binary digit, and the flight carries such a
// digit along. The tolerance is far below anything the host or the plug-in
// can show and far above the last-digit noise, but tight enough that a value
// narrowed to float on one build (a difference of about 1e-8 of its size)
// does not match. A number written with a point or an exponent is a real.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace trace_compare {

inline constexpr double kRealTolerance = 1e-9;

// One trace: a JSON Lines file, one host call a line.
struct Trace {
  std::string label;  // "linux", "windows"
  std::vector<std::string> lines;
};

// One place where the two traces differ.
struct Difference {
  std::size_t line = 0;  // 1-based
  std::string path;      // where in the line's object, "/args/1/position/0"; "" the whole line
  std::string what;      // "0.78539816 against 0.78539818: they differ by ..."
};

struct Comparison {
  bool same = false;  // call for call, reals within the tolerance
  // Where they part first (1-based), when they do.
  std::size_t firstDifferentLine = 0;
  // Every difference, in line order; lines present in one trace only are one
  // difference.
  std::vector<Difference> differences;
  std::size_t differentLines = 0;  // lines with at least one difference
  // Lines that matched only thanks to the tolerance, and the largest
  // difference between two reals that matched.
  std::size_t linesWithNearReals = 0;
  double largestRealDifference = 0;
  std::size_t largestRealDifferenceLine = 0;
  // What a person reads: one line when they are the same; else the first
  // difference with a few lines of context, then every difference (at most
  // `listed` of them when that is not 0).
  std::string report;
};

Comparison Compare(const std::string& name, const Trace& a, const Trace& b, std::size_t listed = 0);

// A line as the terminal may show it: control bytes and bytes of no UTF-8
// character as \xNN.
std::string Printable(const std::string& text);

// Reads a trace file; "-" reads standard input. Throws common::FileError, naming the file and why,
// when it is a folder, cannot be read or is not a trace (its first line is
// no trace line).
Trace ReadTrace(const std::string& label, const std::string& path);

}  // namespace trace_compare
