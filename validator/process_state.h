// What a check may leave behind in the process that runs it and that could
// change the verdict of a check run after it in the same process: the
// modules loaded (the plug-in kept mapped after its unload, or a library it
// brought in), the threads, the working folder, the environment, the
// locale, the signal mask and handlers (on Windows the unhandled exception
// filter), the open descriptors or handles, and the x87 and SSE control
// words of the checks' thread. A child that runs checks in turn compares it
// after each check with what it was before the first, and ends when it
// differs, so that the next check starts in a fresh child.
//
// Threading: the checks' thread, with no other thread of the validator's
// running.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace validator {

struct ProcessState {
  // Each fact by its name ("working folder", "threads"), in a fixed order.
  std::vector<std::pair<std::string, std::string>> facts;
};

ProcessState TakeProcessState();

// The first fact that differs, as "threads: 1 before, 2 after"; empty when
// none does.
std::string FirstDifference(const ProcessState& before, const ProcessState& after);

}  // namespace validator
