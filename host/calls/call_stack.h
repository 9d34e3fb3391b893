// The stack every call into the plug-in runs on: 1 MiB, the reserve of the
// host's thread on Windows, on Linux too (the stand-in's own threads have 8
// MiB on Linux and 2 MiB on Windows, which would hide a plug-in that needs
// more than the host gives it). Each thread that calls the plug-in has one,
// made at its first call: on Linux a mapping of its own with an inaccessible
// page below it, switched to for the call; on Windows a fiber of that
// reserve, fully committed, switched to with SwitchToFiber, which moves the
// thread's stack limits and exception chain with it. A call made while
// another is in progress (a host slot that calls the plug-in again) runs on
// the same stack, deeper.
//
// The stack is filled with a pattern when it is made. After each outermost
// call the pages below where the call began are compared with the pattern,
// downward, page by page, until kCleanPagesToStop whole pages in a row hold
// it: the lowest word written is the call's high-water mark. What the call
// wrote is filled again, so that a call pays for the stack it used and about
// 8 KiB more: some 0.3 microseconds for a small call. A frame that leaves
// more than that below its last written word unwritten is measured to that
// word.
//
//   if (call_stack::Run(&Trampoline, &context)) used = call_stack::Used();
//
// Under the sanitizers, whose frames are larger and whose runtime keeps its
// own account of the stack, calls run on the thread's own stack and are not
// measured.
//
// Threading: each thread its own stack.
#pragma once

#include <cstddef>

namespace standin::call_stack {

inline constexpr std::size_t kReserve = 1024 * 1024;
// A call that uses more than this is a warning, and more than kFailBytes a
// failure: the host's own frames below its call into the plug-in, and what
// a slot does for the plug-in, need the rest.
inline constexpr std::size_t kWarnBytes = 256 * 1024;
inline constexpr std::size_t kFailBytes = 512 * 1024;
inline constexpr int kCleanPagesToStop = 2;

// Whether calls run on the call stack here (not under the sanitizers).
bool Switched();

// Runs function(context) on the calling thread's call stack. True when it
// was the outermost call there, which Used then measures; false for a call
// made inside another (counted in the outer call's) and where calls are not
// switched. A C++ exception out of the call (Linux) passes through to the
// caller; the stack is then filled again whole before the next call.
bool Run(void (*function)(void*), void* context);
// While one lives, calls on this thread run on the thread's own stack, not
// measured: for a call that may leave by a longjmp out of the plug-in's
// frames (on Windows, an exception handler that lands in the host's frame
// cannot leave a fiber's stack so).
class Unswitched {
 public:
  Unswitched();
  ~Unswitched();
  Unswitched(const Unswitched&) = delete;
  Unswitched& operator=(const Unswitched&) = delete;
};

// Makes the calling thread's call stack now, if it has none yet, so that its
// first call is not charged for it.
void Prepare();
// The bytes of the stack the last outermost call on this thread used; the
// stack is made ready for the next.
std::size_t Used();

}  // namespace standin::call_stack
