// Internal to the allocation watch (host/memory/allocation_watch.h): the page heap
// that hands out the watched modules' blocks while a watch watches with it
// on. Each block ends where an inaccessible page begins, so that a read or
// write past its end faults at the instruction; the bytes between its end
// and its alignment hold a pattern, checked when it is freed and after each
// call into the plug-in. A freed block's pages are closed and kept in a
// bounded quarantine, so that a use after free faults too and a second free
// is known. A free of a pointer that this heap did not give, that no
// allocator can have given (it points into a block, into a module's image
// or onto the stack), is refused and named.
//
// Blocks come from reservations of kChunkBytes, taken as needed up to
// kMostReserved; past that, or when the system refuses a mapping, a block
// comes from the allocator as without the page heap. A block's alignment is
// the allocator's (16 bytes on Linux, 8 on Windows, or what the call asks);
// one asking more than a page comes from the allocator.
//
// The quarantine holds at most kQuarantineBlocks freed blocks and
// kQuarantineBytes of their address space; the oldest leaves first. Its
// pages hold no memory: it costs address space and a record of about 100
// bytes per block.
//
// Threading: every function takes the heap's lock; the replacements may run
// on any thread. NameFault, for a crash handler, only tries it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/internal/allocation_ledger.h"
#include "host/memory/allocation_watch.h"

namespace standin::page_heap {

inline constexpr std::size_t kChunkBytes = std::size_t(16) << 20;
inline constexpr std::size_t kMostReserved = std::size_t(768) << 20;
inline constexpr std::size_t kQuarantineBlocks = 4096;
inline constexpr std::size_t kQuarantineBytes = std::size_t(64) << 20;
#if defined(_WIN32)
inline constexpr std::size_t kAlignment = 8;
#else
inline constexpr std::size_t kAlignment = 16;
#endif
inline constexpr std::uint8_t kSlackByte = 0xFB;

// A watch begins with the page heap on or off; it ends, the blocks
// forgotten and, when `giveBack`, their pages returned to the reservations.
void Begin(bool on);
void End(bool giveBack);
bool On();

// The call into the plug-in in progress, named in what the heap reports;
// `frame` < 0 for an export or a load. Null: none.
void SetCall(const char* entry, std::int64_t frame);

// A block of `bytes` from the page heap, zero-filled; null when the heap is
// off or cannot place it (the allocator is asked then).
void* Allocate(Allocator through, ledger::Kind kind, std::size_t bytes, std::size_t alignment,
               const void* caller);

// What a free did with a pointer.
enum class Freed {
  kNotOurs,  // none of the page heap's: for the allocator
  kFreed,    // a live block of the page heap's, now in quarantine
  kRefused,  // freed twice, or no allocator's: named, left alone
};
// `through` frees `block` (not null) at `caller`. `seen`: the watch saw an
// allocator hand it out.
Freed Free(Allocator through, const void* block, bool seen, const void* caller);
// Every live block of `heap` given back by HeapDestroy.
void FreeHeap(std::uintptr_t heap, const void* caller);

// The size of a live block of the page heap's, if `block` is one.
std::optional<std::size_t> SizeOf(const void* block);
// Whether `block` lies in the page heap's pages (live, quarantined, or
// inside a block), as opposed to an allocator's.
bool Holds(const void* block);

// The live blocks: where, how large, and of which kind.
struct LiveBlock {
  const void* block;
  std::size_t bytes;
  ledger::Kind kind;
};
std::vector<LiveBlock> LiveBlocks();

// Checks the pattern after every live block's end.
void CheckSlack();
// What the heap found since the last look, each a sentence; at most
// kFindingsKept are kept.
std::vector<std::string> TakeFindings();
inline constexpr std::size_t kFindingsKept = 100;
// Bytes asked for the live blocks, and the pages the heap holds open.
std::size_t LiveBytes();
std::size_t OpenBytes();
// The most address space the quarantine has held since the process began.
std::size_t QuarantinePeakBytes();

// Writes into `text` what a fault at `address` (a write when `write`) by
// the instruction at `instruction` did to the page heap's blocks; false
// when the address is none of its pages. For a crash handler.
bool NameFault(std::uintptr_t address, bool write, std::uintptr_t instruction, char* text,
               std::size_t size);

}  // namespace standin::page_heap
