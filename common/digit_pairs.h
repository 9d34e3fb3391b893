#pragma once

// "00" to "99", for writing a number's decimal digits two at a time: the
// text of n (0 to 99) is the two characters at kDigitPairs.text + 2 * n.

namespace common {

inline constexpr struct DigitPairs {
  char text[200] = {};
  constexpr DigitPairs() {
    for (int i = 0; i < 100; ++i) {
      text[2 * i] = char('0' + i / 10);
      text[2 * i + 1] = char('0' + i % 10);
    }
  }
} kDigitPairs;

}  // namespace common
