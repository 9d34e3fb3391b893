#include "bench/count_mode.h"

#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bench/null_world.h"
#include "os/process_heap.h"

namespace bench {

namespace {

struct Observed {
  std::vector<nullworld::TracedCall> slots;  // every host call, setup included
  std::size_t callsPerRun = 0;               // host calls of the last timed call
  std::uint32_t minAllocations = ~0u;
  std::uint32_t maxAllocations = 0;
  bool overflowed = false;  // more calls than the trace holds
};

constexpr int kCheckRuns = 3;

Observed Observe(const Opener& open, bool floor, Case c, int gliders) {
  Observed seen;
  std::unique_ptr<Session> session = open(floor, nullworld::TracingTable());
  const Subject& subject = session->subject();
  nullworld::ClearTrace();
  Prepare(c, subject, gliders);
  for (int run = 0; run < kCheckRuns; ++run) {
    std::size_t before = nullworld::Trace().size();
    std::uint32_t allocations = ProcessHeapGetStats().allocations;
    Run(c, subject);
    allocations = ProcessHeapGetStats().allocations - allocations;
    seen.callsPerRun = nullworld::Trace().size() - before;
    seen.minAllocations = std::min(seen.minAllocations, allocations);
    seen.maxAllocations = std::max(seen.maxAllocations, allocations);
    if (NeedsRestore(c)) Restore(c, subject, gliders);
  }
  seen.overflowed = nullworld::TraceOverflowed();
  auto trace = nullworld::Trace();
  seen.slots.assign(trace.begin(), trace.end());
  return seen;
}

// The slots called around call `at`, the one at `at` with its digest.
std::string Around(const std::vector<nullworld::TracedCall>& slots, std::size_t at) {
  std::string text;
  std::size_t from = at < 4 ? 0 : at - 4;
  for (std::size_t i = from; i < slots.size() && i < at + 4; ++i) {
    if (i == at) {
      char digest[16];
      std::snprintf(digest, sizeof digest, "%08x", unsigned(slots[i].digest));
      text += "[" + std::to_string(slots[i].slot) + " args " + digest + "] ";
    } else {
      text += std::to_string(slots[i].slot) + " ";
    }
  }
  if (at >= slots.size()) text += "[end]";
  return text;
}

int Check(const Opener& open, std::span<const Case> cases, std::span<const int> fleets) {
  int failures = 0;
  for (Case c : cases) {
    for (int gliders : fleets) {
      Observed plugin = Observe(open, false, c, gliders);
      Observed floor = Observe(open, true, c, gliders);
      std::uint32_t expected = c == Case::kRebuild ? 1 : 0;
      bool ok = true;
      if (plugin.overflowed || floor.overflowed) {
        std::printf("%s/%d: too many host calls to compare\n", CaseName(c), gliders);
        ok = false;
      }
      auto diff = std::mismatch(plugin.slots.begin(), plugin.slots.end(), floor.slots.begin(),
                                floor.slots.end());
      if (diff.first != plugin.slots.end() || diff.second != floor.slots.end()) {
        std::size_t at = std::size_t(diff.first - plugin.slots.begin());
        std::printf(
            "%s/%d: the plug-in's host calls or their arguments differ from the floor's at "
            "call %zu:\n"
            "  plug-in: %s\n  floor:   %s\n",
            CaseName(c), gliders, at, Around(plugin.slots, at).c_str(),
            Around(floor.slots, at).c_str());
        ok = false;
      }
      for (const Observed* seen : {&plugin, &floor}) {
        if (seen->minAllocations != expected || seen->maxAllocations != expected) {
          std::printf("%s/%d: the %s allocates %u to %u times per call, expected %u\n", CaseName(c),
                      gliders, seen == &plugin ? "plug-in" : "floor", seen->minAllocations,
                      seen->maxAllocations, expected);
          ok = false;
        }
      }
      std::printf("check %s %d host_calls=%zu allocations=%u same=%s\n", CaseName(c), gliders,
                  plugin.callsPerRun, plugin.maxAllocations, ok ? "yes" : "no");
      if (!ok) ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}

int Count(const Opener& open, Case c, bool floor, int gliders, int calls) {
  std::unique_ptr<Session> session = open(floor, nullworld::Table());
  const Subject& subject = session->subject();
  Prepare(c, subject, gliders);
  std::uint64_t allocations = 0;
  for (int i = 0; i < calls; ++i) {
    std::uint32_t before = ProcessHeapGetStats().allocations;
    CALLGRIND_TOGGLE_COLLECT;
    Run(c, subject);
    CALLGRIND_TOGGLE_COLLECT;
    allocations += ProcessHeapGetStats().allocations - before;
    if (NeedsRestore(c)) Restore(c, subject, gliders);
  }
  std::printf("count %s %s %d calls=%d allocations_per_call=%.3f\n", CaseName(c),
              floor ? "floor" : "plugin", gliders, calls, double(allocations) / calls);
  return 0;
}

int Usage() {
  std::fputs(
      "usage: --count CASE plugin|floor GLIDERS CALLS\n"
      "       --check [GLIDERS...]\n",
      stderr);
  return 2;
}

}  // namespace

int RunCountModes(int argc, char** argv, const Opener& open, std::span<const Case> cases,
                  std::span<const int> checkFleets) {
  if (argc < 2) return -1;
  std::string_view mode = argv[1];
  if (mode == "--check") {
    std::vector<int> fleets;
    for (int i = 2; i < argc; ++i) fleets.push_back(std::atoi(argv[i]));
    if (fleets.empty()) fleets.assign(checkFleets.begin(), checkFleets.end());
    return Check(open, cases, fleets);
  }
  if (mode != "--count") return -1;
  if (argc != 6) return Usage();
  std::optional<Case> c = ParseCase(argv[2]);
  std::string_view subject = argv[3];
  if (!c || (subject != "plugin" && subject != "floor")) return Usage();
  return Count(open, *c, subject == "floor", std::atoi(argv[4]), std::atoi(argv[5]));
}

}  // namespace bench
