// The two modes of a benchmark program that do not time anything:
//
//   --count CASE plugin|floor GLIDERS CALLS
//       Runs CALLS timed calls of the case, each between two toggles of
//       callgrind's collection (start callgrind with --collect-atstart=no),
//       so that the instruction count holds those calls alone. Prints the
//       process heap's allocations per call.
//   --check [GLIDERS...]
//       For every case and fleet size, runs the plug-in and its floor on the
//       tracing table and compares the host calls they make, in order, and
//       the allocations per call: 1 in a rebuild, 0 in any other call.
//       Exits with 1 on any difference.
#pragma once

#include <functional>
#include <memory>
#include <span>

#include "bench/cases.h"

namespace bench {

// Opens a fresh session of the plug-in (floor false) or of its floor.
using Opener =
    std::function<std::unique_ptr<Session>(bool floor, const vantorel::HostCallTable& table)>;

// Runs the mode named by argv[1] and returns the exit code; returns -1 when
// argv[1] names neither mode.
int RunCountModes(int argc, char** argv, const Opener& open, std::span<const Case> cases,
                  std::span<const int> checkFleets);

}  // namespace bench
