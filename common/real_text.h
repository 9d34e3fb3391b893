// The shortest text that reads back as a given double, in the style of
// "%g": the text std::to_chars(first, last, value, std::chars_format::general)
// writes, byte for byte, made in a fraction of its time on 32-bit x86.
//
// std::to_chars finds the digits with 128-bit arithmetic, which 32-bit x86
// has not, and costs some 1,300 instructions a value there. Here the digits
// of every normal double come from one exact method in 32-bit words: the
// value and the bounds of the texts that read back as it, scaled by a power
// of ten kept to 126 bits, then at most two candidates to choose from (see
// real_text.cpp). Subnormals, zeros, infinities and NaNs are left to
// std::to_chars.
#pragma once

#include <cstddef>

namespace common {

// Room enough for any double's text: "-2.2250738585072014e-308" is one of
// the longest.
inline constexpr std::size_t kRealTextRoom = 24;

// Writes the value's text at `out`, which has room for kRealTextRoom bytes
// (no terminating zero), and returns the end of the text. The bytes after
// the end, up to the room's, may be written too.
char* WriteReal(char* out, double value);

// The method alone, for tests: the shortest decimal digits of a positive,
// normal value (no leading or trailing zeros) into `digits` (room for 17),
// their count into `count` and the power of ten of the last one into
// `exponent` (value = digits x 10^exponent); false for any other value,
// and nothing is to be taken from the outputs.
bool ShortestDigits(double value, char* digits, int& count, int& exponent);

}  // namespace common
