// The counting replacements on Linux: the C library's allocation functions,
// the C++ library's operator new and delete in every form (i386 manglings),
// and the stand-in process heap's two functions; and malloc_usable_size,
// which must know the page heap's blocks.
#include "host/internal/allocation_replacements.h"

#if !defined(_WIN32)
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <optional>
#include <type_traits>

#include "host/internal/allocation_forms.h"
#include "host/memory/guarded_pages.h"

namespace standin::allocation_replacements {

namespace {

using ledger::BlockKind;

constexpr int kVariants = 3;

// The functions replaced, in the order of kFunctions below.
enum Import : int {
  kMalloc,
  kCalloc,
  kRealloc,
  kReallocArray,
  kFree,
  kPosixMemalign,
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
  kProcessHeapAllocate,
  kProcessHeapFree,
  kMallocUsableSize,
  kImportCount
};

// What each variant's entries held; taken under `lock`, never given up.
void* originals[kImportCount][kVariants];
std::mutex lock;

template <Import I, int V, typename Function>
Function Original() {
  return reinterpret_cast<Function>(originals[I][V]);
}

constexpr ledger::Kind kMallocBlock{BlockKind::kMalloc};

std::size_t Product(std::size_t count, std::size_t size) {
  std::size_t bytes;
  return __builtin_mul_overflow(count, size, &bytes) ? SIZE_MAX : bytes;
}

// --- The C library ---------------------------------------------------------------

#define VANTOREL_CALLER __builtin_return_address(0)

template <int V>
void* Malloc(std::size_t bytes) noexcept {
  return CAllocation<Allocator::kMalloc>(kMallocBlock, bytes, 0, VANTOREL_CALLER, [&] {
    return Original<kMalloc, V, void* (*)(std::size_t)>()(bytes);
  });
}

template <int V>
void* Calloc(std::size_t count, std::size_t size) noexcept {
  return CAllocation<Allocator::kCalloc>(
      kMallocBlock, Product(count, size), 0, VANTOREL_CALLER,
      [&] { return Original<kCalloc, V, void* (*)(std::size_t, std::size_t)>()(count, size); });
}

template <int V>
void* Realloc(void* block, std::size_t bytes) noexcept {
  return CResize<Allocator::kRealloc>(kMallocBlock, block, bytes, VANTOREL_CALLER, [&] {
    return Original<kRealloc, V, void* (*)(void*, std::size_t)>()(block, bytes);
  });
}

template <int V>
void* ReallocArray(void* block, std::size_t count, std::size_t size) noexcept {
  return CResize<Allocator::kReallocArray>(
      kMallocBlock, block, Product(count, size), VANTOREL_CALLER, [&] {
        return Original<kReallocArray, V, void* (*)(void*, std::size_t, std::size_t)>()(
            block, count, size);
      });
}

template <int V>
void Free(void* block) noexcept {
  CFree<Allocator::kFree>(kMallocBlock, block, VANTOREL_CALLER,
                          [&] { Original<kFree, V, void (*)(void*)>()(block); });
}

template <int V>
int PosixMemalign(void** out, std::size_t alignment, std::size_t bytes) noexcept {
  if (ledger::FailThisOne(Allocator::kPosixMemalign)) return ENOMEM;
  if (alignment % sizeof(void*) == 0) {
    if (void* block = ledger::Guarded(Allocator::kPosixMemalign, kMallocBlock, bytes, alignment,
                                      VANTOREL_CALLER)) {
      *out = block;
      return 0;
    }
  }
  int result = Original<kPosixMemalign, V, int (*)(void**, std::size_t, std::size_t)>()(
      out, alignment, bytes);
  ledger::Handed(Allocator::kPosixMemalign, kMallocBlock, result == 0 ? *out : nullptr, bytes);
  return result;
}

template <int V>
void* AlignedAlloc(std::size_t alignment, std::size_t bytes) noexcept {
  return CAllocation<Allocator::kAlignedAlloc>(
      kMallocBlock, bytes, alignment, VANTOREL_CALLER, [&] {
        return Original<kAlignedAlloc, V, void* (*)(std::size_t, std::size_t)>()(alignment, bytes);
      });
}

template <int V>
void* Memalign(std::size_t alignment, std::size_t bytes) noexcept {
  return CAllocation<Allocator::kMemalign>(kMallocBlock, bytes, alignment, VANTOREL_CALLER, [&] {
    return Original<kMemalign, V, void* (*)(std::size_t, std::size_t)>()(alignment, bytes);
  });
}

template <int V>
void* Valloc(std::size_t bytes) noexcept {
  return CAllocation<Allocator::kValloc>(kMallocBlock, bytes, pages::Size(), VANTOREL_CALLER, [&] {
    return Original<kValloc, V, void* (*)(std::size_t)>()(bytes);
  });
}

// pvalloc's block is whole pages, every byte of them the plug-in's: the
// allocator gives it, unguarded.
template <int V>
void* Pvalloc(std::size_t bytes) noexcept {
  if (ledger::FailThisOne(Allocator::kPvalloc)) {
    errno = ENOMEM;
    return nullptr;
  }
  void* block = Original<kPvalloc, V, void* (*)(std::size_t)>()(bytes);
  ledger::Handed(Allocator::kPvalloc, kMallocBlock, block, bytes);
  return block;
}

// Not counted: the page heap's blocks are as large as they were asked.
template <int V>
std::size_t MallocUsableSize(void* block) noexcept {
  if (block != nullptr) {
    if (std::optional<std::size_t> size = ledger::GuardedSize(block)) return *size;
  }
  return Original<kMallocUsableSize, V, std::size_t (*)(void*)>()(block);
}

// --- operator new and delete, and the stand-in process heap ---------------------

// An allocation that fails by throwing std::bad_alloc: the throwing forms
// of operator new, and ProcessHeapAllocate.
// The alignment that an aligned form asks for; 0 for the others.
template <typename... Rest>
std::size_t AlignmentOf(Rest... rest) {
  std::size_t alignment = 0;
  (
      [&](auto argument) {
        if constexpr (std::is_same_v<decltype(argument), std::align_val_t>) {
          alignment = static_cast<std::size_t>(argument);
        }
      }(rest),
      ...);
  return alignment;
}

template <int V, Import I, Allocator A, BlockKind K, typename... Rest>
void* Throwing(std::size_t bytes, Rest... rest) {
  if (ledger::FailThisOne(A)) throw std::bad_alloc();
  if (void* block =
          ledger::Guarded(A, ledger::Kind{K}, bytes, AlignmentOf(rest...), VANTOREL_CALLER)) {
    return block;
  }
  void* block;
  try {
    block = Original<I, V, void* (*)(std::size_t, Rest...)>()(bytes, rest...);
  } catch (...) {
    ledger::Failed(A);
    throw;
  }
  ledger::Handed(A, ledger::Kind{K}, block, bytes);
  return block;
}

// The nothrow forms of operator new: null.
template <int V, Import I, Allocator A, BlockKind K, typename... Rest>
void* Nothrow(std::size_t bytes, Rest... rest) noexcept {
  if (ledger::FailThisOne(A)) return nullptr;
  if (void* block =
          ledger::Guarded(A, ledger::Kind{K}, bytes, AlignmentOf(rest...), VANTOREL_CALLER)) {
    return block;
  }
  void* block = Original<I, V, void* (*)(std::size_t, Rest...)>()(bytes, rest...);
  ledger::Handed(A, ledger::Kind{K}, block, bytes);
  return block;
}

template <int V, Import I, Allocator A, BlockKind K, typename... Rest>
void Release(void* block, Rest... rest) noexcept {
  if (ledger::Release(A, ledger::Kind{K}, block, VANTOREL_CALLER) == ledger::Disposal::kAllocator) {
    Original<I, V, void (*)(void*, Rest...)>()(block, rest...);
  }
}

using Nothrow_t = const std::nothrow_t&;

struct Function {
  Import import;
  const char* name;
  void* replacements[kVariants];
};

template <typename Pointer>
void* Address(Pointer function) {
  return reinterpret_cast<void*>(function);
}

#define VANTOREL_VARIANTS(function, ...)                  \
  {                                                       \
    Address(&function<0 __VA_OPT__(, ) __VA_ARGS__>),     \
        Address(&function<1 __VA_OPT__(, ) __VA_ARGS__>), \
        Address(&function<2 __VA_OPT__(, ) __VA_ARGS__>)  \
  }
#define VANTOREL_NEW(import, form, allocator, block, ...) \
  VANTOREL_VARIANTS(form, import, Allocator::allocator, BlockKind::block __VA_OPT__(, ) __VA_ARGS__)

const Function kFunctions[] = {
    {kMalloc, "malloc", VANTOREL_VARIANTS(Malloc)},
    {kCalloc, "calloc", VANTOREL_VARIANTS(Calloc)},
    {kRealloc, "realloc", VANTOREL_VARIANTS(Realloc)},
    {kReallocArray, "reallocarray", VANTOREL_VARIANTS(ReallocArray)},
    {kFree, "free", VANTOREL_VARIANTS(Free)},
    {kPosixMemalign, "posix_memalign", VANTOREL_VARIANTS(PosixMemalign)},
    {kAlignedAlloc, "aligned_alloc", VANTOREL_VARIANTS(AlignedAlloc)},
    {kMemalign, "memalign", VANTOREL_VARIANTS(Memalign)},
    {kValloc, "valloc", VANTOREL_VARIANTS(Valloc)},
    {kPvalloc, "pvalloc", VANTOREL_VARIANTS(Pvalloc)},
    {kNew, "_Znwj", VANTOREL_NEW(kNew, Throwing, kOperatorNew, kNew)},
    {kNewNothrow, "_ZnwjRKSt9nothrow_t",
     VANTOREL_NEW(kNewNothrow, Nothrow, kOperatorNew, kNew, Nothrow_t)},
    {kNewAligned, "_ZnwjSt11align_val_t",
     VANTOREL_NEW(kNewAligned, Throwing, kOperatorNew, kAlignedNew, std::align_val_t)},
    {kNewAlignedNothrow, "_ZnwjSt11align_val_tRKSt9nothrow_t",
     VANTOREL_NEW(kNewAlignedNothrow, Nothrow, kOperatorNew, kAlignedNew, std::align_val_t,
                  Nothrow_t)},
    {kNewArray, "_Znaj", VANTOREL_NEW(kNewArray, Throwing, kOperatorNewArray, kNewArray)},
    {kNewArrayNothrow, "_ZnajRKSt9nothrow_t",
     VANTOREL_NEW(kNewArrayNothrow, Nothrow, kOperatorNewArray, kNewArray, Nothrow_t)},
    {kNewArrayAligned, "_ZnajSt11align_val_t",
     VANTOREL_NEW(kNewArrayAligned, Throwing, kOperatorNewArray, kAlignedNewArray,
                  std::align_val_t)},
    {kNewArrayAlignedNothrow, "_ZnajSt11align_val_tRKSt9nothrow_t",
     VANTOREL_NEW(kNewArrayAlignedNothrow, Nothrow, kOperatorNewArray, kAlignedNewArray,
                  std::align_val_t, Nothrow_t)},
    {kDelete, "_ZdlPv", VANTOREL_NEW(kDelete, Release, kOperatorDelete, kNew)},
    {kDeleteSized, "_ZdlPvj",
     VANTOREL_NEW(kDeleteSized, Release, kOperatorDelete, kNew, std::size_t)},
    {kDeleteNothrow, "_ZdlPvRKSt9nothrow_t",
     VANTOREL_NEW(kDeleteNothrow, Release, kOperatorDelete, kNew, Nothrow_t)},
    {kDeleteAligned, "_ZdlPvSt11align_val_t",
     VANTOREL_NEW(kDeleteAligned, Release, kOperatorDelete, kAlignedNew, std::align_val_t)},
    {kDeleteSizedAligned, "_ZdlPvjSt11align_val_t",
     VANTOREL_NEW(kDeleteSizedAligned, Release, kOperatorDelete, kAlignedNew, std::size_t,
                  std::align_val_t)},
    {kDeleteAlignedNothrow, "_ZdlPvSt11align_val_tRKSt9nothrow_t",
     VANTOREL_NEW(kDeleteAlignedNothrow, Release, kOperatorDelete, kAlignedNew, std::align_val_t,
                  Nothrow_t)},
    {kDeleteArray, "_ZdaPv", VANTOREL_NEW(kDeleteArray, Release, kOperatorDeleteArray, kNewArray)},
    {kDeleteArraySized, "_ZdaPvj",
     VANTOREL_NEW(kDeleteArraySized, Release, kOperatorDeleteArray, kNewArray, std::size_t)},
    {kDeleteArrayNothrow, "_ZdaPvRKSt9nothrow_t",
     VANTOREL_NEW(kDeleteArrayNothrow, Release, kOperatorDeleteArray, kNewArray, Nothrow_t)},
    {kDeleteArrayAligned, "_ZdaPvSt11align_val_t",
     VANTOREL_NEW(kDeleteArrayAligned, Release, kOperatorDeleteArray, kAlignedNewArray,
                  std::align_val_t)},
    {kDeleteArraySizedAligned, "_ZdaPvjSt11align_val_t",
     VANTOREL_NEW(kDeleteArraySizedAligned, Release, kOperatorDeleteArray, kAlignedNewArray,
                  std::size_t, std::align_val_t)},
    {kDeleteArrayAlignedNothrow, "_ZdaPvSt11align_val_tRKSt9nothrow_t",
     VANTOREL_NEW(kDeleteArrayAlignedNothrow, Release, kOperatorDeleteArray, kAlignedNewArray,
                  std::align_val_t, Nothrow_t)},
    {kProcessHeapAllocate, "ProcessHeapAllocate",
     VANTOREL_NEW(kProcessHeapAllocate, Throwing, kProcessHeapAllocate, kProcessHeap)},
    {kProcessHeapFree, "ProcessHeapFree",
     VANTOREL_NEW(kProcessHeapFree, Release, kProcessHeapFree, kProcessHeap)},
    {kMallocUsableSize, "malloc_usable_size", VANTOREL_VARIANTS(MallocUsableSize)},
};
#undef VANTOREL_NEW
#undef VANTOREL_VARIANTS
static_assert(std::size(kFunctions) == kImportCount);

// strcmp(a, b) == 0, compared here: a load asks of every import (hundreds
// in a sanitized build, most beginning "_" as the operators' names do), and
// a sanitizer's strcmp is dear; under the fuzzer it would also hand every
// import's name to the fuzzer's dictionary as if the input had compared it.
bool SameName(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}
}  // namespace

void* For(const char*, const char* name, void* current) {
  if (current == nullptr) return nullptr;
  for (const Function& function : kFunctions) {
    if (!SameName(function.name, name)) continue;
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
