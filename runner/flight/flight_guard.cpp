#include "runner/flight/flight_guard.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "host/calls/crash_report.h"
#include "host/calls/progress.h"
#include "runner/exit_status.h"
#include "runner/flight/flight_output.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <time.h>
#include <unistd.h>
#endif

namespace runner {

namespace {

FlightGuard::WriteOut* guarded = nullptr;  // the living guard's
std::atomic_flag stopped = ATOMIC_FLAG_INIT;
// Set by the crash handler for the watchdog: the plug-in crashed.
std::atomic<bool> crashed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Sleeps a tenth of a second; async-signal-safe.
void Nap() {
#if defined(_WIN32)
  Sleep(100);
#else
  struct timespec tenth {
    0, 100 * 1000 * 1000
  };
  nanosleep(&tenth, nullptr);
#endif
}

void WriteError(const std::string& line) {
#if defined(_WIN32)
  _write(2, line.data(), unsigned(line.size()));
#else
  ssize_t ignored = write(2, line.data(), line.size());
  (void)ignored;
#endif
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", seconds);
  return text;
}

}  // namespace

FlightGuard::FlightGuard(double hangSeconds, WriteOut writeOut)
    : hangSeconds_(hangSeconds), writeOut_(std::move(writeOut)) {
  guarded = &writeOut_;
  standin::crash::Install(2);
  standin::crash::SetAfterReport(&AfterCrashReport);
  // Back only once the watchdog waits: what its thread opens as it starts
  // (under Windows' threads library, the condition's events at its first
  // wait) is then open before the plug-in is loaded, and never taken for a
  // handle the plug-in opened in a call and left open.
  std::unique_lock<std::mutex> lock(mutex_);
  watchdog_ = std::thread([this] { Watch(); });
  wake_.wait(lock, [this] { return watching_; });
}

FlightGuard::~FlightGuard() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (watchdog_.joinable()) watchdog_.join();
  standin::crash::SetAfterReport(nullptr);
  guarded = nullptr;
}

// In the crash handler, which has written what killed the process into the
// progress record and its line to standard error.
void FlightGuard::AfterCrashReport() {
  FlightOutput::WriteOutAll();
  crashed.store(true);
  for (int tenths = 0; tenths < int(kLastWordsSeconds * 10); ++tenths) Nap();
#if defined(_WIN32)
  TerminateProcess(GetCurrentProcess(), UINT(kExitPluginCrashed));
#endif
  std::_Exit(kExitPluginCrashed);
}

// On the watchdog thread, while the crashed thread waits in the handler.
void FlightGuard::StopCrashed() {
  const standin::progress::Record* r = standin::progress::active;
  std::string what = "the plug-in crashed";
  if (r != nullptr) what += std::string(": ") + r->crash + "; " + standin::progress::Describe(*r);
  Stop(what, kExitPluginCrashed);
}

void FlightGuard::Stop(const std::string& what, int status) {
  // A crash while the watchdog stops the flight (or the other way round)
  // ends the process at once: one report is enough.
  if (!stopped.test_and_set() && guarded != nullptr) (*guarded)("Flight stopped: " + what, status);
#if defined(_WIN32)
  // Not ExitProcess: that would run the plug-in's detach code.
  TerminateProcess(GetCurrentProcess(), UINT(status));
#endif
  std::_Exit(status);
}

void FlightGuard::Watch() {
  using Clock = std::chrono::steady_clock;
  auto step =
      std::chrono::duration<double>(hangSeconds_ > 0 ? std::min(0.1, hangSeconds_ / 10) : 0.1);
  std::uint32_t handlers = 0;
  bool inCall = false;
  Clock::time_point since;
  std::unique_lock<std::mutex> lock(mutex_);
  watching_ = true;
  wake_.notify_all();
  while (!wake_.wait_for(lock, step, [this] { return stopping_ || crashed.load(); })) {
    if (hangSeconds_ <= 0) continue;
    const standin::progress::Record* r = standin::progress::active;
    if (r == nullptr || r->callback == -2) {
      inCall = false;
      continue;
    }
    if (!inCall || r->handled != handlers) {
      inCall = true;
      handlers = r->handled;
      since = Clock::now();
      continue;
    }
    if (std::chrono::duration<double>(Clock::now() - since).count() < hangSeconds_) continue;
    standin::progress::Record seen = *r;
    std::string where = standin::progress::Describe(seen);
    standin::progress::CopyText(standin::progress::active->crash,
                                sizeof standin::progress::active->crash, "hung");
    WriteError("stand-in host: the plug-in hung: no return after " + Seconds(hangSeconds_) + "; " +
               where + "\n");
    Stop("the plug-in hung: no return after " + Seconds(hangSeconds_) + "; " + where,
         kExitPluginHung);
  }
  if (crashed.load()) StopCrashed();
}

}  // namespace runner
