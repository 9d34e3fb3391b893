// What the validator's command line tells the checks beyond the plug-in
// file: the bounds of random use, where findings are saved, and which
// scenarios scripted use flies.
#pragma once

#include <cstdint>
#include <string>

namespace validator {

struct CheckOptions {
  int sequences = 50;      // random sequences per round
  int events = 60;         // host events per sequence
  std::uint32_t seed = 1;  // the first round's seed
  int repeat = 1;          // rounds, each with the next seed
  std::string findings;    // folder for shrunk findings ("" : the current one)
  std::string program;     // how the program was started (argv[0]), for replay lines
};

CheckOptions& Options();

// The folder of the scenarios that scripted use flies.
std::string ScenarioFolder();

}  // namespace validator
