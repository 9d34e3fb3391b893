// On Linux the process heap is the stand-in operating system's, a shared
// library loaded once per process (see host/process_heap).
#include "host/process_heap/process_heap.h"
#include "plugin/process_heap.h"

namespace vantorel::process_heap {

void* Allocate(std::size_t bytes) { return ProcessHeapAllocate(bytes); }

void Free(void* block) { ProcessHeapFree(block); }

}  // namespace vantorel::process_heap
