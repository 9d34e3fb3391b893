#include "validator/memory_use.h"

#include <cstdio>
#include <fstream>
#include <string>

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
  return use;
}

std::string CompareMemoryUse(const MemoryUse& before, const MemoryUse& after, int loads) {
  char text[256];
  std::snprintf(text, sizeof text,
                "%d loads: resident %lld -> %lld KiB, heap in use %lld -> %lld bytes, "
                "%lld -> %lld mapped regions",
                loads, static_cast<long long>(before.residentKiB),
                static_cast<long long>(after.residentKiB), static_cast<long long>(before.heapBytes),
                static_cast<long long>(after.heapBytes), static_cast<long long>(before.regions),
                static_cast<long long>(after.regions));
  return text;
}

bool GrewWithin(const MemoryUse& before, const MemoryUse& after) {
  return after.regions <= before.regions && after.heapBytes - before.heapBytes <= 64 * 1024 &&
         after.residentKiB - before.residentKiB <= 1024;
}

}  // namespace validator
