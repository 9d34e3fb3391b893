#include "common/real_text.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include <x86intrin.h>

#include "common/digit_pairs.h"

namespace common {

namespace {

// floor(e log2(10)), floor(q log10(2)) and floor(q log10(2) + log10(3/4)),
// exact over the exponents of doubles (|e| <= 1233, |q| <= 2620).
constexpr int FloorLog2Pow10(int e) { return (e * 1741647) >> 19; }
constexpr int FloorLog10Pow2(int q) { return (q * 315653) >> 20; }
constexpr int FloorLog10ThreeQuartersPow2(int q) { return (q * 631305 - 261663) >> 21; }

// The decimal exponents k of the scalings 10^-k below: from the least
// double's binary exponent, -1074, to the greatest's, 971.
constexpr int kLeastK = FloorLog10Pow2(-1074), kMostK = FloorLog10Pow2(971);
constexpr int kScaleCount = kMostK - kLeastK + 1;

// 10^-k as g x 2^(FloorLog2Pow10(-k) - 125), g = floor(10^-k x
// 2^(125 - FloorLog2Pow10(-k))) + 1: a 126-bit integer, 2^125 <= g < 2^126,
// just above the exact scale. Kept as g = high x 2^63 + low.
struct Scale {
  std::uint64_t high, low;
};

// The table of scales, computed exactly when the program is compiled, with
// integers of up to 896 bits: 5^m for the positive powers of ten, and
// 2^864 / 5^m, rounded down, for the negative ones.
constexpr std::array<Scale, kScaleCount> MakeScales() {
  constexpr int kWords = 28, kBits = 864;
  struct Big {
    std::uint32_t word[kWords] = {};  // least significant first
    constexpr void Multiply5() {
      std::uint64_t carry = 0;
      for (std::uint32_t& w : word) {
        carry += std::uint64_t(w) * 5;
        w = std::uint32_t(carry);
        carry >>= 32;
      }
    }
    constexpr void Divide5() {
      std::uint64_t rest = 0;
      for (int i = kWords - 1; i >= 0; --i) {
        rest = (rest << 32) | word[i];
        word[i] = std::uint32_t(rest / 5);
        rest %= 5;
      }
    }
    constexpr std::uint32_t Word(int n) const { return n >= 0 && n < kWords ? word[n] : 0; }
    // floor(this x 2^shift), for a result under 2^128.
    constexpr Scale Shifted(int shift) const {
      std::uint32_t out[4] = {};
      for (int i = 0; i < 4; ++i) {
        const int from = 32 * i - shift;  // the bit of this that lands at word i's first
        const int at = from >= 0 ? from / 32 : -((31 - from) / 32), bit = from - 32 * at;
        out[i] = Word(at) >> bit;
        if (bit != 0) out[i] |= Word(at + 1) << (32 - bit);
      }
      const std::uint64_t low = (std::uint64_t(out[1]) << 32) | out[0];
      const std::uint64_t high = (std::uint64_t(out[3]) << 32) | out[2];
      return {(high << 1) | (low >> 63), low & ~(std::uint64_t(1) << 63)};
    }
  };
  std::array<Scale, kScaleCount> scales{};
  // m = -k >= 0: 10^m x 2^(125 - F(m)) = 5^m x 2^(m + 125 - F(m)).
  Big five;
  five.word[0] = 1;
  for (int m = 0; m <= -kLeastK; ++m) {
    scales[std::size_t(-m - kLeastK)] = five.Shifted(m + 125 - FloorLog2Pow10(m));
    five.Multiply5();
  }
  // m = -k < 0: 2^(125 - F(m) + m) / 5^-m, from 2^kBits / 5^-m.
  Big fraction;
  fraction.word[kBits / 32] = std::uint32_t(1) << (kBits % 32);
  for (int m = -1; m >= -kMostK; --m) {
    fraction.Divide5();
    scales[std::size_t(-m - kLeastK)] = fraction.Shifted(125 - FloorLog2Pow10(m) + m - kBits);
  }
  for (Scale& scale : scales) {
    if (++scale.low >> 63 != 0) {
      scale.low = 0;
      ++scale.high;
    }
  }
  return scales;
}

constexpr std::array<Scale, kScaleCount> kScales = MakeScales();

constexpr bool ScalesInRange() {
  for (const Scale& scale : kScales) {
    if (scale.high >> 62 != 1 || scale.low >> 63 != 0) return false;
  }
  return true;
}
static_assert(ScalesInRange(), "every scale is a 126-bit number with its top bit set");
static_assert(kScales[std::size_t(-kLeastK)].high == std::uint64_t(1) << 62 &&
              kScales[std::size_t(-kLeastK)].low == 1);

// Numbers of up to 128 bits in 32-bit words, the least significant first,
// with the carries of 32-bit x86's add-with-carry: a 64-bit number's
// arithmetic, compiled for 32-bit x86, spills most of what it holds.
using Word = std::uint32_t;
struct Words {
  Word w[4];
};

// a x b, a 64-bit product in two words: one instruction on 32-bit x86,
// which the compiler, given 64-bit numbers, follows with needless ones.
inline Word MultiplyWords(Word a, Word b, Word& high) {
#if defined(__i386__)
  Word low;
  asm("mull %3" : "=a"(low), "=d"(high) : "%0"(a), "rm"(b) : "cc");
  return low;
#else
  const std::uint64_t product = std::uint64_t(a) * b;
  high = Word(product >> 32);
  return Word(product);
#endif
}

// (a1 a0) x (b1 b0), all 128 bits.
inline Words Product(Word a0, Word a1, Word b0, Word b1) {
  Word h00, h01, h10, h11;
  const Word l00 = MultiplyWords(a0, b0, h00), l01 = MultiplyWords(a0, b1, h01);
  const Word l10 = MultiplyWords(a1, b0, h10), l11 = MultiplyWords(a1, b1, h11);
  Words p;
  p.w[0] = l00;
  unsigned char carry = _addcarry_u32(0, h00, l01, &p.w[1]);
  carry = _addcarry_u32(carry, h01, l11, &p.w[2]);
  _addcarry_u32(carry, h11, 0, &p.w[3]);
  carry = _addcarry_u32(0, p.w[1], l10, &p.w[1]);
  carry = _addcarry_u32(carry, p.w[2], h10, &p.w[2]);
  _addcarry_u32(carry, p.w[3], 0, &p.w[3]);
  return p;
}

inline Words Sum(const Words& x, Word y0, Word y1, Word y2, Word y3) {
  Words r;
  unsigned char carry = _addcarry_u32(0, x.w[0], y0, &r.w[0]);
  carry = _addcarry_u32(carry, x.w[1], y1, &r.w[1]);
  carry = _addcarry_u32(carry, x.w[2], y2, &r.w[2]);
  _addcarry_u32(carry, x.w[3], y3, &r.w[3]);
  return r;
}

inline Words Difference(const Words& x, Word y0, Word y1, Word y2) {
  Words r;
  unsigned char borrow = _subborrow_u32(0, x.w[0], y0, &r.w[0]);
  borrow = _subborrow_u32(borrow, x.w[1], y1, &r.w[1]);
  borrow = _subborrow_u32(borrow, x.w[2], y2, &r.w[2]);
  _subborrow_u32(borrow, x.w[3], 0, &r.w[3]);
  return r;
}

// The high 64 bits of q, with the lowest set when the low 64 are 2 or more:
// for q = y + 2 x floor(x' / 2^64), y = g1 x cp, x' = g0 x cp (g = g1 x
// 2^63 + g0), cp x g / 2^127 rounded to odd, the way the method computes
// it: floor(y / 2) + floor(x' / 2^64), its bits from 2^63 up, and whether
// any is left below.
inline std::uint64_t RoundedToOdd(const Words& q) {
  return ((std::uint64_t(q.w[3]) << 32) | q.w[2]) | ((q.w[1] | (q.w[0] >> 1)) != 0 ? 1 : 0);
}

// g x 2^shift, as the ends of the interval need it: g1 x 2^shift in three
// words, g0 x 2^shift's low two and what is above them.
struct ShiftedScale {
  Word s0, s1, s2, l0, l1, above;
};

inline ShiftedScale Shifted(const Scale& g, int shift) {
  const Word g1low = Word(g.high), g1high = Word(g.high >> 32);
  const Word g0low = Word(g.low), g0high = Word(g.low >> 32);
  const int back = 32 - shift;
  return {g1low << shift, (g1high << shift) | (g1low >> back), g1high >> back,
          g0low << shift, (g0high << shift) | (g0low >> back), g0high >> back};
}

// An end of the interval scaled, at cp plus or minus 2^shift (`up`: plus):
// y and x' of that, from those of cp (`q` and `x`): y moves by g1 x
// 2^shift, floor(x' / 2^64) by g0 x 2^shift / 2^64 and the carry.
inline std::uint64_t End(const Words& q, const Words& x, const ShiftedScale& g, bool up) {
  Word ignored;
  const unsigned char carry =
      up ? _addcarry_u32(_addcarry_u32(0, x.w[0], g.l0, &ignored), x.w[1], g.l1, &ignored)
         : _subborrow_u32(_subborrow_u32(0, x.w[0], g.l0, &ignored), x.w[1], g.l1, &ignored);
  Word e0, e1, e2;
  unsigned char c = _addcarry_u32(0, g.s0, 2 * (g.above + carry), &e0);
  c = _addcarry_u32(c, g.s1, 0, &e1);
  _addcarry_u32(c, g.s2, 0, &e2);
  return RoundedToOdd(up ? Sum(q, e0, e1, e2, 0) : Difference(q, e0, e1, e2));
}

// The eight digits of `value` (under 10^8), leading zeros included.
inline void EightDigits(char* out, Word value) {
  const Word high = value / 10000, low = value % 10000;
  std::memcpy(out, kDigitPairs.text + 2 * (high / 100), 2);
  std::memcpy(out + 2, kDigitPairs.text + 2 * (high % 100), 2);
  std::memcpy(out + 4, kDigitPairs.text + 2 * (low / 100), 2);
  std::memcpy(out + 6, kDigitPairs.text + 2 * (low % 100), 2);
}

// A decimal in 17 digits, leading and trailing zeros included, and the
// power of ten of the last.
// (Room for 17 more, for WriteDigits.)
struct Decimal {
  char digits[34];
  int exponent;
};

// The shortest decimal inside the interval of the texts that read back as
// the value c x 2^q, c a normal double's 53 bits, and the nearest the value
// among those of as many digits, ties to an even last digit. The interval's
// two ends are in it when c is even: a text exactly halfway between two
// doubles reads back as the one with an even c.
//
// The value is scaled by 10^-k, with k the greatest that leaves the
// interval at least one unit wide: it is then under ten units wide, so at
// most one multiple of ten is in it, and at least one integer. The scaled
// value and the interval's ends are found to a quarter of a unit, rounded
// to odd, from a product with a 126-bit approximation of 10^-k, which is
// near enough that each comes out as from the exact scale (the method's
// proof; every kind of double was compared with std::to_chars as well).
void Shortest(std::uint64_t c, int q, Decimal& decimal) {
  const bool powerOfTwo = c == std::uint64_t(1) << 52 && q > -1074;
  // The interval's low end is a quarter of a unit below a power of two,
  // where the doubles below are half as far apart as above.
  const int k = powerOfTwo ? FloorLog10ThreeQuartersPow2(q) : FloorLog10Pow2(q);
  const int h = q + FloorLog2Pow10(-k) + 2;  // 2 to 5
  const Scale& g = kScales[std::size_t(k - kLeastK)];
  const std::uint64_t cp = c << (h + 2);  // 4c x 2^h, under 2^60
  const Word cp0 = Word(cp), cp1 = Word(cp >> 32);
  const Words y = Product(Word(g.high), Word(g.high >> 32), cp0, cp1);
  const Words x = Product(Word(g.low), Word(g.low >> 32), cp0, cp1);
  const Words q2 = Sum(y, x.w[2] << 1, (x.w[3] << 1) | (x.w[2] >> 31), x.w[3] >> 31, 0);
  const std::uint64_t vb = RoundedToOdd(q2);
  // The ends, at cp plus 2^(h + 1) and minus 2^(h + 1) (or 2^h).
  const ShiftedScale moved = Shifted(g, h + 1);
  const std::uint64_t vbl = End(q2, x, powerOfTwo ? Shifted(g, h) : moved, false);
  const std::uint64_t vbr = End(q2, x, moved, true);
  const std::uint64_t out = c & 1;  // the ends are out of it
  const std::uint64_t s = vb >> 2;  // under 10^17
  // s's digits: s / 10^8 is exact under 10^17, 193428131138340668 / 2^84
  // being 10^-8 to within 2^-84.
  const Words tens = Product(Word(s), Word(s >> 32), 0x4611873Cu, 0x02AF31DCu);
  const Word high = (tens.w[2] >> 20) | (tens.w[3] << 12);
  const Word low = Word(s) - high * 100000000u;
  char* digits = decimal.digits;
  std::memset(digits + 17, '0', 17);  // what WriteDigits copies past the digits
  digits[0] = char('0' + high / 100000000u);
  EightDigits(digits + 1, high % 100000000u);
  EightDigits(digits + 9, low);
  decimal.exponent = k;
  // The multiples of ten below s and above: when one of them is in the
  // interval, it is the shortest.
  const std::uint64_t sp10 = s - Word(digits[16] - '0'), tp10 = sp10 + 10;
  const bool upin = vbl + out <= sp10 << 2, wpin = (tp10 << 2) + out <= vbr;
  bool up;  // s + 1 (or tp10), else s (or sp10)
  if (upin != wpin) {
    if (upin) {
      digits[16] = '0';
      return;
    }
    digits[16] = '9';  // tp10: one more than ...9
    up = true;
  } else {
    // Else s or s + 1: the one in the interval, or the nearer when both are.
    const std::uint64_t t = s + 1;
    const bool uin = vbl + out <= s << 2, win = (t << 2) + out <= vbr;
    if (uin != win) {
      up = win;
    } else {
      const std::uint64_t twice = (s + t) << 1;
      up = !(vb < twice || (vb == twice && (s & 1) == 0));
    }
  }
  if (!up) return;
  // One more in the last place, carried.
  int at = 16;
  while (digits[at] == '9') digits[at--] = '0';
  ++digits[at];
}

// Two digits or more of a scientific exponent, with its sign.
char* WriteExponent(char* out, int exponent) {
  *out++ = 'e';
  *out++ = exponent < 0 ? '-' : '+';
  unsigned magnitude = unsigned(exponent < 0 ? -exponent : exponent);
  if (magnitude >= 100) {
    *out++ = char('0' + magnitude / 100);
    magnitude %= 100;
  }
  std::memcpy(out, kDigitPairs.text + 2 * magnitude, 2);
  return out + 2;
}

// The digits, the last one's unit 10^exponent, as "%g" puts them: plain
// when the first digit's power of ten is from -4 to 5, else scientific.
// The digits are copied 16 or 17 at a time, a copy of a size known here
// being a few moves: `digits` has 17 bytes after its `count`, and what is
// copied past the digits lands inside the room of the text and is written
// over, or is past its end.
char* WriteDigits(char* out, const char* digits, int count, int exponent) {
  const int first = count - 1 + exponent;  // the first digit's power of ten
  if (first < -4 || first > 5) {
    *out = digits[0];
    if (count == 1) return WriteExponent(out + 1, first);
    out[1] = '.';
    std::memcpy(out + 2, digits + 1, 16);
    return WriteExponent(out + 1 + count, first);
  }
  if (first < 0) {
    std::memcpy(out, "0.0000", 6);
    out += 1 - first;
    std::memcpy(out, digits, 17);
    return out + count;
  }
  if (count <= first + 1) {
    std::memcpy(out, digits, 8);
    out += count;
    for (int i = count; i <= first; ++i) *out++ = '0';
    return out;
  }
  std::memcpy(out, digits, 8);
  out += first + 1;
  *out++ = '.';
  std::memcpy(out, digits + first + 1, 16);
  return out + (count - first - 1);
}

// The digits of a finite, positive, normal value, from `first` to `end` of
// the decimal's, and the power of ten of the last one.
bool Digits(double value, Decimal& decimal, int& first, int& end) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = int(bits >> 52) & 0x7FF;
  // Subnormals, zeros, infinities, NaNs and negative values are not here.
  if (biased == 0 || biased == 0x7FF || (bits >> 63) != 0) return false;
  Shortest((bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52), biased - 1075,
           decimal);
  first = 0;
  end = 17;
  while (decimal.digits[first] == '0') ++first;
  while (decimal.digits[end - 1] == '0') --end;
  decimal.exponent += 17 - end;
  return true;
}

}  // namespace

bool ShortestDigits(double value, char* digits, int& count, int& exponent) {
  Decimal decimal;
  int first, end;
  if (!Digits(value, decimal, first, end)) return false;
  count = end - first;
  exponent = decimal.exponent;
  std::memcpy(digits, decimal.digits + first, std::size_t(count));
  return true;
}

char* WriteReal(char* out, double value) {
  Decimal decimal;
  int first, end;
  if (Digits(value < 0 ? -value : value, decimal, first, end)) {
    if (value < 0) *out++ = '-';
    return WriteDigits(out, decimal.digits + first, end - first, decimal.exponent);
  }
  return std::to_chars(out, out + kRealTextRoom, value, std::chars_format::general).ptr;
}

}  // namespace common
