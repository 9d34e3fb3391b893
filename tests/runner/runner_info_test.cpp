// The runner's --info: the plug-in's information record field by field, as
// DLLInit left it. A field the plug-in did not fill still holds the host's
// bytes and must read as unfilled, not as a text of those bytes; a text
// without a terminator must not be read past its field.
#include <gtest/gtest.h>
#include <cstddef>
#include <cstring>
#include <vector>

#include "common/shown_text.h"
#include "host/core/stand_in_host.h"
#include "runner/report/report.h"

namespace runner {
namespace {

// The record as the host holds it before DLLInit.
std::vector<std::uint8_t> HostRecord() {
  std::vector<std::uint8_t> bytes(standin::StandInHost::kInfoBytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = standin::StandInHost::HostInfoByte(i);
  return bytes;
}

void Fill(std::vector<std::uint8_t>& record, std::size_t offset, const std::string& bytes) {
  std::memcpy(record.data() + offset, bytes.data(), bytes.size());
}

std::string LineOf(const std::string& info, const std::string& field) {
  std::size_t at = info.find("\n" + field + " ");
  if (at == std::string::npos) return "(no line " + field + ")";
  std::size_t end = info.find('\n', at + 1);
  return info.substr(at + 1, end - at - 1);
}

struct InfoCase {
  const char* name;
  std::size_t offset;    // of the field written
  std::string written;   // what the plug-in wrote there, terminator included
  const char* field;     // the line read
  std::string expected;  // that line
};

class InfoTest : public ::testing::TestWithParam<InfoCase> {};

TEST_P(InfoTest, ShowsWhatThePlugInWroteAndNoMore) {
  const InfoCase& c = GetParam();
  std::vector<std::uint8_t> record = HostRecord();
  Fill(record, c.offset, c.written);
  std::string info = FormatInfo("x.so", record.data(), 200);
  EXPECT_EQ(LineOf(info, c.field), c.expected) << info;
}

constexpr std::size_t kName = offsetof(vantorel::PluginInfo, name);
constexpr std::size_t kCopyright = offsetof(vantorel::PluginInfo, copyright);
constexpr std::size_t kEmail = offsetof(vantorel::PluginInfo, email);
constexpr std::size_t kNumber = offsetof(vantorel::PluginInfo, number);

INSTANTIATE_TEST_SUITE_P(
    Fields, InfoTest,
    ::testing::Values(
        InfoCase{"AText", kName, std::string("Vantorel\0", 9), "name", "name       Vantorel"},
        InfoCase{"NothingWritten", kName, "", "name", "name       (unfilled)"},
        // The host's bytes in the copyright field hold a zero byte: read as a
        // text they would be 115 bytes of noise.
        InfoCase{"NothingWrittenWhereTheHostsBytesHoldAZero", kName, "", "copyright",
                 "copyright  (unfilled)"},
        InfoCase{"AnotherFieldWritten", kCopyright, std::string("(c)\0", 4), "e-mail",
                 "e-mail     (unfilled)"},
        InfoCase{"NoTerminator", kEmail, std::string(128, 'A'), "e-mail",
                 "e-mail     (not terminated within its 128 bytes: first 32 bytes \"" +
                     std::string(32, 'A') + "\")"},
        InfoCase{"BytesThatAreNotPrintable", kName, std::string("a\tb\xe9\0", 5), "name",
                 "name       a\\x09b\\xe9"},
        InfoCase{"NumberWritten", kNumber, std::string("\x64\0\0\0", 4), "number",
                 "number     100"},
        InfoCase{"NumberNotWritten", kName, "", "number", "number     (unfilled)"}),
    [](const ::testing::TestParamInfo<InfoCase>& param) { return param.param.name; });

// Every outside text is shown one way: well-formed UTF-8 as it is, each
// other byte that would not print cleanly as \xNN.
TEST(ShownText, KeepsUtf8AndEscapesEveryOtherByte) {
  struct Case {
    std::string bytes, shown;
  };
  for (const Case& c : {
           Case{"GLIDER #0 ATTACHED", "GLIDER #0 ATTACHED"},
           Case{"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9b\xa9",
                "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9b\xa9"},
           Case{"a\x1b[2J\x07\x7f", "a\\x1b[2J\\x07\\x7f"},
           Case{"back\\slash", "back\\x5cslash"},
           Case{"\xff\xfe", "\\xff\\xfe"},                    // never UTF-8
           Case{"\xe2\x82 x", "\\xe2\\x82 x"},                // cut short
           Case{"\xc0\xaf", "\\xc0\\xaf"},                    // overlong
           Case{"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
           Case{"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
           Case{std::string("a\0b", 3), "a\\x00b"},
       }) {
    EXPECT_EQ(common::ShownText(c.bytes), c.shown);
  }
}

}  // namespace
}  // namespace runner
