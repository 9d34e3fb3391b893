#include "tests/plugins/allocating_module/allocating_module.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#if defined(_WIN32)
#include <windows.h>

#include <malloc.h>
#define ALLOCATING_EXPORT extern "C" __declspec(dllexport)
#else
#include <dlfcn.h>
#include <malloc.h>

#include "os/process_heap.h"
#define ALLOCATING_EXPORT extern "C" __attribute__((visibility("default")))
#endif

using allocating::Release;
using allocating::Way;

namespace {

#if defined(_WIN32)
// The module's own heap, made on first use.
HANDLE ownHeap = nullptr;

HANDLE OwnHeap() {
  if (ownHeap == nullptr) ownHeap = HeapCreate(HEAP_GENERATE_EXCEPTIONS, 0, 0);
  return ownHeap;
}
#else
constexpr auto kAligned = std::align_val_t(allocating::kAlignment);

void* PosixMemalign(std::size_t bytes) {
  void* block = nullptr;
  int result = posix_memalign(&block, allocating::kAlignment, bytes);
  if (result == 0) return block;
  errno = result;
  return nullptr;
}
#endif

}  // namespace

ALLOCATING_EXPORT void* AllocatingModuleAllocate(Way way, std::size_t bytes) {
  // Not known to be null here, or the compiler makes realloc of it malloc.
  void* volatile none = nullptr;
  switch (way) {
    case Way::kMalloc:
      return std::malloc(bytes);
    case Way::kCalloc:
      return std::calloc(1, bytes);
    case Way::kRealloc:
      return std::realloc(none, bytes);
#if defined(_WIN32)
    case Way::kAlignedMalloc:
      return _aligned_malloc(bytes, allocating::kAlignment);
    case Way::kHeapAlloc:
      return HeapAlloc(GetProcessHeap(), 0, bytes);
    case Way::kHeapAllocRaising:
      return HeapAlloc(GetProcessHeap(), HEAP_GENERATE_EXCEPTIONS, bytes);
    case Way::kHeapAllocOwnHeap:
      return HeapAlloc(OwnHeap(), 0, bytes);
#else
    case Way::kReallocArray:
      return reallocarray(none, 1, bytes);
    case Way::kPosixMemalign:
      return PosixMemalign(bytes);
    case Way::kAlignedAlloc:
      return std::aligned_alloc(allocating::kAlignment, bytes);
    case Way::kMemalign:
      return memalign(allocating::kAlignment, bytes);
    case Way::kValloc:
      return valloc(bytes);
    case Way::kPvalloc:
      return pvalloc(bytes);
    case Way::kNew:
      return ::operator new(bytes);
    case Way::kNewNothrow:
      return ::operator new(bytes, std::nothrow);
    case Way::kNewAligned:
      return ::operator new(bytes, kAligned);
    case Way::kNewAlignedNothrow:
      return ::operator new(bytes, kAligned, std::nothrow);
    case Way::kNewArray:
      return ::operator new[](bytes);
    case Way::kNewArrayNothrow:
      return ::operator new[](bytes, std::nothrow);
    case Way::kNewArrayAligned:
      return ::operator new[](bytes, kAligned);
    case Way::kNewArrayAlignedNothrow:
      return ::operator new[](bytes, kAligned, std::nothrow);
    case Way::kProcessHeap:
      return ProcessHeapAllocate(bytes);
#endif
  }
  return nullptr;
}

ALLOCATING_EXPORT void AllocatingModuleFree(Release how, void* block, std::size_t bytes) {
  (void)bytes;
  switch (how) {
    case Release::kFree:
      return std::free(block);
#if defined(_WIN32)
    case Release::kAlignedFree:
      return _aligned_free(block);
    case Release::kHeapFree:
      HeapFree(GetProcessHeap(), 0, block);
      return;
    case Release::kHeapFreeOwnHeap:
      HeapFree(OwnHeap(), 0, block);
      return;
    case Release::kHeapDestroy:
      HeapDestroy(OwnHeap());
      ownHeap = nullptr;
      return;
#else
    case Release::kDelete:
      return ::operator delete(block);
    case Release::kDeleteSized:
      return ::operator delete(block, bytes);
    case Release::kDeleteNothrow:
      return ::operator delete(block, std::nothrow);
    case Release::kDeleteAligned:
      return ::operator delete(block, kAligned);
    case Release::kDeleteSizedAligned:
      return ::operator delete(block, bytes, kAligned);
    case Release::kDeleteAlignedNothrow:
      return ::operator delete(block, kAligned, std::nothrow);
    case Release::kDeleteArray:
      return ::operator delete[](block);
    case Release::kDeleteArraySized:
      return ::operator delete[](block, bytes);
    case Release::kDeleteArrayNothrow:
      return ::operator delete[](block, std::nothrow);
    case Release::kDeleteArrayAligned:
      return ::operator delete[](block, kAligned);
    case Release::kDeleteArraySizedAligned:
      return ::operator delete[](block, bytes, kAligned);
    case Release::kDeleteArrayAlignedNothrow:
      return ::operator delete[](block, kAligned, std::nothrow);
    case Release::kProcessHeapFree:
      return ProcessHeapFree(block);
#endif
  }
}

ALLOCATING_EXPORT void* AllocatingModuleRealloc(void* block, std::size_t bytes) {
  return std::realloc(block, bytes);
}

#if defined(_WIN32)
// The import address table's entry itself (&malloc is the import library's
// stub that jumps through it).
extern "C" void* (*volatile _imp__malloc)(std::size_t);
#endif

ALLOCATING_EXPORT void* AllocatingModuleMallocAddress() {
#if defined(_WIN32)
  return reinterpret_cast<void*>(_imp__malloc);
#else
  // Through a volatile, so that the address is read here, from the entry.
  void* (*volatile address)(std::size_t) = &std::malloc;
  return reinterpret_cast<void*>(address);
#endif
}

ALLOCATING_EXPORT void* AllocatingModuleLoad(const char* path) {
#if defined(_WIN32)
  return reinterpret_cast<void*>(LoadLibraryA(path));
#else
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
}
