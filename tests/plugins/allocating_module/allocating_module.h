// A module that allocates and frees the way a test asks, through each of the
// functions that the allocation watch replaces (host/memory/allocation_watch.h),
// for tests/allocation_watch_test.cpp. Its functions are looked up by name.
#pragma once

#include <cstddef>

namespace allocating {

enum class Way : int {
  kMalloc,
  kCalloc,   // one element of `bytes`
  kRealloc,  // of null
#if defined(_WIN32)
  kAlignedMalloc,
  kHeapAlloc,         // from the process heap
  kHeapAllocRaising,  // from the process heap, with HEAP_GENERATE_EXCEPTIONS
  kHeapAllocOwnHeap,  // from the module's own heap, created with HEAP_GENERATE_EXCEPTIONS
#else
  kReallocArray,   // of null, one element of `bytes`
  kPosixMemalign,  // null when it fails, with errno set to its result
  kAlignedAlloc,
  kMemalign,
  kValloc,
  kPvalloc,
  kNew,
  kNewNothrow,
  kNewAligned,
  kNewAlignedNothrow,
  kNewArray,
  kNewArrayNothrow,
  kNewArrayAligned,
  kNewArrayAlignedNothrow,
  kProcessHeap,  // the stand-in process heap's ProcessHeapAllocate
#endif
};

enum class Release : int {
  kFree,
#if defined(_WIN32)
  kAlignedFree,
  kHeapFree,         // to the process heap
  kHeapFreeOwnHeap,  // to the module's own heap
  kHeapDestroy,      // the module's own heap, and every block in it
#else
  kDelete,
  kDeleteSized,
  kDeleteNothrow,
  kDeleteAligned,
  kDeleteSizedAligned,
  kDeleteAlignedNothrow,
  kDeleteArray,
  kDeleteArraySized,
  kDeleteArrayNothrow,
  kDeleteArrayAligned,
  kDeleteArraySizedAligned,
  kDeleteArrayAlignedNothrow,
  kProcessHeapFree,
#endif
};

// The alignment of the aligned ways.
inline constexpr std::size_t kAlignment = 64;

// void* Allocate(Way way, std::size_t bytes): the block, or null; the
// throwing and raising ways throw or raise as they do.
using AllocateFn = void* (*)(Way way, std::size_t bytes);
inline constexpr const char* kAllocate = "AllocatingModuleAllocate";
// void Free(Release how, void* block, std::size_t bytes)
using FreeFn = void (*)(Release how, void* block, std::size_t bytes);
inline constexpr const char* kFree = "AllocatingModuleFree";
// void* Realloc(void* block, std::size_t bytes), the C runtime's
using ReallocFn = void* (*)(void* block, std::size_t bytes);
inline constexpr const char* kRealloc = "AllocatingModuleRealloc";
// The address of malloc as the module takes it: from its import entry.
using MallocAddressFn = void* (*)();
inline constexpr const char* kMallocAddress = "AllocatingModuleMallocAddress";
// Loads a module from inside this one (dlopen, LoadLibrary).
using LoadFn = void* (*)(const char* path);
inline constexpr const char* kLoad = "AllocatingModuleLoad";

}  // namespace allocating
