// The shortest text that reads back as a given double, in the style of
// "%g": the text std::to_chars(first, last, value, std::chars_format::general)
// writes, byte for byte, made in a fraction of its time on 32-bit x86.
//
// std::to_chars finds the digits with 128-bit arithmetic, which 32-bit x86
// has not, and costs some 1,300 instructions a value there. Here a fast path
// finds them with 64-bit arithmetic and approximate powers of ten, and keeps
// its digits only when it can prove that they are the shortest that read
// back as the value and the nearest to it among those; for the few values
// where it cannot (about one in two hundred), and for zero, infinities and
// NaNs, std::to_chars makes the text.
#pragma once

#include <cstddef>

namespace common {

// Room enough for any double's text: "-2.2250738585072014e-308" is one of
// the longest.
inline constexpr std::size_t kRealTextRoom = 24;

// Writes the value's text at `out`, which has room for kRealTextRoom bytes
// (no terminating zero), and returns the end of what it wrote.
char* WriteReal(char* out, double value);

// The fast path alone, for tests: the shortest decimal digits of a finite,
// positive value (no leading or trailing zeros) into `digits` (room for 17),
// their count into `count` and the power of ten of the last one into
// `exponent` (value = digits x 10^exponent), when they are proven; false
// when they are not, and nothing is to be taken from the outputs.
bool ShortestDigits(double value, char* digits, int& count, int& exponent);

}  // namespace common
