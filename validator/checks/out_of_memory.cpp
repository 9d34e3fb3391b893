#include "validator/checks/out_of_memory.h"

#include "host/calls/call_stack.h"

#if defined(_WIN32)
#include <windows.h>

#include <csetjmp>
#else
#include <new>
#endif

namespace validator::checks {

#if defined(_WIN32)
namespace {

// Where the exception handler takes a STATUS_NO_MEMORY to, while a call runs.
thread_local std::jmp_buf* landing = nullptr;

LONG CALLBACK TakeOutOfMemory(EXCEPTION_POINTERS* exception) {
  if (landing == nullptr || exception->ExceptionRecord->ExceptionCode != STATUS_NO_MEMORY) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  std::jmp_buf* to = landing;
  landing = nullptr;
  std::longjmp(*to, 1);
}

bool RunsIntoOutOfMemory(const std::function<void()>& call) {
  std::jmp_buf here;
  if (setjmp(here) != 0) return true;
  landing = &here;
  call();
  landing = nullptr;
  return false;
}

}  // namespace

bool RaisesOutOfMemory(const std::function<void()>& call) {
  // The handler lands in this frame: the call runs on the thread's own stack.
  standin::call_stack::Unswitched unswitched;
  // First in line, before the crash report's handlers.
  PVOID handler = AddVectoredExceptionHandler(1, &TakeOutOfMemory);
  bool raised = RunsIntoOutOfMemory(call);
  RemoveVectoredExceptionHandler(handler);
  return raised;
}
#else
bool RaisesOutOfMemory(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::bad_alloc&) {
    return true;
  }
  return false;
}
#endif

}  // namespace validator::checks
