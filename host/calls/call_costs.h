// What each call into the plug-in costs, by entry (an export or a callback),
// over every stand-in host of the process: the calls, the allocations the
// plug-in made in them, and the time each took. Off until Enable: then every
// call reads the clocks before and after; while off, a call pays one test.
//
// A call's time is the plug-in's own: the stand-in host's time answering the
// slots the call makes (HostScope) is left out. It is the calling thread's
// CPU time on Linux. On Windows the
// thread CPU time the system keeps is counted in scheduler ticks (some
// 15.6 ms) and costs a call into the system (under wine, a round trip to its
// server) to read, so each call is timed by the wall clock
// (QueryPerformanceCounter), which a busy machine stretches.
//
// Threading: the host's thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace standin::costs {

// Times in buckets of fixed edges, so that the histograms of several
// processes merge; a quantile is known to within a bucket (a factor 1.2).
struct Histogram {
  static constexpr int kBuckets = 80;
  static constexpr double kFirstEdge = 50e-9;  // bucket 0: below 50 ns
  static constexpr double kRatio = 1.2;        // each edge 1.2 times the one before
  std::array<std::uint64_t, kBuckets> counts{};

  void Add(double seconds);
  void Merge(const Histogram& other);
  // The upper edge of the bucket that holds the q-th quantile (0 to 1); 0
  // when empty.
  double Quantile(double q) const;
  static double UpperEdge(int bucket);
};

// Whether the times are the thread's CPU time (else the wall clock's).
#if defined(_WIN32)
inline constexpr bool kTimesAreCpu = false;
#else
inline constexpr bool kTimesAreCpu = true;
#endif

struct EntryCost {
  std::uint64_t calls = 0;
  std::uint64_t allocations = 0;
  double largest = 0;  // seconds, the longest call
  Histogram times;
  std::uint64_t stack = 0;  // bytes of stack, the most one call used (host/calls/call_stack.h)

  void Merge(const EntryCost& other);
  // The median call's time: its bucket's upper edge, but never above the
  // longest call, which a bucket's edge may be when there are few calls.
  double Median() const;
};

// By entry name ("HandleTimeSlice", "DLLInit", ...).
using Costs = std::map<std::string, EntryCost, std::less<>>;

void Enable(bool on);
bool Enabled();
// What the calls of this process cost so far, since the last Clear.
const Costs& Recorded();
void Clear();

// The stack a call of `entry` used, timed already. REQUIRES: Enabled().
void NoteStack(const char* entry, std::uint64_t bytes);

// The count of allocations the plug-in has made so far, read before and
// after each call; none while unset.
void CountAllocationsWith(std::function<std::uint64_t()> count);

// One call into the plug-in, timed for the guard's life.
class Scope {
 public:
  explicit Scope(const char* entry) : entry_(entry) {
    if (Enabled()) Begin();
  }
  ~Scope() {
    if (started_) End();
  }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  friend class HostScope;
  void Begin();
  void End();

  const char* entry_;
  bool started_ = false;
  double start_ = 0;
  double hostSeconds_ = 0;  // in the host's slots, since Begin
  Scope* outer_ = nullptr;  // the call this one is made in, if any
  std::uint64_t allocations_ = 0;
};

// The host's own work inside a call into the plug-in (a slot the plug-in
// calls), left out of the call's time for the guard's life.
class HostScope {
 public:
  HostScope() : call_(current) {
    if (call_ != nullptr) Begin();
  }
  ~HostScope() {
    if (call_ != nullptr) End();
  }
  HostScope(const HostScope&) = delete;
  HostScope& operator=(const HostScope&) = delete;

  // The innermost call being timed, or null.
  static Scope* current;

 private:
  void Begin();
  void End();

  Scope* call_;
  double start_ = 0;
};

}  // namespace standin::costs
