#include "host/calls/call_costs.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string_view>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace standin::costs {

namespace {

bool enabled = false;
std::function<std::uint64_t()> allocationCount;

Costs& AllCosts() {
  static Costs costs;
  return costs;
}

// The clock a call is timed by.
#if defined(_WIN32)
double Now() {
  static const double period = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1.0 / double(frequency.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) * period;
}
#else
double Now() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
#endif

}  // namespace

double Histogram::UpperEdge(int bucket) { return kFirstEdge * std::pow(kRatio, bucket); }

void Histogram::Add(double seconds) {
  int bucket = 0;
  if (seconds >= kFirstEdge) {
    bucket = 1 + int(std::log(seconds / kFirstEdge) / std::log(kRatio));
    if (bucket >= kBuckets) bucket = kBuckets - 1;
  }
  ++counts[std::size_t(bucket)];
}

void Histogram::Merge(const Histogram& other) {
  for (std::size_t i = 0; i < counts.size(); ++i) counts[i] += other.counts[i];
}

double Histogram::Quantile(double q) const {
  std::uint64_t total = 0;
  for (std::uint64_t count : counts) total += count;
  if (total == 0) return 0;
  auto rank = std::uint64_t(std::ceil(q * double(total)));
  if (rank == 0) rank = 1;
  std::uint64_t seen = 0;
  for (int i = 0; i < kBuckets; ++i) {
    seen += counts[std::size_t(i)];
    if (seen >= rank) return UpperEdge(i);
  }
  return UpperEdge(kBuckets - 1);
}

void EntryCost::Merge(const EntryCost& other) {
  calls += other.calls;
  allocations += other.allocations;
  largest = std::max(largest, other.largest);
  times.Merge(other.times);
  stack = std::max(stack, other.stack);
}

double EntryCost::Median() const { return std::min(times.Quantile(0.5), largest); }

void Enable(bool on) { enabled = on; }
bool Enabled() { return enabled; }
const Costs& Recorded() { return AllCosts(); }
void Clear() { AllCosts().clear(); }

void NoteStack(const char* entry, std::uint64_t bytes) {
  Costs& costs = AllCosts();
  auto found = costs.find(std::string_view(entry));
  if (found == costs.end()) found = costs.emplace(entry, EntryCost{}).first;
  found->second.stack = std::max(found->second.stack, bytes);
}

void CountAllocationsWith(std::function<std::uint64_t()> count) {
  allocationCount = std::move(count);
}

Scope* HostScope::current = nullptr;

void HostScope::Begin() {
  // A call back into the plug-in from within the slot is timed apart.
  HostScope::current = nullptr;
  start_ = Now();
}

void HostScope::End() {
  call_->hostSeconds_ += Now() - start_;
  HostScope::current = call_;
}

void Scope::Begin() {
  started_ = true;
  outer_ = HostScope::current;
  HostScope::current = this;
  if (allocationCount) allocations_ = allocationCount();
  start_ = Now();
}

void Scope::End() {
  double seconds = std::max(0.0, Now() - start_ - hostSeconds_);
  HostScope::current = outer_;
  Costs& costs = AllCosts();
  auto found = costs.find(std::string_view(entry_));
  if (found == costs.end()) found = costs.emplace(entry_, EntryCost{}).first;
  EntryCost& cost = found->second;
  ++cost.calls;
  if (allocationCount) cost.allocations += allocationCount() - allocations_;
  cost.largest = std::max(cost.largest, seconds);
  cost.times.Add(seconds);
}

}  // namespace standin::costs
