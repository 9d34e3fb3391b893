#include "fuzz/recent_calls.h"

namespace vantorel::fuzz {

void RecentCalls::Keep(standin::StandInHost& host) {
  auto events = host.events();
  std::size_t from = events.size() > kKept ? events.size() - kKept : 0;
  recorded_ += from;
  // Assigned into the calls kept before: their arguments' room is reused.
  for (std::size_t i = from; i < events.size(); ++i) calls_[recorded_++ % kKept] = events[i];
  host.ClearEvents();
}

void RecentCalls::Print(std::FILE* out) const {
  std::size_t from = recorded_ > kKept ? recorded_ - kKept : 0;
  std::fprintf(out, "--- the last %zu of %zu recorded calls ---\n", recorded_ - from, recorded_);
  for (std::size_t i = from; i < recorded_; ++i) {
    std::fprintf(out, "  %s\n", calls_[i % kKept].ToString().c_str());
  }
}

}  // namespace vantorel::fuzz
