// The unit tests' main: the tests that need a plug-in load this build's,
// unless $VANTOREL_PLUGIN names another.
#include <gtest/gtest.h>

#include <cstdlib>

#include "validator/checks/plugin_fixture.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const char* chosen = std::getenv("VANTOREL_PLUGIN");
  validator::checks::SetPluginPath(chosen != nullptr && *chosen != '\0' ? chosen
                                                                        : VANTOREL_PLUGIN_FILE);
  return RUN_ALL_TESTS();
}
