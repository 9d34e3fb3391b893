#include "host/memory/allocation_watch.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "host/calls/crash_report.h"
#include "host/internal/allocation_ledger.h"
#include "host/internal/allocation_replacements.h"
#include "host/internal/module_imports.h"
#include "host/internal/page_heap.h"

namespace standin {

const char* AllocatorName(Allocator allocator) {
  switch (allocator) {
    case Allocator::kMalloc:
      return "malloc";
    case Allocator::kCalloc:
      return "calloc";
    case Allocator::kRealloc:
      return "realloc";
    case Allocator::kReallocArray:
      return "reallocarray";
    case Allocator::kPosixMemalign:
      return "posix_memalign";
    case Allocator::kAlignedAlloc:
      return "aligned_alloc";
    case Allocator::kMemalign:
      return "memalign";
    case Allocator::kValloc:
      return "valloc";
    case Allocator::kPvalloc:
      return "pvalloc";
    case Allocator::kFree:
      return "free";
    case Allocator::kOperatorNew:
      return "operator new";
    case Allocator::kOperatorNewArray:
      return "operator new[]";
    case Allocator::kOperatorDelete:
      return "operator delete";
    case Allocator::kOperatorDeleteArray:
      return "operator delete[]";
    case Allocator::kProcessHeapAllocate:
      return "ProcessHeapAllocate";
    case Allocator::kProcessHeapFree:
      return "ProcessHeapFree";
    case Allocator::kHeapAlloc:
      return "HeapAlloc";
    case Allocator::kHeapReAlloc:
      return "HeapReAlloc";
    case Allocator::kHeapFree:
      return "HeapFree";
    case Allocator::kHeapDestroy:
      return "HeapDestroy";
    case Allocator::kAlignedMalloc:
      return "_aligned_malloc";
    case Allocator::kAlignedFree:
      return "_aligned_free";
    case Allocator::kCount:
      break;
  }
  return "?";
}

AllocationCounts operator-(const AllocationCounts& later, const AllocationCounts& earlier) {
  AllocationCounts difference;
  difference.allocations = later.allocations - earlier.allocations;
  difference.bytes = later.bytes - earlier.bytes;
  difference.frees = later.frees - earlier.frees;
  difference.failed = later.failed - earlier.failed;
  difference.misuses = later.misuses - earlier.misuses;
  difference.unseenFrees = later.unseenFrees - earlier.unseenFrees;
  for (std::size_t i = 0; i < kAllocatorCount; ++i) {
    const AllocatorCounts& a = later.through[i];
    const AllocatorCounts& b = earlier.through[i];
    difference.through[i] = AllocatorCounts{a.allocations - b.allocations, a.bytes - b.bytes,
                                            a.frees - b.frees, a.failed - b.failed};
  }
  return difference;
}

namespace {

std::string Plural(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "(calloc: 1, 72 bytes; operator new: 2, 16 bytes)", of the allocators
// that `count` gives a number for.
template <typename Count>
std::string ByAllocator(const AllocationCounts& counts, Count count, bool withBytes) {
  std::string text;
  for (std::size_t i = 0; i < kAllocatorCount; ++i) {
    std::uint64_t n = count(counts.through[i]);
    if (n == 0) continue;
    text += text.empty() ? " (" : "; ";
    text += std::string(AllocatorName(Allocator(i))) + ": " + std::to_string(n);
    if (withBytes) text += ", " + Plural(counts.through[i].bytes, "byte", "bytes");
  }
  return text.empty() ? text : text + ")";
}

}  // namespace

std::string Describe(const AllocationCounts& counts) {
  if (counts.none()) return "no allocation and no free";
  std::string text;
  auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if (counts.allocations != 0) {
    add(Plural(counts.allocations, "allocation", "allocations") + ", " +
        Plural(counts.bytes, "byte", "bytes") +
        ByAllocator(
            counts, [](const AllocatorCounts& c) { return c.allocations; }, true));
  }
  if (counts.frees != 0) {
    add(Plural(counts.frees, "free", "frees") +
        ByAllocator(
            counts, [](const AllocatorCounts& c) { return c.frees; }, false));
  }
  if (counts.failed != 0) {
    add(Plural(counts.failed, "failed allocation", "failed allocations") +
        ByAllocator(
            counts, [](const AllocatorCounts& c) { return c.failed; }, false));
  }
  if (counts.misuses != 0) {
    add(Plural(counts.misuses, "free", "frees") + " through the wrong function for the block");
  }
  if (counts.unseenFrees != 0) {
    add(Plural(counts.unseenFrees, "free", "frees") + " of a block not seen handed out");
  }
  return text;
}

// --- The ledger ---------------------------------------------------------------------

namespace ledger {
namespace {

struct Ledger {
  std::mutex lock;
  bool active = false;
  std::uint32_t failNext = 0;
  AllocationCounts counts;
  std::unordered_map<const void*, Kind> live;
};

// Never destroyed: a module may allocate through an entry left replaced
// while the process ends.
Ledger& The() {
  static Ledger* ledger = new Ledger;
  return *ledger;
}

AllocatorCounts& Through(Ledger& ledger, Allocator allocator) {
  return ledger.counts.through[static_cast<std::size_t>(allocator)];
}

void CountFailure(Ledger& ledger, Allocator through) {
  ++ledger.counts.failed;
  ++Through(ledger, through).failed;
}

}  // namespace

bool FailThisOne(Allocator through) {
  Ledger& ledger = The();
  std::lock_guard<std::mutex> hold(ledger.lock);
  if (!ledger.active || ledger.failNext == 0) return false;
  --ledger.failNext;
  CountFailure(ledger, through);
  return true;
}

void Handed(Allocator through, Kind kind, void* block, std::size_t bytes) {
  Ledger& ledger = The();
  std::lock_guard<std::mutex> hold(ledger.lock);
  if (!ledger.active) return;
  if (block == nullptr) {
    CountFailure(ledger, through);
    return;
  }
  ++ledger.counts.allocations;
  ledger.counts.bytes += bytes;
  AllocatorCounts& counts = Through(ledger, through);
  ++counts.allocations;
  counts.bytes += bytes;
  ledger.live.insert_or_assign(block, kind);
}

void Failed(Allocator through) {
  Ledger& ledger = The();
  std::lock_guard<std::mutex> hold(ledger.lock);
  if (ledger.active) CountFailure(ledger, through);
}

void Released(Allocator through, Kind kind, const void* block) {
  if (block == nullptr) return;
  Ledger& ledger = The();
  std::lock_guard<std::mutex> hold(ledger.lock);
  if (!ledger.active) return;
  ++ledger.counts.frees;
  ++Through(ledger, through).frees;
  auto found = ledger.live.find(block);
  if (found == ledger.live.end()) {
    ++ledger.counts.unseenFrees;
    return;
  }
  if (found->second.block != kind.block || found->second.owner != kind.owner) {
    ++ledger.counts.misuses;
  }
  ledger.live.erase(found);
}

void HeapDestroyed(std::uintptr_t heap, const void* caller) {
  page_heap::FreeHeap(heap, caller);
  Ledger& ledger = The();
  std::lock_guard<std::mutex> hold(ledger.lock);
  if (!ledger.active) return;
  std::erase_if(ledger.live, [&](const auto& entry) {
    if (entry.second.block != BlockKind::kHeap || entry.second.owner != heap) return false;
    ++ledger.counts.frees;
    ++Through(ledger, Allocator::kHeapDestroy).frees;
    return true;
  });
}

void* Guarded(Allocator through, Kind kind, std::size_t bytes, std::size_t alignment,
              const void* caller) {
  if (!Active()) return nullptr;
  void* block = page_heap::Allocate(through, kind, bytes, alignment, caller);
  if (block != nullptr) Handed(through, kind, block, bytes);
  return block;
}

namespace {
bool Seen(const void* block) {
  Ledger& ledger = The();
  std::lock_guard<std::mutex> hold(ledger.lock);
  return ledger.active && ledger.live.count(block) != 0;
}

void CountRefused(Allocator through) {
  Ledger& ledger = The();
  std::lock_guard<std::mutex> hold(ledger.lock);
  if (!ledger.active) return;
  ++ledger.counts.frees;
  ++Through(ledger, through).frees;
  ++ledger.counts.misuses;
}
}  // namespace

Disposal Release(Allocator through, Kind kind, const void* block, const void* caller) {
  if (block == nullptr) return Disposal::kAllocator;
  switch (page_heap::Free(through, block, Seen(block), caller)) {
    case page_heap::Freed::kRefused:
      CountRefused(through);
      return Disposal::kRefused;
    case page_heap::Freed::kFreed:
      Released(through, kind, block);
      return Disposal::kDone;
    case page_heap::Freed::kNotOurs:
      break;
  }
  Released(through, kind, block);
  return Disposal::kAllocator;
}

std::optional<void*> ResizeGuarded(Allocator through, Kind kind, void* block, std::size_t bytes,
                                   std::size_t alignment, bool zeroFrees, bool inPlaceOnly,
                                   const void* caller) {
  if (!page_heap::Holds(block)) return std::nullopt;
  std::optional<std::size_t> size = page_heap::SizeOf(block);
  if (!size) {
    // Freed already, or a pointer into a block: named as a free would be.
    Release(through, kind, block, caller);
    return nullptr;
  }
  if (bytes == 0 && zeroFrees) {
    Release(through, kind, block, caller);
    return nullptr;
  }
  if (inPlaceOnly && bytes != *size) {
    Failed(through);
    return nullptr;
  }
  if (FailThisOne(through)) return nullptr;
  void* moved = page_heap::Allocate(through, kind, bytes, alignment, caller);
  if (moved == nullptr) {
    Failed(through);
    return nullptr;
  }
  std::memcpy(moved, block, std::min(bytes, *size));
  page_heap::Free(through, block, true, caller);
  Released(through, kind, block);
  Handed(through, kind, moved, bytes);
  return moved;
}

std::optional<std::size_t> GuardedSize(const void* block) { return page_heap::SizeOf(block); }

void Begin(bool pageHeap) {
  Ledger& ledger = The();
  std::lock_guard<std::mutex> hold(ledger.lock);
  ledger.active = true;
  ledger.failNext = 0;
  ledger.counts = AllocationCounts{};
  ledger.live.clear();
  page_heap::Begin(pageHeap);
}

void End(bool giveBack) {
  Ledger& ledger = The();
  std::lock_guard<std::mutex> hold(ledger.lock);
  ledger.active = false;
  ledger.failNext = 0;
  ledger.live.clear();
  page_heap::End(giveBack);
}

void Reset() {
  Ledger& ledger = The();
  std::lock_guard<std::mutex> hold(ledger.lock);
  ledger.counts = AllocationCounts{};
  ledger.failNext = 0;
}

void FailNext(std::uint32_t count) {
  Ledger& ledger = The();
  std::lock_guard<std::mutex> hold(ledger.lock);
  ledger.failNext = count;
}

const AllocationCounts& Counts() { return The().counts; }

std::size_t LiveBlocks() {
  Ledger& ledger = The();
  std::lock_guard<std::mutex> hold(ledger.lock);
  return ledger.live.size();
}

bool Active() {
  Ledger& ledger = The();
  std::lock_guard<std::mutex> hold(ledger.lock);
  return ledger.active;
}

}  // namespace ledger

// --- The watch ----------------------------------------------------------------------

struct AllocationWatch::Modules {
  struct Watched {
    imports::Module module;
    std::vector<imports::Replaced> replaced;
  };
  std::vector<imports::Module> before;  // loaded when the watch began
  std::uint64_t loads = 0;              // imports::Loads() at the last look
  std::vector<Watched> watched;
  std::vector<imports::Module> passedOver;  // loaded since, but allocators or the system's
  // What Counts and LiveBlocks give once the watch has stopped.
  AllocationCounts finalCounts;
  std::size_t finalLiveBlocks = 0;
};

namespace {

bool Holds(const std::vector<imports::Module>& modules, const imports::Module& module) {
  return std::find(modules.begin(), modules.end(), module) != modules.end();
}

}  // namespace

namespace {
// The sanitizers' allocators, which an entry holds in their builds, check
// the same faults with finer means of their own: the page heap stays off.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitizerAllocator = true;
#else
constexpr bool kSanitizerAllocator = false;
#endif
#else
constexpr bool kSanitizerAllocator = false;
#endif
bool pageHeapWanted = true;
}  // namespace

void AllocationWatch::UsePageHeap(bool on) { pageHeapWanted = on; }
bool AllocationWatch::PageHeapInUse() { return pageHeapWanted && !kSanitizerAllocator; }
bool AllocationWatch::PageHeapAvailable() { return !kSanitizerAllocator; }

PageHeapUse AllocationWatch::PageHeap() {
  return PageHeapUse{page_heap::LiveBytes(), page_heap::OpenBytes(),
                     page_heap::QuarantinePeakBytes()};
}

std::vector<AllocationWatch::Block> AllocationWatch::PageHeapBlocksOf(std::uintptr_t heap) {
  std::vector<Block> blocks;
  for (const page_heap::LiveBlock& live : page_heap::LiveBlocks()) {
    if (live.kind.block == ledger::BlockKind::kHeap && live.kind.owner == heap) {
      blocks.push_back(Block{live.block, live.bytes});
    }
  }
  return blocks;
}

AllocationWatch::AllocationWatch() : modules_(std::make_unique<Modules>()) {
  if (ledger::Active()) throw std::logic_error("another allocation watch is watching");
  modules_->before = imports::Loaded();
  modules_->loads = imports::Loads();
  crash::AddFaultNamer(&page_heap::NameFault);
  ledger::Begin(PageHeapInUse());
  watching_ = true;
}

void AllocationWatch::EnterCall(const char* entry, std::int64_t frame) {
  if (watching_) page_heap::SetCall(entry, frame);
}

std::vector<std::string> AllocationWatch::TakeFindings() {
  if (!watching_) return {};
  page_heap::CheckSlack();
  return page_heap::TakeFindings();
}

AllocationWatch::~AllocationWatch() { Stop(); }

void AllocationWatch::Watch(void* module) {
  if (!watching_) return;
  std::optional<imports::Module> named = imports::Named(module);
  if (named) {
    bool watched = std::any_of(modules_->watched.begin(), modules_->watched.end(),
                               [&](const Modules::Watched& w) { return w.module == *named; });
    if (!watched) {
      modules_->watched.push_back(
          Modules::Watched{*named, imports::Replace(*named, &allocation_replacements::For)});
    }
  }
  WatchNewModules();
}

void AllocationWatch::WatchNewModules() {
  Modules& m = *modules_;
  std::vector<imports::Module> loaded = imports::Loaded();
  m.loads = imports::Loads();
  // A module unloaded since took its entries with it; loaded again, it is new.
  std::erase_if(m.watched, [&](const Modules::Watched& w) { return !Holds(loaded, w.module); });
  std::erase_if(m.passedOver, [&](const imports::Module& p) { return !Holds(loaded, p); });
  for (const imports::Module& module : loaded) {
    if (Holds(m.before, module) || Holds(m.passedOver, module)) continue;
    if (std::any_of(m.watched.begin(), m.watched.end(),
                    [&](const Modules::Watched& w) { return w.module == module; })) {
      continue;
    }
    if (imports::OfTheSystem(module) ||
        imports::Defines(module, allocation_replacements::Names())) {
      m.passedOver.push_back(module);
      continue;
    }
    m.watched.push_back(
        Modules::Watched{module, imports::Replace(module, &allocation_replacements::For)});
  }
}

void AllocationWatch::Stop() {
  if (!watching_) return;
  watching_ = false;
  std::vector<imports::Module> loaded = imports::Loaded();
  // The page heap's blocks stay where a watched module is still loaded to
  // use them; otherwise no one holds them any more.
  bool anyLeft = false;
  for (const Modules::Watched& watched : modules_->watched) {
    if (!Holds(loaded, watched.module)) continue;
    imports::PutBack(watched.module, watched.replaced);
    anyLeft = true;
  }
  modules_->finalCounts = ledger::Counts();
  modules_->finalLiveBlocks = ledger::LiveBlocks();
  ledger::End(!anyLeft);
}

const AllocationCounts& AllocationWatch::Counts() {
  if (!watching_) return modules_->finalCounts;
  if (imports::Loads() != modules_->loads) WatchNewModules();
  return ledger::Counts();
}

std::size_t AllocationWatch::LiveBlocks() const {
  return watching_ ? ledger::LiveBlocks() : modules_->finalLiveBlocks;
}

void AllocationWatch::Reset() {
  if (watching_) {
    ledger::Reset();
  } else {
    modules_->finalCounts = AllocationCounts{};
  }
}

void AllocationWatch::FailNext(std::uint32_t count) {
  if (watching_) ledger::FailNext(count);
}

std::vector<AllocationWatch::Module> AllocationWatch::modules() const {
  std::vector<Module> modules;
  for (const Modules::Watched& watched : modules_->watched) {
    modules.push_back(Module{watched.module.path, watched.replaced.size()});
  }
  return modules;
}

}  // namespace standin
