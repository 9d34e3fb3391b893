// Guards a flight against a plug-in that crashes or hangs: while a guard
// lives, a crash of the plug-in (host/crash_report.h) and a call into it
// that has not returned after a time limit (a watchdog thread reads the
// host's progress record, host/progress.h) both end the process the same
// way: a line on standard error that says what happened and where the host
// was (the handler, its frame, the slot in progress with its arguments),
// then the flight's own last words (writeOut: the output so far and a last
// line), then the exit status kExitPluginCrashed or kExitPluginHung.
//
// One guard at a time in a process. The plug-in's thread is the flight's;
// the watchdog is the runner's own thread and calls nothing of the plug-in.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace runner {

class FlightGuard {
 public:
  // Called once, from the crash handler or the watchdog thread, with the
  // line that ends the log ("Flight stopped: the plug-in crashed: ...").
  using WriteOut = std::function<void(const std::string& lastLine)>;

  // hangSeconds 0: no watchdog.
  FlightGuard(double hangSeconds, WriteOut writeOut);
  ~FlightGuard();
  FlightGuard(const FlightGuard&) = delete;
  FlightGuard& operator=(const FlightGuard&) = delete;

 private:
  void Watch();
  [[noreturn]] static void Stop(const std::string& what, int status);
  static void AfterCrashReport();

  double hangSeconds_;
  WriteOut writeOut_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread watchdog_;
};

}  // namespace runner
