// The second class of the chain: the process heap, for the glider array.
#pragma once

#include <cstddef>

#include "placement/position_base.h"

// Hidden: the plug-in's own names, reached directly, never through the
// dynamic linker's tables.
#pragma GCC visibility push(hidden)

namespace vantorel {

class HeapUser : public PositionBase {
 public:
  ~HeapUser() override;

  // A zero-filled block of `bytes` bytes from the process heap. A failed
  // allocation raises; the result is never null.
  static void* Allocate(std::size_t bytes);
  // REQUIRES: block came from Allocate and was not freed yet.
  static void Free(void* block);
};

}  // namespace vantorel
#pragma GCC visibility pop
