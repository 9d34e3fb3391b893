#include "validator/checks/plugin_fixture.h"

#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <float.h>
#endif

namespace validator::checks {

using standin::HostEvent;
using standin::PluginLoadError;
using standin::StandInHost;

namespace {
std::string& ChosenPlugin() {
  static std::string path;
  return path;
}
}  // namespace

std::string PluginPath() {
  if (!ChosenPlugin().empty()) return ChosenPlugin();
  if (const char* path = std::getenv("VANTOREL_PLUGIN"); path != nullptr && *path != '\0') {
    return path;
  }
  throw PluginLoadError("no plug-in file named (set VANTOREL_PLUGIN)");
}

void SetPluginPath(const std::string& path) { ChosenPlugin() = path; }

std::string Describe(std::span<const HostEvent> events) {
  std::string text;
  for (const HostEvent& event : events) text += "  " + event.ToString() + "\n";
  return text.empty() ? "  (none)\n" : text;
}

void LoadedPluginTest::SetUp() {
#if defined(_WIN32)
  // Hosts built with the system's usual compiler run their threads with the
  // x87 unit rounding to 53 bits, not the 64 of this program's start-up;
  // VANTOREL_X87_PRECISION=53 runs the plug-in the way such a host would.
  if (const char* bits = std::getenv("VANTOREL_X87_PRECISION"); bits && !std::strcmp(bits, "53")) {
    _controlfp(_PC_53, _MCW_PC);
  }
#endif
  host.Load(PluginPath());
}

void LoadedPluginTest::TearDown() {
  host.Unload();
  std::string all;
  for (const auto& violation : host.violations()) all += "  " + violation.Sentence() + "\n";
  EXPECT_EQ(host.violations().size(), expectedViolations) << "contract violations:\n" << all;
  // What the plug-in did in a slot this host does not answer is not judged.
  if (host.violations().empty() && !host.unansweredSlots().empty() && !HasFailure())
    GTEST_SKIP() << host.UnansweredText();
}

void LoadedPluginTest::ExpectNoViolations() {
  std::string all;
  for (const auto& violation : host.violations()) all += "  " + violation.Sentence() + "\n";
  EXPECT_TRUE(host.violations().empty()) << "contract violations:\n" << all;
}

void PluginTest::SetUp() {
  LoadedPluginTest::SetUp();
  host.InitPrivate(StandInHost::kReferenceNumber);
  host.Init(StandInHost::kInitValue);
  host.ClearEvents();
}

::testing::AssertionResult IsViolation(const standin::Violation& found,
                                       const standin::Violation& expected) {
  if (found.level == expected.level && found.slot == expected.slot &&
      found.inSlotCall == expected.inSlotCall && found.entry == expected.entry &&
      found.object == expected.object && found.text.find(expected.text) != std::string::npos) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "expected " << ::testing::PrintToString(expected)
                                       << ",\n     got " << ::testing::PrintToString(found);
}

}  // namespace validator::checks

namespace standin {

void PrintTo(const Violation& violation, std::ostream* os) {
  static constexpr const char* kLevels[] = {"host", "contract", "behaviour"};
  *os << "{" << kLevels[static_cast<int>(violation.level)] << ", slot " << violation.slot
      << (violation.inSlotCall ? " (its call)" : "") << ", entry \"" << violation.entry
      << "\", object " << violation.object << "} \"" << violation.Sentence() << "\"";
}

}  // namespace standin
