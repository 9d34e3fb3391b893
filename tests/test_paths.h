// The files of this build and source tree that the unit tests use.
#pragma once

#include <string>

namespace standin::testing {

// The deliberately faulty plug-in file (tests/faulty_plugin) that this build made.
inline std::string FaultyPluginPath() { return VANTOREL_FAULTY_PLUGIN_FILE; }
// A file of the source tree, by its path from the top.
inline std::string SourcePath(const std::string& relative) {
  return std::string(VANTOREL_SOURCE_DIR) + "/" + relative;
}

}  // namespace standin::testing
