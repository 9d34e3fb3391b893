// The counting replacements on Windows: kernel32's heap functions, on any
// heap, and the C runtime's allocation functions, from whichever of its
// DLLs a module imports them; and HeapSize, HeapValidate and _msize, which
// must know the page heap's blocks.
#include "host/internal/allocation_replacements.h"

#if defined(_WIN32)
#include <windows.h>

#include <malloc.h>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "host/internal/allocation_forms.h"

namespace standin::allocation_replacements {

namespace {

using ledger::BlockKind;

constexpr int kVariants = 3;

// The functions replaced, in the order of kFunctions below.
enum Import : int {
  kHeapAlloc,
  kHeapReAlloc,
  kHeapFree,
  kHeapCreate,
  kHeapDestroy,
  kHeapSize,
  kHeapValidate,
  kMalloc,
  kCalloc,
  kRealloc,
  kFree,
  kAlignedMalloc,
  kAlignedFree,
  kMsize,
  kImportCount
};

// What each variant's entries held, and for the C runtime's the module that
// holds the function (the runtime its blocks belong to); taken under
// `lock`, never given up.
void* originals[kImportCount][kVariants];
std::uintptr_t owners[kImportCount][kVariants];
std::mutex lock;

template <Import I, int V, typename Function>
Function Original() {
  return reinterpret_cast<Function>(originals[I][V]);
}

template <Import I, int V>
ledger::Kind RuntimeBlock(BlockKind kind) {
  return ledger::Kind{kind, owners[I][V]};
}

ledger::Kind HeapBlock(HANDLE heap) {
  return ledger::Kind{BlockKind::kHeap, reinterpret_cast<std::uintptr_t>(heap)};
}

// --- kernel32's heap functions --------------------------------------------------------

// The creation flags of the heaps that watched modules created.
std::mutex heapsLock;
std::unordered_map<HANDLE, DWORD>& CreatedHeaps() {
  static auto* heaps = new std::unordered_map<HANDLE, DWORD>;
  return *heaps;
}

// A heap allocation failed as the system fails it: with
// HEAP_GENERATE_EXCEPTIONS in the call's flags or the heap's, it raises
// STATUS_NO_MEMORY; otherwise it returns null.
LPVOID HeapFailure(HANDLE heap, DWORD flags) {
  DWORD created = 0;
  {
    std::lock_guard<std::mutex> hold(heapsLock);
    auto found = CreatedHeaps().find(heap);
    if (found != CreatedHeaps().end()) created = found->second;
  }
  if (((flags | created) & HEAP_GENERATE_EXCEPTIONS) != 0) {
    RaiseException(STATUS_NO_MEMORY, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  }
  return nullptr;
}

#define VANTOREL_CALLER __builtin_return_address(0)

template <int V>
LPVOID WINAPI HeapAllocReplacement(HANDLE heap, DWORD flags, SIZE_T bytes) {
  if (ledger::FailThisOne(Allocator::kHeapAlloc)) return HeapFailure(heap, flags);
  if (void* block =
          ledger::Guarded(Allocator::kHeapAlloc, HeapBlock(heap), bytes, 0, VANTOREL_CALLER)) {
    return block;
  }
  LPVOID block =
      Original<kHeapAlloc, V, LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T)>()(heap, flags, bytes);
  ledger::Handed(Allocator::kHeapAlloc, HeapBlock(heap), block, bytes);
  return block;
}

template <int V>
LPVOID WINAPI HeapReAllocReplacement(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes) {
  if (std::optional<void*> guarded =
          ledger::ResizeGuarded(Allocator::kHeapReAlloc, HeapBlock(heap), block, bytes, 0, false,
                                (flags & HEAP_REALLOC_IN_PLACE_ONLY) != 0, VANTOREL_CALLER)) {
    if (*guarded == nullptr) return HeapFailure(heap, flags);
    return *guarded;
  }
  if (ledger::FailThisOne(Allocator::kHeapReAlloc)) return HeapFailure(heap, flags);
  LPVOID moved = Original<kHeapReAlloc, V, LPVOID(WINAPI*)(HANDLE, DWORD, LPVOID, SIZE_T)>()(
      heap, flags, block, bytes);
  if (moved == nullptr) {
    ledger::Failed(Allocator::kHeapReAlloc);
    return nullptr;
  }
  ledger::Released(Allocator::kHeapReAlloc, HeapBlock(heap), block);
  ledger::Handed(Allocator::kHeapReAlloc, HeapBlock(heap), moved, bytes);
  return moved;
}

// A block the page heap refused (freed twice, or none of any heap's) is
// named; the call then fails as the system's would, with FALSE.
template <int V>
BOOL WINAPI HeapFreeReplacement(HANDLE heap, DWORD flags, LPVOID block) {
  switch (ledger::Release(Allocator::kHeapFree, HeapBlock(heap), block, VANTOREL_CALLER)) {
    case ledger::Disposal::kDone:
      return TRUE;
    case ledger::Disposal::kRefused:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    case ledger::Disposal::kAllocator:
      break;
  }
  return Original<kHeapFree, V, BOOL(WINAPI*)(HANDLE, DWORD, LPVOID)>()(heap, flags, block);
}

// Not counted: they must know the page heap's blocks.
template <int V>
SIZE_T WINAPI HeapSizeReplacement(HANDLE heap, DWORD flags, LPCVOID block) {
  if (std::optional<std::size_t> size = ledger::GuardedSize(block)) return *size;
  return Original<kHeapSize, V, SIZE_T(WINAPI*)(HANDLE, DWORD, LPCVOID)>()(heap, flags, block);
}

template <int V>
BOOL WINAPI HeapValidateReplacement(HANDLE heap, DWORD flags, LPCVOID block) {
  if (block != nullptr && ledger::GuardedSize(block)) return TRUE;
  return Original<kHeapValidate, V, BOOL(WINAPI*)(HANDLE, DWORD, LPCVOID)>()(heap, flags, block);
}

template <int V>
HANDLE WINAPI HeapCreateReplacement(DWORD options, SIZE_T initial, SIZE_T most) {
  HANDLE heap =
      Original<kHeapCreate, V, HANDLE(WINAPI*)(DWORD, SIZE_T, SIZE_T)>()(options, initial, most);
  if (heap != nullptr) {
    std::lock_guard<std::mutex> hold(heapsLock);
    CreatedHeaps()[heap] = options;
  }
  return heap;
}

template <int V>
BOOL WINAPI HeapDestroyReplacement(HANDLE heap) {
  ledger::HeapDestroyed(reinterpret_cast<std::uintptr_t>(heap), VANTOREL_CALLER);
  {
    std::lock_guard<std::mutex> hold(heapsLock);
    CreatedHeaps().erase(heap);
  }
  return Original<kHeapDestroy, V, BOOL(WINAPI*)(HANDLE)>()(heap);
}

// --- The C runtime's ------------------------------------------------------------------

template <int V>
void* MallocReplacement(std::size_t bytes) {
  return CAllocation<Allocator::kMalloc>(
      RuntimeBlock<kMalloc, V>(BlockKind::kMalloc), bytes, 0, VANTOREL_CALLER,
      [&] { return Original<kMalloc, V, void* (*)(std::size_t)>()(bytes); });
}

template <int V>
void* CallocReplacement(std::size_t count, std::size_t size) {
  std::size_t bytes = size != 0 && count > SIZE_MAX / size ? SIZE_MAX : count * size;
  return CAllocation<Allocator::kCalloc>(
      RuntimeBlock<kCalloc, V>(BlockKind::kMalloc), bytes, 0, VANTOREL_CALLER,
      [&] { return Original<kCalloc, V, void* (*)(std::size_t, std::size_t)>()(count, size); });
}

template <int V>
void* ReallocReplacement(void* block, std::size_t bytes) {
  return CResize<Allocator::kRealloc>(
      RuntimeBlock<kRealloc, V>(BlockKind::kMalloc), block, bytes, VANTOREL_CALLER,
      [&] { return Original<kRealloc, V, void* (*)(void*, std::size_t)>()(block, bytes); });
}

template <int V>
void FreeReplacement(void* block) {
  CFree<Allocator::kFree>(RuntimeBlock<kFree, V>(BlockKind::kMalloc), block, VANTOREL_CALLER,
                          [&] { Original<kFree, V, void (*)(void*)>()(block); });
}

template <int V>
std::size_t MsizeReplacement(void* block) {
  if (std::optional<std::size_t> size = ledger::GuardedSize(block)) return *size;
  return Original<kMsize, V, std::size_t (*)(void*)>()(block);
}

template <int V>
void* AlignedMallocReplacement(std::size_t bytes, std::size_t alignment) {
  return CAllocation<Allocator::kAlignedMalloc>(
      RuntimeBlock<kAlignedMalloc, V>(BlockKind::kAlignedMalloc), bytes, alignment, VANTOREL_CALLER,
      [&] {
        return Original<kAlignedMalloc, V, void* (*)(std::size_t, std::size_t)>()(bytes, alignment);
      });
}

template <int V>
void AlignedFreeReplacement(void* block) {
  CFree<Allocator::kAlignedFree>(RuntimeBlock<kAlignedFree, V>(BlockKind::kAlignedMalloc), block,
                                 VANTOREL_CALLER,
                                 [&] { Original<kAlignedFree, V, void (*)(void*)>()(block); });
}

// The libraries a function is imported from.
enum class From { kKernel, kRuntime };

bool StartsWith(const char* text, const char* prefix) {
  return _strnicmp(text, prefix, std::strlen(prefix)) == 0;
}

bool IsFrom(From from, const char* library) {
  if (from == From::kKernel) {
    return _stricmp(library, "kernel32.dll") == 0 || StartsWith(library, "api-ms-win-core-heap-");
  }
  return _stricmp(library, "msvcrt.dll") == 0 || _stricmp(library, "ucrtbase.dll") == 0 ||
         StartsWith(library, "api-ms-win-crt-heap-") || StartsWith(library, "msvcr");
}

struct Function {
  Import import;
  From from;
  const char* name;
  void* replacements[kVariants];
};

template <typename Pointer>
void* Address(Pointer function) {
  return reinterpret_cast<void*>(function);
}

#define VANTOREL_VARIANTS(function) \
  { Address(&function<0>), Address(&function<1>), Address(&function<2>) }

const Function kFunctions[] = {
    {kHeapAlloc, From::kKernel, "HeapAlloc", VANTOREL_VARIANTS(HeapAllocReplacement)},
    {kHeapReAlloc, From::kKernel, "HeapReAlloc", VANTOREL_VARIANTS(HeapReAllocReplacement)},
    {kHeapFree, From::kKernel, "HeapFree", VANTOREL_VARIANTS(HeapFreeReplacement)},
    {kHeapCreate, From::kKernel, "HeapCreate", VANTOREL_VARIANTS(HeapCreateReplacement)},
    {kHeapDestroy, From::kKernel, "HeapDestroy", VANTOREL_VARIANTS(HeapDestroyReplacement)},
    {kHeapSize, From::kKernel, "HeapSize", VANTOREL_VARIANTS(HeapSizeReplacement)},
    {kHeapValidate, From::kKernel, "HeapValidate", VANTOREL_VARIANTS(HeapValidateReplacement)},
    {kMalloc, From::kRuntime, "malloc", VANTOREL_VARIANTS(MallocReplacement)},
    {kCalloc, From::kRuntime, "calloc", VANTOREL_VARIANTS(CallocReplacement)},
    {kRealloc, From::kRuntime, "realloc", VANTOREL_VARIANTS(ReallocReplacement)},
    {kFree, From::kRuntime, "free", VANTOREL_VARIANTS(FreeReplacement)},
    {kAlignedMalloc, From::kRuntime, "_aligned_malloc",
     VANTOREL_VARIANTS(AlignedMallocReplacement)},
    {kAlignedFree, From::kRuntime, "_aligned_free", VANTOREL_VARIANTS(AlignedFreeReplacement)},
    {kMsize, From::kRuntime, "_msize", VANTOREL_VARIANTS(MsizeReplacement)},
};
#undef VANTOREL_VARIANTS
static_assert(std::size(kFunctions) == kImportCount);

std::uintptr_t ModuleHolding(void* function) {
  HMODULE module = nullptr;
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      static_cast<LPCSTR>(function), &module);
  return reinterpret_cast<std::uintptr_t>(module);
}

}  // namespace

void* For(const char* library, const char* name, void* current) {
  if (current == nullptr) return nullptr;
  for (const Function& function : kFunctions) {
    if (std::strcmp(function.name, name) != 0 || !IsFrom(function.from, library)) continue;
    for (void* replacement : function.replacements) {
      if (replacement == current) return nullptr;
    }
    std::lock_guard<std::mutex> hold(lock);
    void** taken = originals[function.import];
    for (int v = 0; v < kVariants; ++v) {
      if (taken[v] == current) return function.replacements[v];
    }
    for (int v = 0; v < kVariants; ++v) {
      if (taken[v] != nullptr) continue;
      taken[v] = current;
      owners[function.import][v] = ModuleHolding(current);
      return function.replacements[v];
    }
    return nullptr;
  }
  return nullptr;
}

std::span<const char* const> Names() {
  static const std::array<const char*, kImportCount> names = [] {
    std::array<const char*, kImportCount> all{};
    for (const Function& function : kFunctions) all[function.import] = function.name;
    return all;
  }();
  return names;
}

}  // namespace standin::allocation_replacements
#endif
