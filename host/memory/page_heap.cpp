#include "host/internal/page_heap.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <unordered_set>

#include "host/memory/guarded_pages.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <pthread.h>
#endif

namespace standin::page_heap {

namespace {

// Where a block was given or freed: the call into the plug-in, and the
// instruction after the call of the allocation function.
struct Place {
  const char* entry = nullptr;
  std::int64_t frame = -1;
  const void* instruction = nullptr;
  Allocator through = Allocator::kCount;
};

struct Block {
  std::uintptr_t region = 0;    // its first page
  std::size_t regionBytes = 0;  // its pages, the closed one after its end among them
  std::uintptr_t start = 0;     // what the allocation function returned
  std::size_t bytes = 0;
  std::size_t rounded = 0;  // bytes rounded up to the alignment
  ledger::Kind kind;
  Place given, freed;
  bool live = true;
  bool slackReported = false;
  std::uintptr_t end() const { return start + bytes; }
  std::size_t dataBytes() const { return regionBytes - pages::Size(); }
};

// The call in progress. The host's thread alone sets it, twice a call,
// without the heap's lock; what the plug-in's other threads allocate reads
// it. A count made odd while it changes tells a reader to read again.
class CallNow {
 public:
  void Set(const char* entry, std::int64_t frame) {
    std::uint32_t count = count_.load(std::memory_order_relaxed);
    count_.store(count + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    entry_.store(entry, std::memory_order_relaxed);
    const auto bits = static_cast<std::uint64_t>(frame);
    frameLow_.store(static_cast<std::uint32_t>(bits), std::memory_order_relaxed);
    frameHigh_.store(static_cast<std::uint32_t>(bits >> 32), std::memory_order_relaxed);
    count_.store(count + 2, std::memory_order_release);
  }
  void Get(const char*& entry, std::int64_t& frame) const {
    for (;;) {
      std::uint32_t count = count_.load(std::memory_order_acquire);
      entry = entry_.load(std::memory_order_relaxed);
      const std::uint64_t low = frameLow_.load(std::memory_order_relaxed);
      const std::uint64_t high = frameHigh_.load(std::memory_order_relaxed);
      frame = static_cast<std::int64_t>(high << 32 | low);
      std::atomic_thread_fence(std::memory_order_acquire);
      if ((count & 1) == 0 && count_.load(std::memory_order_relaxed) == count) return;
    }
  }

 private:
  std::atomic<std::uint32_t> count_{0};
  std::atomic<const char*> entry_{nullptr};
  // The frame in two halves: a 64-bit atomic is not lock-free on every
  // 32-bit x86 compiler, and the count already tells a torn read.
  std::atomic<std::uint32_t> frameLow_{0xFFFFFFFFu};
  std::atomic<std::uint32_t> frameHigh_{0xFFFFFFFFu};
  static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
  static_assert(std::atomic<const char*>::is_always_lock_free);
};

struct Heap {
  std::mutex lock;
  bool on = false;
  CallNow call;
  std::map<std::uintptr_t, Block> blocks;  // live and quarantined, by region
  std::unordered_set<Block*> slacked;      // live blocks with bytes between end and alignment
  std::deque<std::uintptr_t> quarantine;   // regions, the oldest first
  std::size_t quarantineBytes = 0;
  std::size_t quarantinePeak = 0;
  std::size_t liveBytes = 0;
  std::size_t openBytes = 0;
  // The reservations, and their runs of pages no block holds (closed).
  std::map<std::uintptr_t, std::size_t> chunks;
  std::size_t reserved = 0;
  std::map<std::uintptr_t, std::size_t> freeRuns;
  std::vector<std::string> findings;
  // Whether slacked, and findings, hold any: set under the lock where they
  // change, read without it after every call, which mostly finds neither.
  std::atomic<bool> anySlacked{false};
  std::atomic<bool> anyFindings{false};

  void NoteSlacked() { anySlacked.store(!slacked.empty(), std::memory_order_release); }
  void NoteFindings() { anyFindings.store(!findings.empty(), std::memory_order_release); }
};

// Never destroyed: an entry left replaced may free while the process ends.
Heap& The() {
  static Heap* heap = new Heap;
  return *heap;
}

bool InChunk(const Heap& h, std::uintptr_t address) {
  auto after = h.chunks.upper_bound(address);
  if (after == h.chunks.begin()) return false;
  auto chunk = std::prev(after);
  return address < chunk->first + chunk->second;
}

void GiveRun(Heap& h, std::uintptr_t start, std::size_t bytes) {
  // Runs join within a reservation, never across two (Windows commits
  // within one reservation only).
  auto next = h.freeRuns.find(start + bytes);
  if (next != h.freeRuns.end() && h.chunks.count(next->first) == 0) {
    bytes += next->second;
    h.freeRuns.erase(next);
  }
  auto after = h.freeRuns.lower_bound(start);
  if (after != h.freeRuns.begin() && h.chunks.count(start) == 0) {
    auto before = std::prev(after);
    if (before->first + before->second == start) {
      before->second += bytes;
      return;
    }
  }
  h.freeRuns.emplace(start, bytes);
}

std::uintptr_t TakeRun(Heap& h, std::size_t bytes) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (auto run = h.freeRuns.begin(); run != h.freeRuns.end(); ++run) {
      if (run->second < bytes) continue;
      std::uintptr_t start = run->first;
      std::size_t rest = run->second - bytes;
      h.freeRuns.erase(run);
      if (rest != 0) h.freeRuns.emplace(start + bytes, rest);
      return start;
    }
    if (bytes > kChunkBytes || h.reserved + kChunkBytes > kMostReserved) return 0;
    void* chunk = pages::Reserve(kChunkBytes);
    if (chunk == nullptr) return 0;
    auto at = reinterpret_cast<std::uintptr_t>(chunk);
    h.chunks.emplace(at, kChunkBytes);
    h.reserved += kChunkBytes;
    h.freeRuns.emplace(at, kChunkBytes);
  }
  return 0;
}

// The block whose pages hold `address`, or null.
Block* Find(Heap& h, std::uintptr_t address) {
  auto after = h.blocks.upper_bound(address);
  if (after == h.blocks.begin()) return nullptr;
  Block& block = std::prev(after)->second;
  return address < block.region + block.regionBytes ? &block : nullptr;
}

std::string Hex(std::uintptr_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

void AppendPlace(char* text, std::size_t size, const Place& place) {
  std::size_t used = std::strlen(text);
  if (used >= size) return;
  char where[96];
  pages::DescribeAddress(place.instruction, where, sizeof where);
  if (place.entry == nullptr) {
    std::snprintf(text + used, size - used, "outside any call into the plug-in at %s", where);
  } else if (place.frame >= 0) {
    std::snprintf(text + used, size - used, "in %s (frame %lld) at %s", place.entry,
                  static_cast<long long>(place.frame), where);
  } else {
    std::snprintf(text + used, size - used, "in %s at %s", place.entry, where);
  }
}

void Append(char* text, std::size_t size, const char* more) {
  std::size_t used = std::strlen(text);
  if (used < size) std::snprintf(text + used, size - used, "%s", more);
}

// "the 216-byte block that calloc gave in HandleTimeSlice (frame 1) at
// Faulty.so+0x12ab", and ", freed by free in ..." once it was freed.
void AppendBlock(char* text, std::size_t size, const Block& block) {
  char head[96];
  std::snprintf(head, sizeof head, "the %zu-byte block that %s gave ", block.bytes,
                AllocatorName(block.given.through));
  Append(text, size, head);
  AppendPlace(text, size, block.given);
  if (!block.live) {
    Append(text, size, ", freed by ");
    Append(text, size, AllocatorName(block.freed.through));
    Append(text, size, " ");
    AppendPlace(text, size, block.freed);
  }
}

std::string Sentence(const char* kind, const Block* block, const std::string& middle,
                     const Place* at, const char* end) {
  char text[640];
  std::snprintf(text, sizeof text, "%s", kind);
  Append(text, sizeof text, middle.c_str());
  if (block != nullptr) AppendBlock(text, sizeof text, *block);
  if (at != nullptr) {
    Append(text, sizeof text, "; ");
    Append(text, sizeof text, AllocatorName(at->through));
    Append(text, sizeof text, " ");
    AppendPlace(text, sizeof text, *at);
  }
  Append(text, sizeof text, end);
  return text;
}

void Find(Heap& h, std::string finding) {
  if (h.findings.size() < kFindingsKept) h.findings.push_back(std::move(finding));
  h.NoteFindings();
}

// How far past its end the block was written, by the last byte after it
// that lost the pattern; 0 when none did.
std::size_t Overrun(const Block& block) {
  const auto* slack = reinterpret_cast<const std::uint8_t*>(block.end());
  for (std::size_t i = block.rounded - block.bytes; i > 0; --i) {
    if (slack[i - 1] != kSlackByte) return i;
  }
  return 0;
}

// A finding for a block written past its end, found `when`.
void CheckOne(Heap& h, Block& block, const std::string& when) {
  if (block.slackReported) return;
  std::size_t by = Overrun(block);
  if (by == 0) return;
  block.slackReported = true;
  char kind[64];
  std::snprintf(kind, sizeof kind, "past the end by %zu byte%s: ", by, by == 1 ? "" : "s");
  Find(h,
       Sentence(kind, &block, "", nullptr, (" was written after its end, found " + when).c_str()));
}

std::string Returned(const Heap& h) {
  const char* entry;
  std::int64_t frame;
  h.call.Get(entry, frame);
  if (entry == nullptr) return "after a call into the plug-in";
  if (frame >= 0) {
    return std::string("when ") + entry + " (frame " + std::to_string(frame) + ") returned";
  }
  return std::string("when ") + entry + " returned";
}

void Quarantine(Heap& h, Block& block, const Place& freed) {
  block.live = false;
  block.freed = freed;
  h.slacked.erase(&block);
  h.NoteSlacked();
  if (block.dataBytes() != 0)
    pages::Close(reinterpret_cast<void*>(block.region), block.dataBytes());
  h.liveBytes -= block.bytes;
  h.openBytes -= block.dataBytes();
  h.quarantine.push_back(block.region);
  h.quarantineBytes += block.regionBytes;
  if (h.quarantineBytes > h.quarantinePeak) h.quarantinePeak = h.quarantineBytes;
  while (h.quarantine.size() > kQuarantineBlocks || h.quarantineBytes > kQuarantineBytes) {
    auto oldest = h.blocks.find(h.quarantine.front());
    h.quarantine.pop_front();
    h.quarantineBytes -= oldest->second.regionBytes;
    GiveRun(h, oldest->first, oldest->second.regionBytes);
    h.blocks.erase(oldest);
  }
}

Place Here(const Heap& h, Allocator through, const void* caller) {
  Place place{nullptr, -1, caller, through};
  h.call.Get(place.entry, place.frame);
  return place;
}

// Why `address` cannot be a block of any allocator, or "".
std::string NoAllocatorsBlock(std::uintptr_t address) {
#if defined(_WIN32)
  ULONG_PTR low = 0, high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  if (address >= low && address < high) return "a place on the stack";
  HMODULE module = nullptr;
  if (GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(address), &module)) {
    char where[96];
    pages::DescribeAddress(reinterpret_cast<const void*>(address), where, sizeof where);
    return std::string("a place in a module's image (") + where + ")";
  }
#else
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    void* stack = nullptr;
    std::size_t size = 0;
    pthread_attr_getstack(&attributes, &stack, &size);
    pthread_attr_destroy(&attributes);
    auto low = reinterpret_cast<std::uintptr_t>(stack);
    if (address >= low && address < low + size) return "a place on the stack";
  }
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(address), &info) != 0) {
    char where[96];
    pages::DescribeAddress(reinterpret_cast<const void*>(address), where, sizeof where);
    return std::string("a place in a module's image (") + where + ")";
  }
#endif
  return "";
}

}  // namespace

void Begin(bool on) {
  Heap& h = The();
  std::lock_guard<std::mutex> hold(h.lock);
  h.on = on;
  h.call.Set(nullptr, -1);
  h.findings.clear();
  h.NoteFindings();
}

void End(bool giveBack) {
  Heap& h = The();
  std::lock_guard<std::mutex> hold(h.lock);
  h.on = false;
  const char* entry;
  std::int64_t frame;
  h.call.Get(entry, frame);
  h.call.Set(nullptr, frame);
  if (!giveBack) return;
  for (auto& [region, block] : h.blocks) {
    if (block.live && block.dataBytes() != 0) {
      pages::Close(reinterpret_cast<void*>(region), block.dataBytes());
    }
    GiveRun(h, region, block.regionBytes);
  }
  h.blocks.clear();
  h.slacked.clear();
  h.NoteSlacked();
  h.quarantine.clear();
  h.quarantineBytes = 0;
  h.liveBytes = 0;
  h.openBytes = 0;
}

bool On() {
  Heap& h = The();
  std::lock_guard<std::mutex> hold(h.lock);
  return h.on;
}

void SetCall(const char* entry, std::int64_t frame) { The().call.Set(entry, frame); }

void* Allocate(Allocator through, ledger::Kind kind, std::size_t bytes, std::size_t alignment,
               const void* caller) {
  Heap& h = The();
  std::lock_guard<std::mutex> hold(h.lock);
  if (!h.on) return nullptr;
  const std::size_t page = pages::Size();
  if (alignment < kAlignment) alignment = kAlignment;
  if (alignment > page || (alignment & (alignment - 1)) != 0 || bytes > kChunkBytes / 2) {
    return nullptr;
  }
  std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
  std::size_t data = pages::Round(rounded);
  std::uintptr_t region = TakeRun(h, data + page);
  if (region == 0) return nullptr;
  if (data != 0 && !pages::Open(reinterpret_cast<void*>(region), data)) {
    GiveRun(h, region, data + page);
    return nullptr;
  }
  Block block;
  block.region = region;
  block.regionBytes = data + page;
  block.start = region + data - rounded;
  block.bytes = bytes;
  block.rounded = rounded;
  block.kind = kind;
  block.given = Here(h, through, caller);
  std::memset(reinterpret_cast<void*>(block.end()), kSlackByte, rounded - bytes);
  Block& placed = h.blocks.insert_or_assign(region, block).first->second;
  if (rounded != bytes) {
    h.slacked.insert(&placed);
    h.NoteSlacked();
  }
  h.liveBytes += bytes;
  h.openBytes += data;
  return reinterpret_cast<void*>(placed.start);
}

Freed Free(Allocator through, const void* pointer, bool seen, const void* caller) {
  Heap& h = The();
  std::lock_guard<std::mutex> hold(h.lock);
  auto address = reinterpret_cast<std::uintptr_t>(pointer);
  Place at = Here(h, through, caller);
  if (Block* block = Find(h, address)) {
    if (block->start == address && block->live) {
      CheckOne(
          h, *block, std::string("when ") + AllocatorName(through) + " freed it " + [&] {
            char where[200] = "";
            AppendPlace(where, sizeof where, at);
            return std::string(where);
          }());
      Quarantine(h, *block, at);
      return Freed::kFreed;
    }
    if (block->start == address) {
      Find(h, Sentence("freed twice: ", block, "", &at, " freed it again; the host left it be"));
      return Freed::kRefused;
    }
    std::string into =
        address < block->start
            ? Hex(address) + ", " + std::to_string(block->start - address) + " bytes before "
            : Hex(address) + ", " + std::to_string(address - block->start) + " bytes into ";
    Find(h, Sentence("not from this heap: ", block, into, &at,
                     " was asked to free it; the host left it be"));
    return Freed::kRefused;
  }
  if (!h.on) return Freed::kNotOurs;
  if (InChunk(h, address)) {
    Find(h, Sentence("not from this heap: ", nullptr,
                     Hex(address) + ", in the page heap's pages where no block is (one freed "
                                    "long before, out of the quarantine)",
                     &at, " was asked to free it; the host left it be"));
    return Freed::kRefused;
  }
  if (seen) return Freed::kNotOurs;
  std::string why = NoAllocatorsBlock(address);
  if (why.empty()) return Freed::kNotOurs;
  Find(h, Sentence("not from this heap: ", nullptr, Hex(address) + ", " + why, &at,
                   " was asked to free it; the host left it be"));
  return Freed::kRefused;
}

void FreeHeap(std::uintptr_t heap, const void* caller) {
  Heap& h = The();
  std::lock_guard<std::mutex> hold(h.lock);
  Place at = Here(h, Allocator::kHeapDestroy, caller);
  std::vector<Block*> ofTheHeap;
  for (auto& [region, block] : h.blocks) {
    if (block.live && block.kind.block == ledger::BlockKind::kHeap && block.kind.owner == heap) {
      ofTheHeap.push_back(&block);
    }
  }
  for (Block* block : ofTheHeap) {
    CheckOne(h, *block, "when HeapDestroy gave back its heap");
    Quarantine(h, *block, at);
  }
}

std::optional<std::size_t> SizeOf(const void* pointer) {
  Heap& h = The();
  std::lock_guard<std::mutex> hold(h.lock);
  Block* block = Find(h, reinterpret_cast<std::uintptr_t>(pointer));
  if (block == nullptr || !block->live || block->start != reinterpret_cast<std::uintptr_t>(pointer))
    return std::nullopt;
  return block->bytes;
}

bool Holds(const void* pointer) {
  Heap& h = The();
  std::lock_guard<std::mutex> hold(h.lock);
  return InChunk(h, reinterpret_cast<std::uintptr_t>(pointer));
}

std::vector<LiveBlock> LiveBlocks() {
  Heap& h = The();
  std::lock_guard<std::mutex> hold(h.lock);
  std::vector<LiveBlock> live;
  for (const auto& [region, block] : h.blocks) {
    if (block.live)
      live.push_back({reinterpret_cast<const void*>(block.start), block.bytes, block.kind});
  }
  return live;
}

void CheckSlack() {
  Heap& h = The();
  if (!h.anySlacked.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> hold(h.lock);
  // When the call returned, told only in a finding.
  std::string when;
  for (Block* block : h.slacked) {
    if (block->slackReported || Overrun(*block) == 0) continue;
    if (when.empty()) when = Returned(h);
    CheckOne(h, *block, when);
  }
}

std::vector<std::string> TakeFindings() {
  Heap& h = The();
  std::vector<std::string> findings;
  if (!h.anyFindings.load(std::memory_order_acquire)) return findings;
  std::lock_guard<std::mutex> hold(h.lock);
  findings.swap(h.findings);
  h.NoteFindings();
  return findings;
}

std::size_t LiveBytes() {
  Heap& h = The();
  std::lock_guard<std::mutex> hold(h.lock);
  return h.liveBytes;
}

std::size_t OpenBytes() {
  Heap& h = The();
  std::lock_guard<std::mutex> hold(h.lock);
  return h.openBytes;
}

std::size_t QuarantinePeakBytes() {
  Heap& h = The();
  std::lock_guard<std::mutex> hold(h.lock);
  return h.quarantinePeak;
}

bool NameFault(std::uintptr_t address, bool write, std::uintptr_t instruction, char* text,
               std::size_t size) {
  Heap& h = The();
  if (!h.lock.try_lock()) return false;
  std::lock_guard<std::mutex> hold(h.lock, std::adopt_lock);
  const char* access = write ? "a write to " : "a read of ";
  Block* block = Find(h, address);
  if (block != nullptr) {
    if (block->live && address >= block->end()) {
      unsigned long by = static_cast<unsigned long>(address - block->end() + 1);
      std::snprintf(text, size, "past the end by %lu byte%s: %s", by, by == 1 ? "" : "s", access);
    } else {
      std::snprintf(text, size, "after free: %s", access);
    }
    AppendBlock(text, size, *block);
  } else if (InChunk(h, address)) {
    std::snprintf(text, size,
                  "after free: %sthe page heap's pages where no block is (one freed long before, "
                  "out of the quarantine), at %s",
                  access, Hex(address).c_str());
  } else {
    return false;
  }
  char where[96];
  pages::DescribeAddress(reinterpret_cast<const void*>(instruction), where, sizeof where);
  Append(text, size, "; instruction ");
  Append(text, size, where);
  return true;
}

}  // namespace standin::page_heap
