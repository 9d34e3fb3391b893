// Internal to the allocation watch (host/memory/allocation_watch.h): the forms of
// replacement that the C runtime's functions take on both systems. Each
// reports its call to the ledger and, unless the ledger has it fail or the
// page heap serves it, calls the function its entry held (`call`).
// `caller` is the instruction after the plug-in's call.
#pragma once

#include <cerrno>
#include <cstddef>

#include "host/internal/allocation_ledger.h"

namespace standin::allocation_replacements {

// An allocation that fails by returning null with errno ENOMEM.
// `alignment` 0: the allocator's own.
template <Allocator A, typename Call>
void* CAllocation(ledger::Kind kind, std::size_t bytes, std::size_t alignment, const void* caller,
                  Call call) {
  if (ledger::FailThisOne(A)) {
    errno = ENOMEM;
    return nullptr;
  }
  if (void* block = ledger::Guarded(A, kind, bytes, alignment, caller)) return block;
  void* block = call();
  ledger::Handed(A, kind, block, bytes);
  return block;
}

// A realloc: a free of the old block and an allocation of the new one. Of
// a block and no bytes the C runtime frees the block (and may hand out an
// empty one; the page heap hands out none).
template <Allocator A, typename Call>
void* CResize(ledger::Kind kind, void* block, std::size_t bytes, const void* caller, Call call) {
  if (block == nullptr) return CAllocation<A>(kind, bytes, 0, caller, call);
  if (std::optional<void*> guarded =
          ledger::ResizeGuarded(A, kind, block, bytes, 0, true, false, caller)) {
    if (*guarded == nullptr && bytes != 0) errno = ENOMEM;
    return *guarded;
  }
  if (bytes == 0) {
    void* result = call();
    ledger::Released(A, kind, block);
    if (result != nullptr) ledger::Handed(A, kind, result, 0);
    return result;
  }
  if (ledger::FailThisOne(A)) {
    errno = ENOMEM;
    return nullptr;
  }
  void* result = call();
  if (result == nullptr) {
    ledger::Failed(A);
    return nullptr;
  }
  ledger::Released(A, kind, block);
  ledger::Handed(A, kind, result, bytes);
  return result;
}

// A free: counted first, as once freed the address may be handed out again.
template <Allocator A, typename Call>
void CFree(ledger::Kind kind, void* block, const void* caller, Call call) {
  if (ledger::Release(A, kind, block, caller) == ledger::Disposal::kAllocator) call();
}

}  // namespace standin::allocation_replacements
