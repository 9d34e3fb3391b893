// Guards a flight against a plug-in that crashes or hangs: while a guard
// lives, a crash of the plug-in (host/calls/crash_report.h) and a call into it
// that has not returned after a time limit (a watchdog thread reads the
// host's progress record, host/calls/progress.h) both end the process the same
// way: a line on standard error that says what happened and where the host
// was (the handler, its frame, the slot in progress with its arguments),
// then the flight's own last words (writeOut: the output so far, a last
// line, the summary and report of what was flown), then the exit status
// kExitPluginCrashed or kExitPluginHung.
//
// The last words are said on the watchdog thread, never in the crash
// handler: the handler writes out the buffered log and trace (async-signal-
// safe), hands the rest to the watchdog and waits, blocked, so that nothing
// of the flight moves meanwhile. The last words run as ordinary code, on an
// ordinary stack; should they not end within kLastWordsSeconds (a heap the
// crash broke), the handler ends the process with the status all the same.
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
  // `status` is kExitPluginCrashed or kExitPluginHung.
  using WriteOut = std::function<void(const std::string& lastLine, int status)>;

  static constexpr double kLastWordsSeconds = 20;

  // hangSeconds 0: no call is a hang.
  FlightGuard(double hangSeconds, WriteOut writeOut);
  ~FlightGuard();
  FlightGuard(const FlightGuard&) = delete;
  FlightGuard& operator=(const FlightGuard&) = delete;

 private:
  void Watch();
  [[noreturn]] static void Stop(const std::string& what, int status);
  static void StopCrashed();
  static void AfterCrashReport();

  double hangSeconds_;
  WriteOut writeOut_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool watching_ = false;  // the watchdog has begun to wait
  std::thread watchdog_;
};

}  // namespace runner
