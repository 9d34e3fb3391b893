// Timing one call when the calls between timed ones must not be counted (the
// rebuild, which needs the fleet taken down before the next one): the steady
// clock is read around the call, and what two back-to-back reads of the clock
// cost is taken off.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>

#include <benchmark/benchmark.h>

namespace bench {

// The median time of two back-to-back reads of the steady clock, in seconds.
inline double ClockReadCost() {
  static const double cost = [] {
    std::array<double, 1001> samples;
    for (double& sample : samples) {
      auto start = std::chrono::steady_clock::now();
      auto end = std::chrono::steady_clock::now();
      sample = std::chrono::duration<double>(end - start).count();
    }
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
  }();
  return cost;
}

// Times `call` as one iteration of a benchmark with manual time.
template <typename Call>
void TimeOneCall(benchmark::State& state, Call&& call) {
  auto start = std::chrono::steady_clock::now();
  call();
  auto end = std::chrono::steady_clock::now();
  double seconds = std::chrono::duration<double>(end - start).count() - ClockReadCost();
  state.SetIterationTime(std::max(seconds, 0.0));
}

}  // namespace bench
