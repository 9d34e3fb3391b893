#include "runner/flight/interruption.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "runner/exit_status.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace runner {

namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

#if defined(_WIN32)
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (interrupted.exchange(true)) TerminateProcess(GetCurrentProcess(), UINT(kExitInterrupted));
  return TRUE;
}
#else
void OnInterrupt(int) {
  // A second Ctrl-C: the user does not want to wait for the clean-up.
  if (interrupted.exchange(true)) _exit(kExitInterrupted);
}
#endif

}  // namespace

void CatchInterrupts() {
#if defined(_WIN32)
  SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
#else
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  if (before.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = &OnInterrupt;
  sigemptyset(&action.sa_mask);
  // Calls in progress go on: the work looks at the flag between its steps.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
#endif
}

bool Interrupted() { return interrupted.load(); }

void SetInterrupted(bool value) { interrupted.store(value); }

}  // namespace runner
