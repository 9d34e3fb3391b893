// Internal to the allocation watch (host/allocation_watch.h): the forms of
// replacement that the C runtime's functions take on both systems. Each
// reports its call to the ledger and calls the function its entry held
// (`call`), unless the ledger has it fail.
#pragma once

#include <cerrno>
#include <cstddef>

#include "host/internal/allocation_ledger.h"

namespace standin::allocation_replacements {

// An allocation that fails by returning null with errno ENOMEM.
template <Allocator A, typename Call>
void* CAllocation(ledger::Kind kind, std::size_t bytes, Call call) {
  if (ledger::FailThisOne(A)) {
    errno = ENOMEM;
    return nullptr;
  }
  void* block = call();
  ledger::Handed(A, kind, block, bytes);
  return block;
}

// A realloc: a free of the old block and an allocation of the new one. Of
// a block and no bytes the C runtime frees the block (and may hand out an
// empty one).
template <Allocator A, typename Call>
void* CResize(ledger::Kind kind, void* block, std::size_t bytes, Call call) {
  if (block == nullptr) return CAllocation<A>(kind, bytes, call);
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
void CFree(ledger::Kind kind, void* block, Call call) {
  ledger::Released(A, kind, block);
  call();
}

}  // namespace standin::allocation_replacements
