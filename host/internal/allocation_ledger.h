// Internal to the allocation watch (host/memory/allocation_watch.h): what each
// replaced allocation function reports of its call, kept for the one watch
// that watches. While no watch watches, a report changes nothing and no
// failure is injected, so that an entry left replaced only passes calls on.
//
// Threading: every report takes the ledger's lock; the replacements may run
// on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "host/memory/allocation_watch.h"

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
// Every live block of the heap `heap` went with it (HeapDestroy at `caller`).
void HeapDestroyed(std::uintptr_t heap, const void* caller);

// The page heap's part (host/internal/page_heap.h). `caller` is the
// instruction after the plug-in's call of the allocation function.
//
// A block of the page heap's for an allocation through `through`, counted
// as handed out; null when it gives none (off, or no room): the allocator
// is asked then, and its block reported with Handed. `alignment` 0: the
// allocator's own.
void* Guarded(Allocator through, Kind kind, std::size_t bytes, std::size_t alignment,
              const void* caller);
// What became of a block freed through `through`, counted.
enum class Disposal {
  kAllocator,  // the allocator frees it (none of the page heap's)
  kDone,       // the page heap took it back
  kRefused,    // freed twice, or no allocator's: named, and left alone
};
Disposal Release(Allocator through, Kind kind, const void* block, const void* caller);
// A resize of `block` (not null) when the page heap holds it: the new block,
// or null when it failed (counted) or was refused (named). Of 0 bytes, when
// `zeroFrees`, the block is freed and null returned. `inPlaceOnly`: only a
// resize to the same size succeeds. Nothing when the page heap does not
// hold it: the allocator resizes it.
std::optional<void*> ResizeGuarded(Allocator through, Kind kind, void* block, std::size_t bytes,
                                   std::size_t alignment, bool zeroFrees, bool inPlaceOnly,
                                   const void* caller);
// The size of a live block of the page heap's.
std::optional<std::size_t> GuardedSize(const void* block);

// For the watch.
void Begin(bool pageHeap);  // a watch begins: counts and live blocks cleared
void End(bool giveBack);  // it ends: reports change nothing; the page heap's pages back when asked
void Reset();             // the counts cleared, failures off, live blocks kept
void FailNext(std::uint32_t count);
const AllocationCounts& Counts();
std::size_t LiveBlocks();
bool Active();

}  // namespace standin::ledger
