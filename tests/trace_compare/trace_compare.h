// Compares the traces of one scenario flown by two builds of the plug-in and
// its host (the Linux build, and the Windows DLL under wine): call for call,
// line for line, and says where they part in words a person reads.
//
// The lines must match character for character, except for reals: two builds
// compute sines, cosines and arc tangents with different maths libraries,
// whose results may differ in the last binary digit, and the flight carries
// such a digit along. A real matches when the two values differ by at most
// kRealTolerance of their size (of 1 for values below 1): far below anything
// the host or the plug-in can show, and far above the last-digit noise, but
// tight enough that a value narrowed to float on one build (a difference of
// about 1e-8 of its size) does not match.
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

struct Comparison {
  bool same = false;  // call for call, reals within the tolerance
  // Where they part (1-based), when they do.
  std::size_t firstDifferentLine = 0;
  // Lines that matched only thanks to the tolerance, and the largest
  // difference between two reals that matched.
  std::size_t linesWithNearReals = 0;
  double largestRealDifference = 0;
  std::size_t largestRealDifferenceLine = 0;
  // What a person reads: one line when they are the same, else the first
  // difference with a few lines of context.
  std::string report;
};

Comparison Compare(const std::string& name, const Trace& a, const Trace& b);

// Reads a trace file. Throws std::runtime_error when it cannot be read.
Trace ReadTrace(const std::string& label, const std::string& path);

}  // namespace trace_compare
