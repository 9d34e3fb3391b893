// How the record writes a real: the shortest text that reads back as the
// same double, the same text with every C library, so that the Linux build
// and the Windows build write the same trace for the same values.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "abi/slots.h"
#include "host/calls/progress.h"
#include "host/core/host_event.h"

namespace standin {
namespace {

using namespace vantorel::slots;  // the slot numbers by name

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

// An integer's text is std::to_string's, in the record's text and its JSON:
// around each power of ten, at the ends of 32 bits (written without 64-bit
// division) and past them.
TEST(IntegerText, IsTheDecimalText) {
  std::vector<std::int64_t> values = {0,
                                      std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max(),
                                      std::int64_t(std::numeric_limits<std::int32_t>::min()) - 1,
                                      std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1,
                                      std::numeric_limits<std::int64_t>::min(),
                                      std::numeric_limits<std::int64_t>::max()};
  std::int64_t ten = 1;
  for (int digits = 1; digits <= 18; ++digits, ten *= 10) {
    for (std::int64_t value : {ten - 1, ten, ten + 1}) {
      values.push_back(value);
      values.push_back(-value);
    }
  }
  for (std::int64_t value : values) {
    EXPECT_EQ(Arg::Integer(value).ToJson(), std::to_string(value));
    EXPECT_EQ(Arg::Integer(value).ToString(), std::to_string(value));
  }
}

// A trace line is JSON that reads back as what the host recorded: the frame
// first, texts with every byte that needs escaping, the reals JSON has no
// number for as texts. The trace is written by hand; this reads it with a
// JSON parser.
TEST(TraceLine, ReadsBackAsTheRecordedCall) {
  HostEvent event;
  event.kind = HostEvent::Kind::kSlot;
  event.number = kSetObjectName;
  event.name = "SetObjectName";
  event.args = {Arg::Object(3, true), Arg::Text("a\"b\\c\n\t\x01\x7f\xe9"), Arg::Real(std::nan("")),
                Arg::OfTag(vantorel::Tag(0x676c6477)), Arg::Position({1.5, -2, 1e300})};
  event.result = Arg::Integer(-7);
  std::string line = event.ToTraceLine(12);
  nlohmann::ordered_json json = nlohmann::ordered_json::parse(line);
  EXPECT_EQ(json.begin().key(), "frame") << line;
  EXPECT_EQ(json["frame"], 12) << line;
  EXPECT_EQ(json["kind"], "slot") << line;
  EXPECT_EQ(json["slot"], kSetObjectName) << line;
  EXPECT_EQ(json["name"], "SetObjectName") << line;
  EXPECT_EQ(json["args"][0]["handle"], 3) << line;
  // Bytes past ASCII as the characters of the same number (0xE9: U+00E9).
  EXPECT_EQ(json["args"][1], "a\"b\\c\n\t\x01\x7f\xc3\xa9") << line;
  EXPECT_EQ(json["args"][2], "nan") << line;
  EXPECT_EQ(json["args"][3]["tag"], "'gldw'") << line;
  EXPECT_EQ(json["args"][4]["position"], nlohmann::ordered_json::array({1.5, -2, 1e300})) << line;
  EXPECT_EQ(json["result"], -7) << line;
  EXPECT_EQ(line.substr(0, 12), "{\"frame\":12,") << line;
  EXPECT_EQ(event.ToJson(), "{" + line.substr(12)) << line;
}

// Lines in turn, each its own event's and frame's, whatever was written
// before: the same name (the slot list's for any unknown slot) with another
// number or kind, and the frames after.
TEST(TraceLine, IsItsOwnEventsAfterOthers) {
  struct Line {
    HostEvent::Kind kind;
    int number;
    long frame;
    const char* text;
  };
  const Line lines[] = {
      {HostEvent::Kind::kSlot, 900, 1,
       R"({"frame":1,"kind":"slot","slot":900,"name":"unexpected","args":[]})"},
      {HostEvent::Kind::kSlot, 901, 1,
       R"({"frame":1,"kind":"slot","slot":901,"name":"unexpected","args":[]})"},
      {HostEvent::Kind::kCallback, 901, 1,
       R"({"frame":1,"kind":"callback","entry":901,"name":"unexpected","args":[]})"},
      {HostEvent::Kind::kSlot, 900, 2,
       R"({"frame":2,"kind":"slot","slot":900,"name":"unexpected","args":[]})"},
      {HostEvent::Kind::kSlot, 900, 2147483647,
       R"({"frame":2147483647,"kind":"slot","slot":900,"name":"unexpected","args":[]})"},
  };
  for (const Line& line : lines) {
    HostEvent event;
    event.kind = line.kind;
    event.number = line.number;
    event.name = SlotName(line.number);
    EXPECT_EQ(event.ToTraceLine(line.frame), line.text);
  }
}

// The progress record keeps the slot being served as data; the text a crash
// report shows of it is the record's text of the same call, cut to the
// record's size, and the raw words before the arguments are decoded.
struct ServedCase {
  const char* name;
  int slot;
  std::vector<Arg> args;
};

class ServedSlotTest : public ::testing::TestWithParam<ServedCase> {};

// The same in this process's own record, which reads the arguments where
// the host keeps them, and in a file another process reads, which holds
// them; in both still as they were decoded after the host wrote over them
// (what it filled in through a pointer).
TEST_P(ServedSlotTest, ReadsAsTheRecordedCall) {
  const ServedCase& c = GetParam();
  progress::Record* before = progress::active;
  for (bool inFile : {false, true}) {
    SCOPED_TRACE(inFile ? "in a file" : "in the process");
    progress::Record own;
    if (inFile) {
      // A file of each case's own: ctest runs the cases at once.
      ASSERT_TRUE(progress::MapFile(::testing::TempDir() + "served_slot_progress_" + c.name));
    } else {
      progress::UseRecord(&own);
    }
    const progress::Record& record = *progress::active;
    const std::uint32_t words[] = {0x12345678, 0xDEADBEEF};
    progress::EnterSlot(c.slot, words, 2);
    char text[progress::kCallTextSize];
    BoundedText raw(text, sizeof text);
    progress::CallText(record, raw);
    EXPECT_EQ(std::string(text), "slot " + std::to_string(c.slot) + " " + SlotName(c.slot) +
                                     "(raw 0x12345678 0xDEADBEEF)");

    std::vector<Arg> args = c.args;
    progress::DescribeSlot(args);
    HostEvent event;
    event.number = c.slot;
    event.name = SlotName(c.slot);
    event.args = c.args;
    const std::string expected = event.ToString().substr(0, sizeof text - 1);
    BoundedText decoded(text, sizeof text);
    progress::CallText(record, decoded);
    EXPECT_EQ(std::string(text), expected);
    EXPECT_EQ(progress::Describe(record),
              "in the host, outside the plug-in's handlers, serving " + expected);

    for (std::size_t i = 0; i < args.size(); ++i) {
      progress::KeepSlotArgIfInHost(i);
      args[i] = Arg::Text("written over");
      BoundedText after(text, sizeof text);
      progress::CallText(record, after);
      EXPECT_EQ(std::string(text), expected) << "after argument " << i;
    }

    progress::LeaveSlot();
    BoundedText left(text, sizeof text);
    progress::CallText(record, left);
    EXPECT_EQ(std::string(text), "");
  }
  progress::active = before;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ServedSlotTest,
    ::testing::Values(
        ServedCase{"Position",
                   kSetObjectPosition,
                   {Arg::Object(1, true), Arg::Position({1.5, -0.1, 123.456789012345})}},
        ServedCase{"Texts", kSetObjectName, {Arg::Foreign(), Arg::Text("GLD1"), Arg::Null()}},
        ServedCase{"OrientationAndUser",
                   kGetAircraftOrientation,
                   {Arg::UserAircraft(), Arg::Orientation({0, 3.14159, -1e-300})}},
        ServedCase{"FiveArguments",
                   kSetMenuEntryFlag,
                   {Arg::OfTag(vantorel::Tag(0x676c6477)), Arg::OfTag(vantorel::Tag(0x01020304)),
                    Arg::Real(0.1), Arg::Integer(-7), Arg::Text("x\"y")}},
        // Texts longer than the record: the second begins where the first
        // ends, and the call's text is cut at the record's size.
        ServedCase{"LongTexts",
                   kSetObjectName,
                   {Arg::Object(2, false), Arg::Text(std::string(200, 'a')),
                    Arg::Text(std::string(200, 'b'))}}),
    [](const ::testing::TestParamInfo<ServedCase>& param) { return param.param.name; });

}  // namespace
}  // namespace standin
