// The Windows process heap: a failed allocation raises a structured exception
// (HEAP_GENERATE_EXCEPTIONS), so Allocate never returns null.
#include <windows.h>

#include "fleet/process_heap.h"

namespace vantorel::process_heap {

void* Allocate(std::size_t bytes) {
  return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY | HEAP_GENERATE_EXCEPTIONS, bytes);
}

void Free(void* block) { HeapFree(GetProcessHeap(), 0, block); }

}  // namespace vantorel::process_heap
