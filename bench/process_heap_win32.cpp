// The process heap that the floors allocate from on Windows: the system's, as
// the plug-in file's allocations are, with the same flags (zero-filled, and a
// failed allocation raises a structured exception instead of returning null).
// The Linux build links the stand-in operating system's heap instead.
#include <windows.h>

#include "os/process_heap.h"

void* ProcessHeapAllocate(std::size_t bytes) {
  return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY | HEAP_GENERATE_EXCEPTIONS, bytes);
}

void ProcessHeapFree(void* block) { HeapFree(GetProcessHeap(), 0, block); }
