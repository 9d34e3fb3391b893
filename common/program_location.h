// Where vantorel-host finds the files it ships with: the plug-in it flies
// when given none, the window files and the scenarios.
#pragma once

#include <string>

namespace common {

// A build names them by absolute paths in its source and build folders,
// returned as they are. An installed program (the packages) names them
// relative to the folder the program file is in, wherever it was unpacked;
// such a path is resolved against that folder.
std::string BesideProgram(const std::string& path);

}  // namespace common
