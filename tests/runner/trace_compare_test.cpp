// The trace comparer: which differences between the Linux and the Windows
// traces of a scenario it lets pass (the last digits of a real) and which it
// reports, and what a person reads when it does.
#include "runner/trace/trace_compare.h"

#include "runner/trace/trace_writer.h"

#include <gtest/gtest.h>

namespace trace_compare {
namespace {

const std::string kFirst =
    R"({"frame":1,"kind":"callback","entry":6,"name":"HandleTimeSlice","args":[]})";

std::string Position(const std::string& handle, const std::string& x) {
  return R"({"frame":2,"kind":"slot","slot":119,"name":"SetObjectPosition","args":[{"handle":)" +
         handle + R"(},{"position":[)" + x + R"(,-0.999999999999999,123.5]}]})";
}

std::string Name(const std::string& name) {
  return R"({"frame":2,"kind":"slot","slot":147,"name":"SetObjectName","args":[{"handle":3},")" +
         name + R"(",")" + name + R"("]})";
}

struct CompareCase {
  const char* name;
  std::vector<std::string> linuxLines;
  std::vector<std::string> windowsLines;
  std::size_t firstDifferentLine;  // 0: the same
  std::size_t linesWithNearReals;
};

class CompareTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareTest, PassesTheLastDigitsOfARealAndNothingElse) {
  const CompareCase& c = GetParam();
  Comparison comparison =
      Compare("x.scn", Trace{"linux", c.linuxLines}, Trace{"windows", c.windowsLines});
  EXPECT_EQ(comparison.same, c.firstDifferentLine == 0) << comparison.report;
  EXPECT_EQ(comparison.firstDifferentLine, c.firstDifferentLine) << comparison.report;
  EXPECT_EQ(comparison.linesWithNearReals, c.linesWithNearReals) << comparison.report;
}

INSTANTIATE_TEST_SUITE_P(
    Traces, CompareTest,
    ::testing::Values(
        CompareCase{
            "Identical", {kFirst, Position("3", "1.5")}, {kFirst, Position("3", "1.5")}, 0, 0},
        CompareCase{"LastDigitOfAReal",
                    {kFirst, Position("3", "268.55849774725573")},
                    {kFirst, Position("3", "268.5584977472557")},
                    0,
                    1},
        CompareCase{"TinyRealAgainstZero",
                    {kFirst, Position("3", "4.681974615948145e-18")},
                    {kFirst, Position("3", "0")},
                    0,
                    1},
        CompareCase{"ARealNarrowedToFloat",
                    {kFirst, Position("3", "0.7853981633974483")},
                    {kFirst, Position("3", "0.7853981852531433")},
                    2,
                    0},
        // The Windows build writes the same reals: one written with a point,
        // the other without, are the same value.
        CompareCase{"ARealWithAndWithoutItsPoint",
                    {kFirst, Position("3", "50")},
                    {kFirst, Position("3", "50.0")},
                    0,
                    0},
        CompareCase{
            "AnotherObject", {kFirst, Position("3", "1.5")}, {kFirst, Position("4", "1.5")}, 2, 0},
        CompareCase{"ANumberInAText", {kFirst, Name("GLD1")}, {kFirst, Name("GLD2")}, 2, 0},
        CompareCase{"OneTraceGoesOn", {kFirst}, {kFirst, Name("GLD1")}, 2, 0},
        CompareCase{"AnotherCall", {kFirst, Name("GLD1")}, {kFirst, Position("3", "1.5")}, 2, 0}),
    [](const ::testing::TestParamInfo<CompareCase>& param) { return param.param.name; });

TEST(CompareReport, ShowsTheScenarioTheLineAndBothSidesOfIt) {
  std::vector<std::string> onLinux = {kFirst, kFirst, Position("3", "0.7853981633974483"), kFirst};
  std::vector<std::string> onWindows = {kFirst, kFirst, Position("3", "0.7853981852531433"),
                                        kFirst};
  std::string report =
      Compare("scenarios/x.scn", Trace{"linux", onLinux}, Trace{"windows", onWindows}).report;
  EXPECT_NE(report.find("scenarios/x.scn: the traces part at line 3"), std::string::npos) << report;
  EXPECT_NE(report.find("      3 linux    " + onLinux[2]), std::string::npos) << report;
  EXPECT_NE(report.find("      3 windows  " + onWindows[2]), std::string::npos) << report;
  EXPECT_NE(report.find("      1          " + kFirst), std::string::npos) << report;
  EXPECT_NE(report.find("      4 linux    " + kFirst), std::string::npos) << report;
  // The caret stands under the first digit of the real that differs.
  std::size_t text = report.find(onWindows[2]);
  std::size_t indent = text - (report.rfind('\n', text) + 1);
  std::size_t caret = report.find('^', text);
  std::size_t column = caret - (report.rfind('\n', caret) + 1) - indent;
  EXPECT_EQ(onWindows[2].substr(column, 18), "0.7853981852531433") << report;
}

TEST(CompareReport, CountsAndListsEveryDifferenceNotOnlyTheFirst) {
  std::vector<std::string> onLinux = {kFirst, Position("3", "1.5"), Name("GLD1"), kFirst};
  std::vector<std::string> onWindows = {kFirst, Position("4", "1.5"), Name("GLD2"), kFirst, kFirst};
  Comparison comparison = Compare("x.scn", Trace{"linux", onLinux}, Trace{"windows", onWindows});
  EXPECT_FALSE(comparison.same);
  EXPECT_EQ(comparison.firstDifferentLine, 2u);
  // The handle on line 2, both names on line 3, the line only Windows has.
  ASSERT_EQ(comparison.differences.size(), 4u) << comparison.report;
  EXPECT_EQ(comparison.differentLines, 3u) << comparison.report;
  for (const char* listed :
       {"4 differences on 3 lines (linux against windows):", "  line 2 /args/0/handle: 3 against 4",
        "  line 3 /args/1: \"GLD1\" against \"GLD2\"",
        "  line 3 /args/2: \"GLD1\" against \"GLD2\"",
        "  line 5: lines 5 to 5 are in the windows trace only"}) {
    EXPECT_NE(comparison.report.find(listed), std::string::npos) << listed << "\n"
                                                                 << comparison.report;
  }
  // At most one listed when asked, all of them counted.
  Comparison first = Compare("x.scn", Trace{"linux", onLinux}, Trace{"windows", onWindows}, 1);
  EXPECT_EQ(first.differences.size(), 4u);
  EXPECT_NE(first.report.find("  and 3 more"), std::string::npos) << first.report;
  EXPECT_EQ(first.report.find("  line 3 "), std::string::npos) << first.report;
}

TEST(CompareReport, NamesALineThatIsNoJson) {
  Comparison comparison = Compare("x.scn", Trace{"linux", {kFirst, kFirst}},
                                  Trace{"windows", {kFirst, "{\"frame\":1,"}});
  EXPECT_EQ(comparison.firstDifferentLine, 2u);
  EXPECT_NE(comparison.report.find("line 2: the windows trace's line is no JSON"),
            std::string::npos)
      << comparison.report;
}

// What tells a trace from another file: its first line, in the form the
// trace writer gives every line.
TEST(TraceLine, IsTheWritersFormOnly) {
  struct Case {
    const char* line;
    bool trace;
  };
  const Case cases[] = {
      {R"({"frame":0,"kind":"export","name":"DLLInitPrivate","args":[23063],"result":23063})",
       true},
      {R"({"frame":12,"kind":"slot","slot":119,"name":"SetObjectPosition","args":[]})", true},
      {R"({"frame":1})", false},
      {R"({"frame":x,"kind":"slot","name":"A"})", false},
      {R"({"frame":1,"kind":"","name":"A"})", false},
      {R"({"frame":1,"kind":"slot","name":"A")", false},
      {R"( {"frame":1,"kind":"slot","name":"A"})", false},
      {"aircraft 0 0 heading 0", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(runner::IsTraceLine(c.line), c.trace) << c.line;
}

TEST(TraceLine, IsShownWithItsOddBytesEscaped) {
  EXPECT_EQ(Printable("caf\xc3\xa9 \x01\x1b[2J \xff\xfe\xc3"),
            "caf\xc3\xa9 \\x01\\x1b[2J \\xff\\xfe\\xc3");
}

}  // namespace
}  // namespace trace_compare
