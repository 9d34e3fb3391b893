// The process heap of the stand-in operating system on Linux: the same
// contract as the Windows process heap with zero-filled, raising allocation
// (blocks come back zero-filled; a failed allocation throws std::bad_alloc and
// never returns null).
//
// It is a shared library of its own, loaded once into the process like the
// system's heap, so that the plug-in allocates from it and the stand-in host
// can count, check and fail those allocations.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(VANTOREL_BUILDING_PROCESS_HEAP)
#define VANTOREL_PROCESS_HEAP_API extern "C" __attribute__((visibility("default")))
#else
#define VANTOREL_PROCESS_HEAP_API extern "C"
#endif

// Zero-filled block of `bytes` bytes. Throws std::bad_alloc on failure.
VANTOREL_PROCESS_HEAP_API void* ProcessHeapAllocate(std::size_t bytes);
// Releases a block from ProcessHeapAllocate. A block that the heap did not
// hand out, or one released twice, is recorded as a misuse and not freed.
VANTOREL_PROCESS_HEAP_API void ProcessHeapFree(void* block);

struct ProcessHeapStats {
  std::uint32_t allocations;  // successful allocations since the process began
  std::uint32_t frees;        // successful releases since the process began
  std::uint32_t liveBlocks;   // blocks handed out and not yet released
  std::uint32_t misuses;      // releases of blocks that were not live
  std::uint64_t allocatedBytes;
};
VANTOREL_PROCESS_HEAP_API ProcessHeapStats ProcessHeapGetStats();
