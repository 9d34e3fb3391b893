// How a failed allocation surfaces from a call into the plug-in: the process
// heap raises. On Linux that is std::bad_alloc; on Windows it is the heap's
// structured exception STATUS_NO_MEMORY, which C++ cannot catch.
#pragma once

#include <functional>

namespace validator::checks {

// Runs `call`; true when it raised out of memory, which ends it there. On
// Windows the frames between are left as a longjmp leaves them, their
// destructors not run: `call` must hold nothing that needs undoing but what
// the host writes afresh on its next call (its record of progress).
bool RaisesOutOfMemory(const std::function<void()>& call);

}  // namespace validator::checks
