// A real's text made by common::WriteReal is std::to_chars's shortest text in
// the style of "%g", byte for byte: over the values where the method is
// hardest to get right (the ends of the range, powers of two and ten and
// their neighbours, the changes between plain and scientific texts, doubles
// whose neighbours are two or four apart) and over a seeded sweep of values
// of every size, and of the sizes a trace is made of.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/real_text.h"

namespace common {
namespace {

std::string Expected(double value) {
  char text[64];
  std::to_chars_result end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general);
  return std::string(text, end.ptr);
}

std::string Written(double value) {
  char text[kRealTextRoom];
  return std::string(text, WriteReal(text, value));
}

double FromBits(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Fails with the value's bits, for the first few values that differ.
void ExpectAllSame(const std::vector<double>& values) {
  int shown = 0;
  for (double value : values) {
    std::string expected = Expected(value), written = Written(value);
    if (expected == written) continue;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    ADD_FAILURE() << "bits 0x" << std::hex << bits << ": to_chars " << expected << ", written "
                  << written;
    if (++shown == 10) return;
  }
}

// Each value and the doubles up to `around` places on either side of it.
void AddAround(std::vector<double>& values, double value, int around) {
  double below = value, above = value;
  values.push_back(value);
  for (int i = 0; i < around; ++i) {
    below = std::nextafter(below, -std::numeric_limits<double>::infinity());
    above = std::nextafter(above, std::numeric_limits<double>::infinity());
    values.push_back(below);
    values.push_back(above);
  }
}

TEST(RealText, EdgeCasesAreToCharsText) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> values = {0.0,
                                -0.0,
                                inf,
                                -inf,
                                std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::denorm_min(),
                                FromBits(0x000FFFFFFFFFFFFFull),  // the largest subnormal
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::max(),
                                -std::numeric_limits<double>::max(),
                                1e23,  // between two doubles nearly halfway
                                5e-324,
                                0.1 + 0.2,
                                double(0.1f),
                                double(std::numeric_limits<float>::max()),
                                double(std::numeric_limits<float>::denorm_min())};
  for (int power = -1074; power <= 1023; ++power) AddAround(values, std::ldexp(1.0, power), 2);
  for (int power = -323; power <= 308; ++power) {
    AddAround(values, std::pow(10.0, power), 2);
    AddAround(values, -std::strtod(("5e" + std::to_string(power)).c_str(), nullptr), 1);
  }
  // Where the text turns from plain to scientific, and back.
  for (double value : {1e-5, 9.99999e-5, 1e-4, 1.5e-4, 99999.5, 999999.0, 999999.5, 1e6, 1234567.0})
    AddAround(values, value, 3);
  // Whole numbers, and doubles whose neighbours are 2 and 4 apart, many of
  // whose texts fall halfway between two of as many digits.
  for (int i = 0; i < 2000; ++i) values.push_back(double(i));
  for (double value : {9007199254740992.0, 18014398509481984.0, 1e16, 1e17})
    AddAround(values, value, 500);
  ExpectAllSame(values);
}

// Values of every size (every bit pattern equally likely), and values of a
// trace's sizes: positions and headings, fractions of a degree, floats
// widened to doubles.
TEST(RealText, SeededSweepIsToCharsText) {
  std::mt19937_64 random(20261226);
  std::uniform_real_distribution<double> position(-50000.0, 50000.0), small(-1e-3, 1e-3);
  std::uniform_real_distribution<float> heading(-7.0f, 7.0f);
  std::vector<double> values;
  const int kEach = 150000;
  for (int i = 0; i < kEach; ++i) {
    values.push_back(FromBits(random()));
    values.push_back(position(random));
    values.push_back(small(random));
    values.push_back(double(heading(random)));
  }
  ExpectAllSame(values);
  // The comparison is of the method's digits: every normal value's are its.
  int normal = 0, made = 0;
  for (double value : values) {
    if (!std::isnormal(value)) continue;
    char digits[17];
    int count, exponent;
    ++normal;
    made += ShortestDigits(std::fabs(value), digits, count, exponent) ? 1 : 0;
  }
  EXPECT_EQ(made, normal);
}

}  // namespace
}  // namespace common
