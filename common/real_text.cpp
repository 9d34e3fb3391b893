#include "common/real_text.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace common {

namespace {

// A number f x 2^e with a 64-bit f.
struct Scaled {
  std::uint64_t f;
  int e;
};

// f x 2^e with f's top bit set (f not 0).
Scaled Normalized(Scaled x) {
  int zeros = __builtin_clzll(x.f);
  return {x.f << zeros, x.e - zeros};
}

// x times y, rounded to the 64 high bits of the product: within half a unit
// of its last place. Four 32-bit products, which 32-bit x86 makes in one
// instruction each.
Scaled Times(Scaled x, Scaled y) {
  const std::uint64_t mask = 0xFFFFFFFFu;
  std::uint64_t a = x.f >> 32, b = x.f & mask, c = y.f >> 32, d = y.f & mask;
  std::uint64_t ac = a * c, bc = b * c, ad = a * d, bd = b * d;
  std::uint64_t middle = (bd >> 32) + (ad & mask) + (bc & mask) + (std::uint64_t(1) << 31);
  return {ac + (ad >> 32) + (bc >> 32) + (middle >> 32), x.e + y.e + 64};
}

// 10^k for k = -348, -340, ..., 340, each as f x 2^e with f's top bit set,
// f the nearest integer to 10^k / 2^e (computed exactly, with rationals).
// Eight powers apart, so that one of them brings any double's scaled value
// into the range of binary exponents DigitsOf works in.
constexpr int kFirstPower = -348, kPowerStep = 8;
constexpr Scaled kPowers[] = {
    {0xFA8FD5A0081C0288ull, -1220}, {0xBAAEE17FA23EBF76ull, -1193}, {0x8B16FB203055AC76ull, -1166},
    {0xCF42894A5DCE35EAull, -1140}, {0x9A6BB0AA55653B2Dull, -1113}, {0xE61ACF033D1A45DFull, -1087},
    {0xAB70FE17C79AC6CAull, -1060}, {0xFF77B1FCBEBCDC4Full, -1034}, {0xBE5691EF416BD60Cull, -1007},
    {0x8DD01FAD907FFC3Cull, -980},  {0xD3515C2831559A83ull, -954},  {0x9D71AC8FADA6C9B5ull, -927},
    {0xEA9C227723EE8BCBull, -901},  {0xAECC49914078536Dull, -874},  {0x823C12795DB6CE57ull, -847},
    {0xC21094364DFB5637ull, -821},  {0x9096EA6F3848984Full, -794},  {0xD77485CB25823AC7ull, -768},
    {0xA086CFCD97BF97F4ull, -741},  {0xEF340A98172AACE5ull, -715},  {0xB23867FB2A35B28Eull, -688},
    {0x84C8D4DFD2C63F3Bull, -661},  {0xC5DD44271AD3CDBAull, -635},  {0x936B9FCEBB25C996ull, -608},
    {0xDBAC6C247D62A584ull, -582},  {0xA3AB66580D5FDAF6ull, -555},  {0xF3E2F893DEC3F126ull, -529},
    {0xB5B5ADA8AAFF80B8ull, -502},  {0x87625F056C7C4A8Bull, -475},  {0xC9BCFF6034C13053ull, -449},
    {0x964E858C91BA2655ull, -422},  {0xDFF9772470297EBDull, -396},  {0xA6DFBD9FB8E5B88Full, -369},
    {0xF8A95FCF88747D94ull, -343},  {0xB94470938FA89BCFull, -316},  {0x8A08F0F8BF0F156Bull, -289},
    {0xCDB02555653131B6ull, -263},  {0x993FE2C6D07B7FACull, -236},  {0xE45C10C42A2B3B06ull, -210},
    {0xAA242499697392D3ull, -183},  {0xFD87B5F28300CA0Eull, -157},  {0xBCE5086492111AEBull, -130},
    {0x8CBCCC096F5088CCull, -103},  {0xD1B71758E219652Cull, -77},   {0x9C40000000000000ull, -50},
    {0xE8D4A51000000000ull, -24},   {0xAD78EBC5AC620000ull, 3},     {0x813F3978F8940984ull, 30},
    {0xC097CE7BC90715B3ull, 56},    {0x8F7E32CE7BEA5C70ull, 83},    {0xD5D238A4ABE98068ull, 109},
    {0x9F4F2726179A2245ull, 136},   {0xED63A231D4C4FB27ull, 162},   {0xB0DE65388CC8ADA8ull, 189},
    {0x83C7088E1AAB65DBull, 216},   {0xC45D1DF942711D9Aull, 242},   {0x924D692CA61BE758ull, 269},
    {0xDA01EE641A708DEAull, 295},   {0xA26DA3999AEF774Aull, 322},   {0xF209787BB47D6B85ull, 348},
    {0xB454E4A179DD1877ull, 375},   {0x865B86925B9BC5C2ull, 402},   {0xC83553C5C8965D3Dull, 428},
    {0x952AB45CFA97A0B3ull, 455},   {0xDE469FBD99A05FE3ull, 481},   {0xA59BC234DB398C25ull, 508},
    {0xF6C69A72A3989F5Cull, 534},   {0xB7DCBF5354E9BECEull, 561},   {0x88FCF317F22241E2ull, 588},
    {0xCC20CE9BD35C78A5ull, 614},   {0x98165AF37B2153DFull, 641},   {0xE2A0B5DC971F303Aull, 667},
    {0xA8D9D1535CE3B396ull, 694},   {0xFB9B7CD9A4A7443Cull, 720},   {0xBB764C4CA7A44410ull, 747},
    {0x8BAB8EEFB6409C1Aull, 774},   {0xD01FEF10A657842Cull, 800},   {0x9B10A4E5E9913129ull, 827},
    {0xE7109BFBA19C0C9Dull, 853},   {0xAC2820D9623BF429ull, 880},   {0x80444B5E7AA7CF85ull, 907},
    {0xBF21E44003ACDD2Dull, 933},   {0x8E679C2F5E44FF8Full, 960},   {0xD433179D9C8CB841ull, 986},
    {0x9E19DB92B4E31BA9ull, 1013},  {0xEB96BF6EBADF77D9ull, 1039},  {0xAF87023B9BF0EE6Bull, 1066},
};
constexpr int kPowerCount = int(sizeof kPowers / sizeof kPowers[0]);

// The binary exponents of the scaled value: its integral part then has
// fewer than 32 bits, and its fraction at least 32.
constexpr int kLeast = -60, kMost = -32;

// The power 10^k (of the table) that brings a value f x 2^e, f normalized,
// into [2^(kLeast + 64), 2^(kMost + 64)): into `power`, and k into `k`.
void PowerFor(int e, Scaled& power, int& k) {
  // About the least k with 10^k x 2^(e + 64) >= 2^(kLeast + 64), from
  // log10(2) ~ 78913 / 2^18; the table's step is under the range's width,
  // and the loops below make up for the estimate.
  int least = ((kLeast - e - 1) * 78913 + (1 << 18) - 1) >> 18;
  int index = (least - kFirstPower + kPowerStep - 1) / kPowerStep;
  if (index < 0) index = 0;
  if (index >= kPowerCount) index = kPowerCount - 1;
  while (index + 1 < kPowerCount && kPowers[index].e + e + 64 < kLeast) ++index;
  while (index > 0 && kPowers[index].e + e + 64 > kMost) --index;
  power = kPowers[index];
  k = kFirstPower + index * kPowerStep;
}

constexpr std::uint32_t kTens[] = {1,      10,      100,      1000,      10000,
                                   100000, 1000000, 10000000, 100000000, 1000000000};

constexpr std::uint64_t kTens64[] = {1,
                                     10,
                                     100,
                                     1000,
                                     10000,
                                     100000,
                                     1000000,
                                     10000000,
                                     100000000,
                                     1000000000,
                                     10000000000,
                                     100000000000,
                                     1000000000000,
                                     10000000000000,
                                     100000000000000,
                                     1000000000000000,
                                     10000000000000000,
                                     100000000000000000};

// The count of digits of `value` (not 0), from its count of bits:
// 1233 / 2^12 ~ log10(2).
int DigitCount(std::uint32_t value) {
  int estimate = (32 - __builtin_clz(value)) * 1233 >> 12;
  return estimate + 1 - (value < kTens[estimate] ? 1 : 0);
}

// Moves the last digit towards the scaled value while that brings it nearer,
// and says whether the digits are proven: within the interval of the texts
// that read back as the value, however large the errors of the scaling
// (`unit`), and nearer the value than any other text of as many digits.
// All distances are in units of 2^e of the scaled value, below the scaled
// upper bound `high`: `toValue` = high - value, `interval` = the width of the
// interval the digits were made in, `rest` = high - digits, `ten` = the
// last digit's unit.
bool Weed(char* digits, int count, std::uint64_t toValue, std::uint64_t interval,
          std::uint64_t rest, std::uint64_t ten, std::uint64_t unit) {
  std::uint64_t nearest = toValue - unit, farthest = toValue + unit;
  // Down while the digits one lower are surely nearer the value.
  while (rest < nearest && interval - rest >= ten &&
         (rest + ten < nearest || nearest - rest >= rest + ten - nearest)) {
    --digits[count - 1];
    rest += ten;
  }
  // Unproven when the digits one lower might be nearer still.
  if (rest < farthest && interval - rest >= ten &&
      (rest + ten < farthest || farthest - rest > rest + ten - farthest)) {
    return false;
  }
  // Proven when the digits are inside the interval even with the errors.
  return 2 * unit <= rest && rest <= interval - 4 * unit;
}

// The digits of the shortest number inside (low, high), the bounds of the
// texts that read back as the value scaled (all three with the same
// exponent, -60 to -32), the one nearest `value`; `exponent` is the power of
// ten of the last digit, relative to the scaling.
bool DigitsOf(Scaled low, Scaled value, Scaled high, char* digits, int& count, int& exponent) {
  std::uint64_t unit = 1;
  // Widened by the errors of the scaling: every text that reads back as the
  // value is inside, and perhaps some that do not, which Weed finds.
  std::uint64_t top = high.f + unit, interval = top - (low.f - unit);
  const int shift = -value.e;
  std::uint32_t integral = std::uint32_t(top >> shift);
  std::uint64_t fraction = top & ((std::uint64_t(1) << shift) - 1);
  // The digits of the integral part stop once what is left of it, with the
  // fraction, is under the interval: once it is at most `least`.
  const bool stops = fraction < interval;
  const std::uint32_t least = stops ? std::uint32_t((interval - fraction - 1) >> shift) : 0;
  int kappa = DigitCount(integral), made = 0;
  while (kappa > 0) {
    std::uint32_t power = kTens[--kappa];
    digits[made++] = char('0' + integral / power);
    integral %= power;
    if (stops && integral <= least) {
      count = made;
      exponent = kappa;
      return Weed(digits, count, top - value.f, interval,
                  (std::uint64_t(integral) << shift) + fraction, std::uint64_t(power) << shift,
                  unit);
    }
  }
  // The fraction's digits, one at a time; the errors grow tenfold with each.
  // Here the fraction and the interval are under 2^shift: put in units of
  // 2^-60, each digit is in the same bits.
  const int scale = 60 - shift;
  constexpr std::uint64_t kOne = std::uint64_t(1) << 60;
  fraction <<= scale;
  interval <<= scale;
  const int integralDigits = made;
  do {
    fraction *= 10;
    interval *= 10;
    digits[made++] = char('0' + (fraction >> 60));
    fraction &= kOne - 1;
  } while (fraction >= interval && made < 17);
  if (fraction >= interval) return false;
  // 10^(digits of the fraction), in the same units; under 2^58, as a
  // double's digits after the integral part's are fewer than 58 bits.
  const std::uint64_t tens = kTens64[made - integralDigits];
  exponent = -(made - integralDigits);
  count = made;
  return Weed(digits, count, ((top - value.f) << scale) * tens, interval, fraction, kOne,
              tens << scale);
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
  *out++ = char('0' + magnitude / 10);
  *out++ = char('0' + magnitude % 10);
  return out;
}

// The digits, the last one's unit 10^exponent, as "%g" puts them: plain
// when the first digit's power of ten is from -4 to 5, else scientific.
char* WriteDigits(char* out, const char* digits, int count, int exponent) {
  const int first = count - 1 + exponent;  // the first digit's power of ten
  if (first < -4 || first > 5) {
    *out++ = digits[0];
    if (count > 1) {
      *out++ = '.';
      std::memcpy(out, digits + 1, std::size_t(count - 1));
      out += count - 1;
    }
    return WriteExponent(out, first);
  }
  if (first < 0) {
    *out++ = '0';
    *out++ = '.';
    for (int i = first + 1; i < 0; ++i) *out++ = '0';
    std::memcpy(out, digits, std::size_t(count));
    return out + count;
  }
  if (count <= first + 1) {
    std::memcpy(out, digits, std::size_t(count));
    out += count;
    for (int i = count; i <= first; ++i) *out++ = '0';
    return out;
  }
  std::memcpy(out, digits, std::size_t(first + 1));
  out += first + 1;
  *out++ = '.';
  std::memcpy(out, digits + first + 1, std::size_t(count - first - 1));
  return out + (count - first - 1);
}

}  // namespace

bool ShortestDigits(double value, char* digits, int& count, int& exponent) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::uint64_t fractionBits = bits & ((std::uint64_t(1) << 52) - 1);
  const int biased = int(bits >> 52) & 0x7FF;
  if (biased == 0x7FF || (bits >> 63) != 0 || (biased == 0 && fractionBits == 0)) return false;
  Scaled v = biased == 0 ? Scaled{fractionBits, 1 - 1075}
                         : Scaled{fractionBits | (std::uint64_t(1) << 52), biased - 1075};
  // The bounds halfway to the neighbouring doubles; the one below is nearer
  // at a power of two, where the spacing below is half that above.
  Scaled high = Normalized({(v.f << 1) + 1, v.e - 1});
  Scaled low = (v.f == (std::uint64_t(1) << 52) && biased > 1) ? Scaled{(v.f << 2) - 1, v.e - 2}
                                                               : Scaled{(v.f << 1) - 1, v.e - 1};
  low.f <<= low.e - high.e;
  low.e = high.e;
  Scaled w = Normalized(v);
  Scaled power;
  int k;
  PowerFor(w.e, power, k);
  if (!DigitsOf(Times(low, power), Times(w, power), Times(high, power), digits, count, exponent)) {
    return false;
  }
  exponent -= k;
  while (count > 1 && digits[count - 1] == '0') {
    --count;
    ++exponent;
  }
  return true;
}

char* WriteReal(char* out, double value) {
  char digits[20];
  int count = 0, exponent = 0;
  if (ShortestDigits(value < 0 ? -value : value, digits, count, exponent)) {
    if (value < 0) *out++ = '-';
    return WriteDigits(out, digits, count, exponent);
  }
  return std::to_chars(out, out + kRealTextRoom, value, std::chars_format::general).ptr;
}

}  // namespace common
