#include "host/memory/lent_record.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "host/calls/crash_report.h"
#include "host/memory/guarded_pages.h"

namespace standin {

namespace {

enum class State : int { kClosed, kOpen, kReadOnly };

// The records lent now, for the crash handler: plain slots, each taken and
// given back on the host's thread.
struct Place {
  std::atomic<std::uintptr_t> start{0};  // 0: a free slot
  std::uintptr_t end = 0;                // the record's end: its closed page begins there
  std::uintptr_t regionEnd = 0;
  const char* what = nullptr;
  const char* rule = nullptr;
  LentRecord::EntryNamer entries = nullptr;
  std::atomic<int> state{0};
};
Place places[LentRecord::kLentRecords];

// Regions given back by records that are gone, kept closed for the next
// record of their size: a host lends the same few records at every load, and
// taking fresh address space for them each time would put them where the
// plug-in was last mapped, so that the next load of the plug-in lands
// elsewhere (a fuzzer that loads it again and again keeps pointers into it).
// Used on the host's thread, as the records are.
struct Kept {
  void* region = nullptr;
  std::size_t bytes = 0;
};
Kept kept[LentRecord::kLentRecords];

void* TakeRegion(std::size_t bytes) {
  for (Kept& k : kept) {
    if (k.region != nullptr && k.bytes == bytes) {
      void* region = k.region;
      k.region = nullptr;
      return region;
    }
  }
  return pages::Reserve(bytes);
}

// The region closed already when `closed`.
void GiveRegion(void* region, std::size_t bytes, bool closed) {
  if (!closed) pages::Close(region, bytes);
  for (Kept& k : kept) {
    if (k.region == nullptr) {
      k = {region, bytes};
      return;
    }
  }
  pages::Release(region, bytes);
}

Place* PlaceOf(const void* data) {
  for (Place& place : places) {
    if (place.start.load() == reinterpret_cast<std::uintptr_t>(data)) return &place;
  }
  return nullptr;
}

void Append(char* text, std::size_t size, const char* more) {
  std::size_t used = std::strlen(text);
  if (used < size) std::snprintf(text + used, size - used, "%s", more);
}

bool NameFault(std::uintptr_t address, bool write, std::uintptr_t instruction, char* text,
               std::size_t size) {
  for (const Place& place : places) {
    std::uintptr_t start = place.start.load();
    if (start == 0 || address < start || address >= place.regionEnd) continue;
    const char* access = write ? "a write" : "a read";
    auto state = static_cast<State>(place.state.load());
    std::string entry;
    if (address < place.end && place.entries != nullptr) entry = place.entries(address - start);
    if (address >= place.end) {
      unsigned long by = static_cast<unsigned long>(address - place.end + 1);
      std::snprintf(text, size, "past the end by %lu byte%s: %s past %s (%lu bytes)", by,
                    by == 1 ? "" : "s", access, place.what,
                    static_cast<unsigned long>(place.end - start));
    } else if (!entry.empty()) {
      std::snprintf(text, size, "%s to %s of %s, %s", access, entry.c_str(), place.what,
                    place.rule);
    } else {
      std::snprintf(text, size, "%s %s %s (its byte %lu), %s", access, write ? "to" : "of",
                    place.what, static_cast<unsigned long>(address - start),
                    state == State::kReadOnly ? "which is read-only to the plug-in" : place.rule);
    }
    char where[96];
    pages::DescribeAddress(reinterpret_cast<const void*>(instruction), where, sizeof where);
    Append(text, size, "; instruction ");
    Append(text, size, where);
    return true;
  }
  return false;
}

}  // namespace

LentRecord::LentRecord(std::size_t bytes, std::size_t alignment, const char* what, const char* rule,
                       EntryNamer entries)
    : bytes_(bytes) {
  std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
  std::size_t data = pages::Round(rounded == 0 ? 1 : rounded);
  regionBytes_ = data + pages::Size();
  region_ = TakeRegion(regionBytes_);
  if (region_ == nullptr) throw std::bad_alloc();
  data_ = static_cast<char*>(region_) + data - rounded;
  crash::AddFaultNamer(&NameFault);
  for (Place& place : places) {
    std::uintptr_t free = 0;
    if (!place.start.compare_exchange_strong(free, reinterpret_cast<std::uintptr_t>(data_)))
      continue;
    place.end = reinterpret_cast<std::uintptr_t>(data_) + bytes;
    place.regionEnd = reinterpret_cast<std::uintptr_t>(region_) + regionBytes_;
    place.what = what;
    place.rule = rule;
    place.entries = entries;
    place.state.store(int(State::kClosed));
    return;
  }
  // More records at once than places: lent all the same, named as a crash.
}

LentRecord::~LentRecord() {
  if (Place* place = PlaceOf(data_)) place->start.store(0);
  GiveRegion(region_, regionBytes_, state_ == int(State::kClosed));
}

void LentRecord::Open() {
  pages::Open(region_, regionBytes_ - pages::Size());
  // Committed pages keep their protection on Windows: read-only ones made
  // writable.
  if (state_ == int(State::kReadOnly))
    pages::ReadOnly(region_, regionBytes_ - pages::Size(), false);
  SetState(int(State::kOpen));
}

void LentRecord::ReadOnly() {
  pages::ReadOnly(region_, regionBytes_ - pages::Size(), true);
  SetState(int(State::kReadOnly));
}

void LentRecord::Close() {
  pages::Close(region_, regionBytes_ - pages::Size());
  SetState(int(State::kClosed));
}

void LentRecord::SetState(int state) {
  state_ = state;
  if (Place* place = PlaceOf(data_)) place->state.store(state);
}

}  // namespace standin
