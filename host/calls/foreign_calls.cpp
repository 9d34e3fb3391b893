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

#if defined(_WIN32)
std::uintptr_t CurrentThread() { return std::uintptr_t(GetCurrentThreadId()); }

// 0 until a host sets it; no thread has the id 0.
std::atomic<std::uintptr_t> hostThread{0};
#else
// Each SetHostThread on a thread that was not the host's counts one turn on;
// the host's thread is the one whose turn is the count, read without a call
// (the host is an executable: its threads' own words are at a known place).
// 0 until a host sets it.
std::atomic<std::uint32_t> hostTurn{0};
__attribute__((tls_model("initial-exec"))) thread_local std::uint32_t turn = 0;
#endif
// Per slot, whether it was called on another thread since the last Take;
// `any` is set after the slot's flag, and cleared before the flags are read.
std::atomic<bool> noted[vantorel::kHostSlotCount];
std::atomic<bool> any{false};

static_assert(std::atomic<bool>::is_always_lock_free &&
              std::atomic<std::uintptr_t>::is_always_lock_free &&
              std::atomic<std::uint32_t>::is_always_lock_free);

}  // namespace

#if defined(_WIN32)
void SetHostThread() { hostThread.store(CurrentThread(), std::memory_order_relaxed); }

bool OnHostThread() {
  std::uintptr_t host = hostThread.load(std::memory_order_relaxed);
  return host == CurrentThread() || host == 0;
}
#else
void SetHostThread() {
  std::uint32_t now = hostTurn.load(std::memory_order_relaxed);
  if (now != 0 && turn == now) return;
  turn = hostTurn.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool OnHostThread() {
  std::uint32_t now = hostTurn.load(std::memory_order_relaxed);
  return now == turn || now == 0;
}
#endif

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
