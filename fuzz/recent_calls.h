// The last calls a stand-in host recorded, kept while its record is cleared
// after every step of an input, so that the record reuses its room rather
// than growing with the input, and a finding still shows the calls that led
// to it. Built without the fuzzer's coverage: copying a call is no path of
// the plug-in's for libFuzzer to pursue.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>

#include "host/core/stand_in_host.h"

namespace vantorel::fuzz {

class RecentCalls {
 public:
  static constexpr std::size_t kKept = 40;

  // Keeps the host's record, the last kKept calls of it, and clears it.
  // REQUIRES: no call into the plug-in in progress.
  void Keep(standin::StandInHost& host);
  // Forgets the calls kept (for the next load); their room stays for reuse.
  void Clear() { recorded_ = 0; }
  // "--- the last 40 of 1234 recorded calls ---" and the calls, a line each.
  void Print(std::FILE* out) const;

 private:
  std::array<standin::HostEvent, kKept> calls_;
  std::size_t recorded_ = 0;  // the calls since the load; the last of them are in calls_
};

}  // namespace vantorel::fuzz
