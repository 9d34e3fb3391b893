#include "validator/memory_use.h"

#include <cstdio>
#include <fstream>
#include <string>

#include "host/memory/allocation_watch.h"

#if defined(_WIN32)
#include <windows.h>
// after windows.h, whose types it uses
#include <psapi.h>
#else
#include <malloc.h>
#include <unistd.h>
#endif

namespace validator {

MemoryUse MeasureMemoryUse() {
  MemoryUse use;
#if defined(_WIN32)
  PROCESS_MEMORY_COUNTERS counters{};
  if (K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
    use.residentKiB = std::int64_t(counters.WorkingSetSize / 1024);
  }
  HANDLE heap = GetProcessHeap();
  PROCESS_HEAP_ENTRY entry{};
  HeapLock(heap);
  while (HeapWalk(heap, &entry)) {
    if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) use.heapBytes += std::int64_t(entry.cbData);
  }
  HeapUnlock(heap);
  MEMORY_BASIC_INFORMATION region{};
  for (const char* at = nullptr;
       VirtualQuery(at, &region, sizeof region) == sizeof region && at + region.RegionSize > at;
       at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State != MEM_FREE) ++use.regions;
  }
#else
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  if (statm >> pages >> resident) use.residentKiB = resident * (sysconf(_SC_PAGESIZE) / 1024);
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) ++use.regions;
  struct mallinfo2 heap = mallinfo2();
  use.heapBytes = std::int64_t(heap.uordblks + heap.hblkhd);
#endif
  // The page heap's blocks are the plug-in's heap too.
  use.heapBytes += std::int64_t(standin::AllocationWatch::PageHeap().liveBytes);
  return use;
}

std::string CompareMemoryUse(const MemoryUse& before, const MemoryUse& after, int loads) {
  auto measure = [](long long from, long long to, const char* unit, long long allowed) {
    char text[128];
    std::snprintf(text, sizeof text, "%lld -> %lld%s (%+lld, allowed +%lld)", from, to, unit,
                  to - from, allowed);
    return std::string(text);
  };
  return std::to_string(loads) + " loads: resident " +
         measure(before.residentKiB, after.residentKiB, " KiB", kResidentGrowthAllowedKiB) +
         ", heap in use " +
         measure(before.heapBytes, after.heapBytes, " bytes", kHeapGrowthAllowed) +
         ", mapped regions " + measure(before.regions, after.regions, "", 0);
}

bool GrewWithin(const MemoryUse& before, const MemoryUse& after) {
  return after.regions <= before.regions &&
         after.heapBytes - before.heapBytes <= kHeapGrowthAllowed &&
         after.residentKiB - before.residentKiB <= kResidentGrowthAllowedKiB;
}

}  // namespace validator
