// How the record writes a real: the shortest text that reads back as the
// same double, the same text with every C library, so that the Linux build
// and the Windows build write the same trace for the same values.
#include <cstdlib>

#include <gtest/gtest.h>

#include "host/host_event.h"

namespace standin {
namespace {

struct RealCase {
  const char* name;
  double value;
  const char* text;
};

class RealTextTest : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealTextTest, IsTheShortestTextThatReadsBack) {
  const RealCase& c = GetParam();
  std::string text = Arg::Real(c.value).ToJson();
  EXPECT_EQ(text, c.text);
  EXPECT_EQ(std::strtod(text.c_str(), nullptr), c.value) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Reals, RealTextTest,
    ::testing::Values(RealCase{"Whole", 50.0, "50"}, RealCase{"Half", 123.5, "123.5"},
                      RealCase{"Tenth", 0.1, "0.1"},
                      // Neighbours one unit in the last place apart: the
                      // lower one needs 16 digits, the upper one 17.
                      RealCase{"SixteenDigits", 0x1.0c8ef9b5575a5p+8, "268.5584977472557"},
                      RealCase{"SeventeenDigits", 0x1.0c8ef9b5575a6p+8, "268.55849774725573"},
                      RealCase{"WidenedFloat", double(0.785398163f), "0.7853981852531433"},
                      RealCase{"Tiny", -0x1.777a5cf72ceccp-25, "-4.371139000186241e-08"},
                      RealCase{"Huge", 1e300, "1e+300"}),
    [](const ::testing::TestParamInfo<RealCase>& param) { return param.param.name; });

}  // namespace
}  // namespace standin
