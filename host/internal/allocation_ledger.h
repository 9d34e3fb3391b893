// Internal to the allocation watch (host/allocation_watch.h): what each
// replaced allocation function reports of its call, kept for the one watch
// that watches. While no watch watches, a report changes nothing and no
// failure is injected, so that an entry left replaced only passes calls on.
//
// Threading: every report takes the ledger's lock; the replacements may run
// on any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/allocation_watch.h"

namespace standin::ledger {

// The kind of a block, by the function that must give it back. `owner`
// tells the allocators of one kind apart: the C runtime a block came from
// (its variant, see host/internal/allocation_replacements.h), or the heap's handle.
enum class BlockKind : std::uint8_t {
  kMalloc,           // free, realloc
  kNew,              // operator delete
  kNewArray,         // operator delete[]
  kAlignedNew,       // operator delete with an alignment
  kAlignedNewArray,  // operator delete[] with an alignment
  kProcessHeap,      // ProcessHeapFree
  kHeap,             // HeapFree on its heap
  kAlignedMalloc,    // _aligned_free
};

struct Kind {
  BlockKind block;
  std::uintptr_t owner = 0;
};

// Whether this allocation through `through` is one FailNext asked to fail;
// if so it is counted as failed, and the caller fails it without calling
// the allocator.
bool FailThisOne(Allocator through);
// `block` of `bytes` handed out through `through`; null is a failure of the
// allocator's own.
void Handed(Allocator through, Kind kind, void* block, std::size_t bytes);
// An allocation that failed in the allocator (null, or an exception).
void Failed(Allocator through);
// `block` given back through `through`, which releases blocks of `kind`.
// Null is nothing.
void Released(Allocator through, Kind kind, const void* block);
// Every live block of the heap `heap` went with it (HeapDestroy).
void HeapDestroyed(std::uintptr_t heap);

// For the watch.
void Begin();  // a watch begins: counts and live blocks cleared
void End();    // it ends: reports change nothing
void Reset();  // the counts cleared, failures off, live blocks kept
void FailNext(std::uint32_t count);
const AllocationCounts& Counts();
std::size_t LiveBlocks();
bool Active();

}  // namespace standin::ledger
