// What a call costs, as the cost table shows it: the median of a few calls
// is never above the longest, however the buckets fall, and the histograms
// of several processes merge into the same figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/calls/call_costs.h"

namespace standin::costs {
namespace {

EntryCost CostOf(const std::vector<double>& seconds) {
  EntryCost cost;
  for (double s : seconds) {
    ++cost.calls;
    cost.largest = std::max(cost.largest, s);
    cost.times.Add(s);
  }
  return cost;
}

TEST(CallCosts, TheMedianLiesBetweenTheShortestAndTheLongestCall) {
  struct Case {
    const char* name;
    std::vector<double> seconds;
  };
  const Case cases[] = {
      {"one call", {1.8e-6}},
      {"three alike", {1.8e-6, 1.8e-6, 1.8e-6}},
      {"the longest just above an edge", {1.7e-6, 1.75e-6, 1.8e-6}},
      {"spread", {1e-6, 2e-6, 100e-6}},
      {"below the first edge", {10e-9, 20e-9, 30e-9}},
      {"many short, one long", {1e-6, 1e-6, 1e-6, 1e-6, 5e-3}},
  };
  for (const Case& c : cases) {
    EntryCost cost = CostOf(c.seconds);
    std::vector<double> sorted = c.seconds;
    std::sort(sorted.begin(), sorted.end());
    double median = sorted[(sorted.size() - 1) / 2];
    EXPECT_LE(cost.Median(), cost.largest) << c.name;
    // Within the bucket of the true median: a factor of 1.2 at most.
    EXPECT_GE(cost.Median(), median) << c.name;
    EXPECT_LE(cost.Median(), median * Histogram::kRatio + Histogram::kFirstEdge) << c.name;
  }
}

TEST(CallCosts, MergedCostsHaveTheFiguresOfAllTheirCalls) {
  EntryCost first = CostOf({1.8e-6, 1.8e-6});
  first.Merge(CostOf({1.8e-6}));
  EntryCost all = CostOf({1.8e-6, 1.8e-6, 1.8e-6});
  EXPECT_EQ(first.calls, 3u);
  EXPECT_EQ(first.largest, all.largest);
  EXPECT_EQ(first.Median(), all.Median());
  EXPECT_LE(first.Median(), first.largest);
}

}  // namespace
}  // namespace standin::costs
