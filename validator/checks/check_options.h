// What the validator's command line tells the checks beyond the plug-in
// file: the bounds of random use, where findings are saved, and which
// scenarios scripted use flies.
#pragma once

#include <gtest/gtest.h>
#include <cstdint>

#include <string>
#include <vector>

namespace validator {

struct CheckOptions {
  int sequences = 50;      // random sequences per round
  int events = 60;         // host events per sequence
  std::uint32_t seed = 1;  // the first round's seed
  int repeat = 1;          // rounds, each with the next seed
  std::string findings;    // folder for shrunk findings ("" : the current one)
  std::string program;     // how the program was started (argv[0]), for replay lines
  bool pageHeap = true;    // the plug-in's blocks in the page heap (host/memory/allocation_watch.h)
};

CheckOptions& Options();

// The folder of the scenarios that scripted use flies, and its scenario
// files in order.
std::string ScenarioFolder();
std::vector<std::string> ScenarioFiles();
// A scenario file's name as a case of a table: "reset-while-towing.scn" is
// "reset_while_towing".
std::string ScenarioName(const ::testing::TestParamInfo<std::string>& param);

}  // namespace validator
