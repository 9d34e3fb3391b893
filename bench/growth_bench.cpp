// How the plug-in's cost grows with the fleet: the frame of a rebuild from 0
// to N gliders and a frame with N gliders waiting, for N from 1 to 9999 (the
// largest count whose names fit a glider's name field), against the floors.
//
// The options window offers at most 3 gliders, so the plug-in's code is linked
// into this program and the requested count is set directly; everything else
// goes through the exports and handlers on the null world, as in
// plugin_bench.cpp.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/cases.h"
#include "bench/count_mode.h"
#include "bench/null_world.h"
#include "bench/timing.h"
#include "fleet/fleet_inputs.h"
#include "os/process_heap.h"

extern "C" {
std::int32_t VANTOREL_CDECL DLLInitPrivate(const vantorel::HostCallTable* table,
                                           std::int32_t reference);
std::int32_t VANTOREL_CDECL DLLInit(vantorel::PluginCallbacks* callbacks,
                                    vantorel::PluginInfo* info, std::uint32_t hostValue);
}

namespace bench {
namespace {

constexpr int kFleets[] = {1, 3, 10, 30, 100, 300, 1000, 3000, 9999};

// The linked plug-in cannot be loaded afresh: a session hands it the table
// again and takes the fleet down to none, which is the state after a load as
// long as no glider has been towed (the tow state outlives a rebuild).
class LinkedPluginSession : public Session {
 public:
  explicit LinkedPluginSession(const vantorel::HostCallTable& table) {
    nullworld::state = nullworld::State{};
    DLLInitPrivate(&table, 0x5A17);
    DLLInit(&callbacks_, &info_, 0xC0FFEE01);
    subject_.timeSlice = callbacks_.handleTimeSlice;
    subject_.uiEvent = callbacks_.handleUiEvent;
    subject_.keyEvent = callbacks_.handleKeyEvent;
    subject_.setRequestedCount = [](std::uint16_t count) {
      vantorel::RequestedGliderCount = count;
    };
    subject_.setRequestedCount(0);
    subject_.timeSlice();
  }

 private:
  vantorel::PluginCallbacks callbacks_{};
  vantorel::PluginInfo info_{};
};

std::unique_ptr<Session> Open(bool floor, const vantorel::HostCallTable& table) {
  if (floor) return OpenFloor(table, true);
  return std::make_unique<LinkedPluginSession>(table);
}

void TimeCase(benchmark::State& state, Case c, bool floor) {
  const int gliders = int(state.range(0));
  std::unique_ptr<Session> session = Open(floor, nullworld::Table());
  const Subject subject = session->subject();
  Prepare(c, subject, gliders);
  if (c == Case::kRebuild) {
    for (auto _ : state) {
      TimeOneCall(state, subject.timeSlice);
      Restore(c, subject, gliders);
    }
  } else {
    for (auto _ : state) subject.timeSlice();
  }
  state.SetComplexityN(gliders);
}

void Register() {
  for (Case c : {Case::kWaiting, Case::kRebuild}) {
    for (bool floor : {false, true}) {
      std::string name = std::string(CaseName(c)) + (floor ? "/floor" : "/plugin");
      auto* b = benchmark::RegisterBenchmark(name.c_str(), TimeCase, c, floor);
      for (int n : kFleets) b->Arg(n);
      b->Complexity(benchmark::oN);
      if (c == Case::kRebuild) b->UseManualTime();
    }
  }
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  const bench::Case cases[] = {bench::Case::kWaiting, bench::Case::kRebuild};
  int code = bench::RunCountModes(argc, argv, bench::Open, cases, bench::kFleets);
  if (code >= 0) return code;
  bench::Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
