// The stand-in host's own checks on a loaded plug-in, and its loader.
#include <cstdint>
#include <string>

#include "validator/checks/plugin_fixture.h"

namespace standin::testing {
namespace {

// The stand-in host's own checks.

TEST_F(PluginTest, HostFlagsACallToASlotThePluginDoesNotUse) {
  // Called through the trap's own type: a call through any other is
  // undefined, and the sanitizer build stops at it.
  using Unused = std::int32_t(VANTOREL_CDECL*)();
  reinterpret_cast<Unused>(host.table().slot[300])();
  ASSERT_EQ(host.violations().size(), 1u);
  EXPECT_EQ(host.violations()[0], "unexpected host slot 300");
  expectedViolations = 1;
}

TEST(PluginLibrary, AMissingFileIsAnErrorThatNamesIt) {
  StandInHost host;
  try {
    host.Load("/nonexistent/Nothing.so");
    FAIL() << "loaded a file that does not exist";
  } catch (const PluginLoadError& error) {
    EXPECT_NE(std::string(error.what()).find("/nonexistent/Nothing.so"), std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace standin::testing
