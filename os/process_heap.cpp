#include "os/process_heap.h"

#include <cstdlib>
#include <new>
#include <unordered_set>

namespace {

struct Heap {
  std::unordered_set<void*> live;
  ProcessHeapStats stats{};
};

// Like the system's, the heap lives as long as the process: it is never
// destroyed, so blocks that a plug-in leaves behind at unload (the glider
// array) stay reachable and live until the process ends.
Heap& TheHeap() {
  static Heap* heap = new Heap;
  return *heap;
}

}  // namespace

void* ProcessHeapAllocate(std::size_t bytes) {
  Heap& heap = TheHeap();
  void* block = std::calloc(1, bytes == 0 ? 1 : bytes);
  if (block == nullptr) throw std::bad_alloc();
  heap.live.insert(block);
  ++heap.stats.allocations;
  heap.stats.allocatedBytes += bytes;
  heap.stats.liveBlocks = std::uint32_t(heap.live.size());
  return block;
}

void ProcessHeapFree(void* block) {
  Heap& heap = TheHeap();
  if (heap.live.erase(block) == 0) {
    ++heap.stats.misuses;
    return;
  }
  std::free(block);
  ++heap.stats.frees;
  heap.stats.liveBlocks = std::uint32_t(heap.live.size());
}

ProcessHeapStats ProcessHeapGetStats() { return TheHeap().stats; }
