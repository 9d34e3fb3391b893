// On Linux the process heap is the stand-in operating system's, a shared
// library loaded once per process (see os/process_heap.h).
#include "fleet/process_heap.h"
#include "os/process_heap.h"

namespace vantorel::process_heap {

void* Allocate(std::size_t bytes) { return ProcessHeapAllocate(bytes); }

void Free(void* block) { ProcessHeapFree(block); }

}  // namespace vantorel::process_heap
