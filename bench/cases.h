// The calls that the benchmarks time, and how a subject (the plug-in, or its
// floor) is brought into the state before each of them.
//
// A subject is reached only through its handlers, as the host reaches the
// plug-in; the glider count is set through the options window (a menu
// selection, then OK with the chosen text), except for fleets larger than the
// window offers, which are set directly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "abi/callbacks.h"

namespace bench {

struct Subject {
  vantorel::HandleTimeSliceFn timeSlice = nullptr;
  vantorel::HandleUiEventFn uiEvent = nullptr;
  vantorel::HandleKeyEventFn keyEvent = nullptr;
  // Sets the requested glider count directly; null when only the options
  // window sets it.
  void (*setRequestedCount)(std::uint16_t count) = nullptr;
};

// A subject freshly loaded on a call table, and unloaded at the end.
class Session {
 public:
  virtual ~Session() = default;
  const Subject& subject() const { return subject_; }

 protected:
  Subject subject_;
};

// The plug-in file loaded with the operating system's loader, through its
// exports, as the host loads it. REQUIRES: no other session is open.
std::unique_ptr<Session> OpenPluginFile(const std::string& path,
                                        const vantorel::HostCallTable& table);
// The floors, reset to a fresh load. With `directCount` the count is set
// directly rather than through the options window.
std::unique_ptr<Session> OpenFloor(const vantorel::HostCallTable& table, bool directCount);

enum class Case { kNoGliders, kWaiting, kTowing, kHolding, kRebuild, kKeyEvent, kOkEvent };
inline constexpr Case kCases[] = {Case::kNoGliders, Case::kWaiting,  Case::kTowing, Case::kHolding,
                                  Case::kRebuild,   Case::kKeyEvent, Case::kOkEvent};

const char* CaseName(Case c);
std::optional<Case> ParseCase(std::string_view name);

// The fleet size of the cases that the options window can set up.
inline constexpr int kWindowFleet = 3;

// Brings a freshly opened subject into the state before the case's call,
// with a fleet of `gliders`.
void Prepare(Case c, const Subject& subject, int gliders);
// The handler that the case's call enters.
enum class Handler { kTimeSlice, kKeyEvent, kUiEvent };
Handler HandlerOf(Case c);
// The timed call.
void Run(Case c, const Subject& subject);
// Whether the timed call changes the state so that it must be put back
// before the next one (the rebuild), and putting it back.
bool NeedsRestore(Case c);
void Restore(Case c, const Subject& subject, int gliders);

// Sets the requested count: directly when the subject allows it, otherwise
// through the options window (0 to 3).
void RequestCount(const Subject& subject, int count);

}  // namespace bench
