// The process heap of a Vantorel that takes its glider array from the C
// library's heap: calloc for the zero-filled block, and std::bad_alloc when
// calloc has none, as the process heap raises. Built with the plug-in's own
// objects in place of its process heap, it is the same plug-in allocating
// another way, and passes every check the plug-in passes.
#include <cstdlib>
#include <new>

#include "fleet/process_heap.h"

namespace vantorel::process_heap {

void* Allocate(std::size_t bytes) {
  void* block = std::calloc(1, bytes);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void Free(void* block) { std::free(block); }

}  // namespace vantorel::process_heap
