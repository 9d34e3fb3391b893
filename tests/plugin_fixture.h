// The fixtures every plug-in test starts from: a stand-in host with a freshly
// loaded plug-in, its globals at load state, the way the host loads it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/stand_in_host.h"

namespace standin::testing {

// The plug-in file under test: $VANTOREL_PLUGIN, or the one this build made.
std::string PluginPath();
// The deliberately faulty plug-in file (tests/faulty_plugin) that this build made.
std::string FaultyPluginPath();
// A file of the source tree, by its path from the top.
std::string SourcePath(const std::string& relative);

// One line per event, for failure messages.
std::string Describe(const std::vector<HostEvent>& events);

// A loaded plug-in that has not been handed the call table yet.
class LoadedPluginTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Unloads the plug-in and fails the test on any contract violation that the
  // test did not expect.
  void TearDown() override;
  // Fails now on any violation recorded so far.
  void ExpectNoViolations();

  StandInHost host;
  std::size_t expectedViolations = 0;  // a test that provokes some says how many
};

// A plug-in through DLLInitPrivate and DLLInit, with the record cleared.
class PluginTest : public LoadedPluginTest {
 protected:
  void SetUp() override;
};

}  // namespace standin::testing
