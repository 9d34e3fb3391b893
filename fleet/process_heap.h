// The operating system's process heap as the plug-in uses it: zero-filled
// blocks, and a failed allocation raises instead of returning null.
#pragma once

#include <cstddef>

// Hidden: the plug-in's own names, reached directly, never through the
// dynamic linker's tables.
#pragma GCC visibility push(hidden)

namespace vantorel::process_heap {

// A zero-filled block of `bytes` bytes; never null.
void* Allocate(std::size_t bytes);
// REQUIRES: block came from Allocate and was not freed yet.
void Free(void* block);

}  // namespace vantorel::process_heap
#pragma GCC visibility pop
