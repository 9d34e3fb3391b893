// The plug-in file, loaded with the operating system's loader on the null
// world, against its floors: one frame without gliders, one with three gliders
// waiting, a towing frame, a frame holding the towed glider below
// the release height, the frame of a rebuild from 0 to 3 gliders, a key
// event and an OK event. Each case is timed for the plug-in and for its floor
// in the same run. See count_mode.h for the modes that count instead of time.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/cases.h"
#include "bench/count_mode.h"
#include "bench/null_world.h"
#include "bench/timing.h"
#include "host/calls/checked_call.h"
#include "os/process_heap.h"

namespace bench {
namespace {

std::unique_ptr<Session> Open(bool floor, const vantorel::HostCallTable& table) {
  if (floor) return OpenFloor(table, false);
  return OpenPluginFile(VANTOREL_PLUGIN_FILE, table);
}

void TimeCase(benchmark::State& state, Case c, bool floor) {
  std::unique_ptr<Session> session = Open(floor, nullworld::Table());
  const Subject subject = session->subject();
  Prepare(c, subject, kWindowFleet);
  std::uint32_t allocations = ProcessHeapGetStats().allocations;
  switch (c) {
    case Case::kNoGliders:
    case Case::kWaiting:
    case Case::kTowing:
    case Case::kHolding:
      for (auto _ : state) subject.timeSlice();
      break;
    case Case::kKeyEvent:
      for (auto _ : state) {
        benchmark::DoNotOptimize(
            subject.keyEvent(nullworld::kAttachBinding[0], nullworld::kAttachBinding[1]));
      }
      break;
    case Case::kOkEvent:
      for (auto _ : state) Run(c, subject);
      break;
    case Case::kRebuild:
      // Each rebuild needs the fleet taken down again first; only the frame
      // of the rebuild is timed.
      for (auto _ : state) {
        TimeOneCall(state, subject.timeSlice);
        Restore(c, subject, kWindowFleet);
      }
      break;
  }
  allocations = ProcessHeapGetStats().allocations - allocations;
  state.counters["allocs"] =
      benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
}

// What the host pays to call a handler that does nothing, the same way.
void VANTOREL_CDECL EmptyHandler() {}

void TimeEmptyHandler(benchmark::State& state) {
  vantorel::HandleTimeSliceFn handler = EmptyHandler;
  benchmark::DoNotOptimize(handler);
  for (auto _ : state) handler();
  state.counters["allocs"] = 0;  // every row of the CSV report has the same columns
}

// What the stand-in host pays to call it through its checked-call thunk
// (host/calls/checked_call.h), and with its look at the state the thunk noted.
void TimeCheckedEmptyHandler(benchmark::State& state, bool judged) {
  vantorel::HandleTimeSliceFn handler = EmptyHandler;
  benchmark::DoNotOptimize(handler);
  standin::CallRecord record;
  for (auto _ : state) {
    standin::CheckedCall(record, handler);
    if (judged) benchmark::DoNotOptimize(standin::StateChanges(record, "HandleTimeSlice", 0));
  }
  state.counters["allocs"] = 0;
}

void Register() {
  benchmark::RegisterBenchmark("empty_handler", TimeEmptyHandler);
  benchmark::RegisterBenchmark("empty_handler_checked", TimeCheckedEmptyHandler, false);
  benchmark::RegisterBenchmark("empty_handler_checked_judged", TimeCheckedEmptyHandler, true);
  for (Case c : kCases) {
    for (bool floor : {false, true}) {
      std::string name = std::string(CaseName(c)) + (floor ? "/floor" : "/plugin");
      auto* b = benchmark::RegisterBenchmark(name.c_str(), TimeCase, c, floor);
      if (NeedsRestore(c)) b->UseManualTime();
    }
  }
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  const int fleets[] = {bench::kWindowFleet};
  int code = bench::RunCountModes(argc, argv, bench::Open, bench::kCases, fleets);
  if (code >= 0) return code;
  bench::Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
