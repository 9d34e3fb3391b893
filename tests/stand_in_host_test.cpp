// The stand-in host's own checks on a loaded plug-in, and its loader.
#include <cstdint>
#include <string>

#include "validator/checks/plugin_fixture.h"

namespace standin::testing {
namespace {

// The stand-in host's own checks.

// A slot the stand-in host does not answer gives 0 and is not judged: no
// violation, but a note of the slot, which a check reports as not judged.
TEST(StandInHostUnansweredSlots, AreNotedNotFlagged) {
  StandInHost host;
  host.Boot(VANTOREL_PLUGIN_FILE);
  // Called through the trap's own type: a call through any other is
  // undefined, and the sanitizer build stops at it.
  using Unused = std::int32_t(VANTOREL_CDECL*)();
  EXPECT_EQ(reinterpret_cast<Unused>(host.table().slot[300])(), 0);
  reinterpret_cast<Unused>(host.table().slot[1])();
  reinterpret_cast<Unused>(host.table().slot[300])();
  EXPECT_TRUE(host.violations().empty());
  EXPECT_EQ(host.UnansweredText(),
            "slots 1 and 300 are not answered by this stand-in host: not judged");
  EXPECT_EQ(host.SlotCalls(300).size(), 2u) << "every call stays in the record";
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
