// Host slots called on a thread other than the one the host calls the
// plug-in on. The host calls the plug-in on one thread and the plug-in must
// call back on it; the host's records and objects are that thread's alone.
// A slot entry called on another thread therefore touches none of them: it
// notes the slot here, without a lock, and answers 0. The host's thread takes
// the notes at the end of each call into the plug-in and reports them.
//
// Threading: SetHostThread and Take on the host's thread; OnHostThread and
// Note on any.
#pragma once

#include <vector>

namespace standin::foreign_calls {

// The calling thread is the one the host calls the plug-in on.
void SetHostThread();
// True on the host's thread, and before any thread is the host's.
bool OnHostThread();
// Notes a call of `slot` on another thread.
void Note(int slot);
// The slots noted since the last Take, each once, in slot order.
std::vector<int> Take();

}  // namespace standin::foreign_calls
