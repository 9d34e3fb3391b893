// The fixtures every check of a plug-in starts from: a stand-in host with a
// freshly loaded plug-in, its globals at load state, the way the host loads
// it. The plug-in is the one the program names (the validator's PLUGIN, the
// test program's own build).
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "host/core/stand_in_host.h"

namespace standin {

// How googletest prints a violation in an expected-against-got message: its
// fields, then the sentence made of them.
void PrintTo(const Violation& violation, std::ostream* os);

}  // namespace standin

namespace validator::checks {

// The plug-in file under test: the one set last, else $VANTOREL_PLUGIN.
std::string PluginPath();
void SetPluginPath(const std::string& path);

// One line per event, for failure messages.
std::string Describe(std::span<const standin::HostEvent> events);

// Whether `found` is the violation `expected` describes: the same level,
// slot, entry and object, and expected's text a part of found's.
::testing::AssertionResult IsViolation(const standin::Violation& found,
                                       const standin::Violation& expected);

// A loaded plug-in that has not been handed the call table yet.
class LoadedPluginTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Unloads the plug-in and fails the test on any contract violation that the
  // test did not expect.
  void TearDown() override;
  // Fails now on any violation recorded so far.
  void ExpectNoViolations();

  standin::StandInHost host;
  std::size_t expectedViolations = 0;  // a test that provokes some says how many
};

// A plug-in through DLLInitPrivate and DLLInit, with the record cleared.
class PluginTest : public LoadedPluginTest {
 protected:
  void SetUp() override;
};

}  // namespace validator::checks
