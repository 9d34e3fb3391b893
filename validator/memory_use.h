// What the process holds, for the many-loads check: resident memory, the
// heap in use and the number of mapped regions.
#pragma once

#include <cstdint>
#include <string>

namespace validator {

// AddressSanitizer keeps freed memory in quarantine and maps shadow memory as
// it goes: the process grows whatever the plug-in does.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

struct MemoryUse {
  std::int64_t residentKiB = 0;
  std::int64_t heapBytes = 0;  // in use, by the C library's allocator
  std::int64_t regions = 0;    // mapped regions of the address space
};

// What many loads may add to a process and still count as noise: no more
// mapped regions, the heap within 64 KiB, the resident size within 1 MiB
// (pages the host's own record and the loader's caches touch).
inline constexpr std::int64_t kHeapGrowthAllowed = 64 * 1024;  // bytes
inline constexpr std::int64_t kResidentGrowthAllowedKiB = 1024;

MemoryUse MeasureMemoryUse();
// Each measure before and after, with its growth and its allowance:
// "1000 loads: resident 5120 -> 5124 KiB (+4, allowed +1024), heap in use
// ... -> ... bytes (+0, allowed +65536), 130 -> 130 mapped regions (allowed +0)"
std::string CompareMemoryUse(const MemoryUse& before, const MemoryUse& after, int loads);
// Whether every measure grew within its allowance.
bool GrewWithin(const MemoryUse& before, const MemoryUse& after);

}  // namespace validator
