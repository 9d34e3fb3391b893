// The files of this build and source tree that the unit tests use.
#pragma once

#include <gtest/gtest.h>
#include <string>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace standin::testing {

// The deliberately faulty plug-in file (tests/plugins/faulty_plugin) that this build made.
inline std::string FaultyPluginPath() { return VANTOREL_FAULTY_PLUGIN_FILE; }
// A file of the source tree, by its path from the top.
inline std::string SourcePath(const std::string& relative) {
  return std::string(VANTOREL_SOURCE_DIR) + "/" + relative;
}

// A path in googletest's temporary folder that is this test process's own:
// two test processes (two builds, two checkouts) may run the same test at
// once on one machine, and must not write the same file.
inline std::string TempPath(const std::string& name) {
#if defined(_WIN32)
  int process = _getpid();
#else
  int process = int(getpid());
#endif
  return ::testing::TempDir() + "vantorel_" + std::to_string(process) + "_" + name;
}

}  // namespace standin::testing
