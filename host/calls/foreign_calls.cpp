#include "host/internal/foreign_calls.h"

#include <atomic>
#include <cstdint>

#include "abi/records.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace standin::foreign_calls {

namespace {

std::uintptr_t CurrentThread() {
#if defined(_WIN32)
  return std::uintptr_t(GetCurrentThreadId());
#else
  return std::uintptr_t(pthread_self());
#endif
}

// 0 until a host sets it; no thread has the id 0.
std::atomic<std::uintptr_t> hostThread{0};
// Per slot, whether it was called on another thread since the last Take;
// `any` is set after the slot's flag, and cleared before the flags are read.
std::atomic<bool> noted[vantorel::kHostSlotCount];
std::atomic<bool> any{false};

static_assert(std::atomic<bool>::is_always_lock_free &&
              std::atomic<std::uintptr_t>::is_always_lock_free);

}  // namespace

void SetHostThread() { hostThread.store(CurrentThread(), std::memory_order_relaxed); }

bool OnHostThread() {
  std::uintptr_t host = hostThread.load(std::memory_order_relaxed);
  return host == CurrentThread() || host == 0;
}

void Note(int slot) {
  if (slot < 0 || std::size_t(slot) >= vantorel::kHostSlotCount) return;
  noted[slot].store(true);
  any.store(true);
}

std::vector<int> Take() {
  std::vector<int> slots;
  if (!any.load(std::memory_order_relaxed) || !any.exchange(false)) return slots;
  for (std::size_t slot = 0; slot < vantorel::kHostSlotCount; ++slot) {
    if (noted[slot].exchange(false)) slots.push_back(int(slot));
  }
  return slots;
}

}  // namespace standin::foreign_calls
