// What the loaded plug-in asks of its allocators, seen from outside it: the
// watch replaces the allocation functions that the plug-in's module imports
// (the entries the loader filled with their addresses) with counting ones
// that call what the entry held, so that the plug-in is the same file doing
// the same things, however it allocates.
//
// The functions replaced:
//   Linux: the module's GOT entries (its JUMP_SLOT and GLOB_DAT relocations)
//     for malloc, calloc, realloc, reallocarray, free, posix_memalign,
//     aligned_alloc, memalign, valloc, pvalloc, every operator new and delete
//     (plain, sized, nothrow and aligned), and the stand-in process heap's
//     ProcessHeapAllocate and ProcessHeapFree (os/process_heap.h); and
//     malloc_usable_size, which must know the page heap's blocks.
//   Windows: the module's import address table entries for kernel32's
//     HeapAlloc, HeapReAlloc and HeapFree, on any heap (and HeapCreate and
//     HeapDestroy, for a heap's flags and the end of its blocks), and the C
//     runtime's (msvcrt, ucrtbase, api-ms-win-crt-heap-*) malloc, calloc,
//     realloc, free, _aligned_malloc and _aligned_free. An entry is known by
//     the name the module imports, whatever the loader bound it to (kernel32
//     forwards HeapAlloc to ntdll's RtlAllocateHeap); and HeapSize,
//     HeapValidate and _msize, which must know the page heap's blocks. A C++ runtime linked
//     into the module, as MinGW links it, allocates through the module's
//     malloc and free and is counted there.
// Under a sanitizer an entry holds the sanitizer's allocator, which is what
// the replacement calls.
//
// The modules watched: the one Watch names (the plug-in), and every module
// loaded since the watch began, while the plug-in loaded (what it needs, and
// what its constructors load) or later, unless it is an allocator itself or
// the system's. An allocator is a module that defines one of the functions
// above (the C and C++ libraries, a sanitizer's runtime, the stand-in process
// heap): its own calls to malloc are its workings, counted already where the
// plug-in called it. The system's are those under /lib and /usr/lib, or the
// Windows folder. A module loaded after Watch is watched from the next
// Counts on: a host that reads the counts around each call watches it from
// the call after the one that loaded it.
//
// What the watch cannot see:
//   - allocations made before the imports were replaced: the loader runs the
//     plug-in's global constructors (and a module's start-up code) before
//     dlopen or LoadLibrary returns, and so before Watch;
//   - blocks that library functions allocate on the plug-in's behalf
//     (strdup, std::string's members compiled into the C++ library, the
//     C library's stream buffers), and memory taken from the system directly
//     (mmap, VirtualAlloc);
//   - an allocation function whose address the plug-in keeps in its data
//     rather than calling it through its imports, and delay-loaded imports.
// A free of such a block is an unseen free. It is no misuse: the watch does
// not know every block the plug-in may hold, and the allocator frees it.
// With the page heap on, an unseen free is named "not from this heap" only
// where no allocator can have given the pointer: it lies inside one of the
// page heap's blocks or pages, on the freeing thread's stack, or in a
// module's image. A block from before the watch (a global constructor's) is
// none of those, and the allocator frees it as before.
//
// Threading: the replacements may run on any thread, each reporting its
// call under one lock; the watch itself is used on the host's thread. One watch at a time
// watches in a process: the replacements are plain functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace standin {

// The function a watched call went through. The operator new and delete
// entries stand for each of their forms.
enum class Allocator : std::uint8_t {
  kMalloc,
  kCalloc,
  kRealloc,
  kReallocArray,
  kPosixMemalign,
  kAlignedAlloc,
  kMemalign,
  kValloc,
  kPvalloc,
  kFree,
  kOperatorNew,
  kOperatorNewArray,
  kOperatorDelete,
  kOperatorDeleteArray,
  kProcessHeapAllocate,
  kProcessHeapFree,
  kHeapAlloc,
  kHeapReAlloc,
  kHeapFree,
  kHeapDestroy,  // gives back every block of its heap
  kAlignedMalloc,
  kAlignedFree,
  kCount
};
inline constexpr std::size_t kAllocatorCount = static_cast<std::size_t>(Allocator::kCount);

// "calloc", "operator new[]", "HeapAlloc".
const char* AllocatorName(Allocator allocator);

// What went through one allocation function.
struct AllocatorCounts {
  std::uint64_t allocations = 0;  // blocks it handed out
  std::uint64_t bytes = 0;        // the bytes asked for them
  std::uint64_t frees = 0;        // blocks given back through it
  std::uint64_t failed = 0;       // allocations it failed, or the watch failed (FailNext)
};

// The counts of the watched modules' calls. Each only grows, so that the
// counts of one call into the plug-in are the difference of a reading after
// it and one before it. A realloc that moves or resizes a block is a free of
// the old block and an allocation of the new one; a free of null is nothing.
struct AllocationCounts {
  std::uint64_t allocations = 0;
  std::uint64_t bytes = 0;
  std::uint64_t frees = 0;
  std::uint64_t failed = 0;
  // Blocks the watch saw handed out, given back through a function that
  // does not release that kind of block (free of a block from operator new,
  // operator delete of one from operator new[], HeapFree on another heap).
  std::uint64_t misuses = 0;
  // Frees of blocks the watch did not see handed out (see above).
  std::uint64_t unseenFrees = 0;
  std::array<AllocatorCounts, kAllocatorCount> through{};

  const AllocatorCounts& of(Allocator allocator) const {
    return through[static_cast<std::size_t>(allocator)];
  }
  // Nothing allocated, freed, failed or misused.
  bool none() const {
    return allocations == 0 && frees == 0 && failed == 0 && misuses == 0 && unseenFrees == 0;
  }
};

AllocationCounts operator-(const AllocationCounts& later, const AllocationCounts& earlier);

// One line for messages: "2 allocations of 216 bytes in all (calloc: 1 of 72
// bytes, operator new: 1 of 144 bytes), 1 free (free: 1)"; "no allocation
// and no free" when there is none.
std::string Describe(const AllocationCounts& counts);

// What the page heap holds now, and the most its quarantine held.
struct PageHeapUse {
  std::size_t liveBytes = 0;       // asked for the live blocks
  std::size_t openBytes = 0;       // their pages, open
  std::size_t quarantinePeak = 0;  // address space the quarantine held at most
};

class AllocationWatch {
 public:
  // The page heap: every watched allocation is placed against an
  // inaccessible page and freed blocks are kept closed for a while, so that
  // an overrun, a use after free, a second free or a free of what no
  // allocator gave is named where it happens (host/internal/page_heap.h).
  // On for the watches begun from now on unless turned off; never in the
  // sanitizer builds, whose allocators check the same faults themselves.
  static void UsePageHeap(bool on);
  static bool PageHeapInUse();
  static bool PageHeapAvailable();
  static PageHeapUse PageHeap();
  // The live blocks that the page heap gave through HeapAlloc or
  // HeapReAlloc on `heap` (a HANDLE), with their sizes: what a walk of
  // that heap no longer finds.
  struct Block {
    const void* address;
    std::size_t bytes;
  };
  static std::vector<Block> PageHeapBlocksOf(std::uintptr_t heap);

  // The call into the plug-in in progress, named in the page heap's
  // findings; `frame` < 0 for an export, null entry: none.
  void EnterCall(const char* entry, std::int64_t frame);
  // What the page heap found since the last look (a block written past its
  // end, freed twice, a free of what it did not give), each a sentence that
  // begins with its kind; the ends of the live blocks are checked first.
  std::vector<std::string> TakeFindings();

  // Begins a watch: notes the modules loaded now, so that those a load adds
  // are told apart. Throws std::logic_error while another watch watches.
  AllocationWatch();
  // Stop.
  ~AllocationWatch();
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;

  // Watches the module that `module` names (a handle from dlopen, or an
  // HMODULE), and the modules loaded since the watch began (see above).
  void Watch(void* module);
  // Ends the watch: puts each replaced entry back in the modules still
  // loaded (an unloaded module took its entries with it), and restores the
  // protection of their pages. The counts stay readable. The page heap's
  // blocks are no allocator's: one freed after Stop, by a module still
  // loaded, is freed wrongly. The host stops the watch once the plug-in
  // has left; the page heap's pages then go back.
  void Stop();
  bool watching() const { return watching_; }

  // The counts since the watch began or the last Reset. First watches the
  // modules loaded since the last reading; when none was, that costs one
  // look at the loader's count of loads.
  const AllocationCounts& Counts();
  // Blocks the watch saw handed out and not given back.
  std::size_t LiveBlocks() const;
  // The counts back to zero and no failure pending; live blocks stay live.
  void Reset();
  // Makes the next `count` allocations of the watched modules fail the way
  // their function fails: malloc, calloc, realloc, aligned_alloc, the
  // nothrow operator new, _aligned_malloc and HeapAlloc return null (with
  // errno ENOMEM where the C library sets it), posix_memalign returns
  // ENOMEM, the throwing operator new and ProcessHeapAllocate throw
  // std::bad_alloc, and HeapAlloc and HeapReAlloc raise STATUS_NO_MEMORY
  // when the call or the heap's creation asked for HEAP_GENERATE_EXCEPTIONS
  // (the creation is known for heaps the watched modules created). Nothing
  // is asked of the allocator for a failed call.
  void FailNext(std::uint32_t count);

  // A module watched, and how many of its entries were replaced.
  struct Module {
    std::string path;
    std::size_t entries = 0;
  };
  // The modules watched now, the one Watch named first.
  std::vector<Module> modules() const;

 private:
  struct Modules;
  void WatchNewModules();

  std::unique_ptr<Modules> modules_;
  bool watching_ = false;
};

}  // namespace standin
