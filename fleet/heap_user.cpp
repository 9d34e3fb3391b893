#include "fleet/heap_user.h"

#include "fleet/process_heap.h"

namespace vantorel {

HeapUser::~HeapUser() = default;

void* HeapUser::Allocate(std::size_t bytes) { return process_heap::Allocate(bytes); }

void HeapUser::Free(void* block) { process_heap::Free(block); }

}  // namespace vantorel
