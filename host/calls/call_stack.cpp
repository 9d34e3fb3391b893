#include "host/calls/call_stack.h"

#include <algorithm>
#include <cstdint>

#include <emmintrin.h>

#include "host/calls/checked_call.h"  // VANTOREL_NAKED

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define VANTOREL_STACK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTOREL_STACK_SANITIZED 1
#endif
#endif

namespace standin::call_stack {

namespace {

constexpr std::uint32_t kPattern = 0xC5AC5AC5u;
constexpr std::size_t kPage = 4096;

#if defined(VANTOREL_STACK_SANITIZED)
constexpr bool kSwitch = false;
#else
constexpr bool kSwitch = true;
#endif

struct Stack {
  std::uint32_t* low = nullptr;  // the lowest word a call may use
  std::uint32_t* top = nullptr;  // calls use the words below it
  bool inside = false;
  bool left = false;  // the last call left by an exception: refill it all
  int unswitched = 0;
#if defined(_WIN32)
  void* hostFiber = nullptr;
  void* fiber = nullptr;
  void (*function)(void*) = nullptr;
  void* context = nullptr;
  bool converted = false;  // the thread was made a fiber for it
  ~Stack() {
    if (fiber != nullptr) DeleteFiber(fiber);
    if (converted) ConvertFiberToThread();
  }
#else
  void* mapping = nullptr;
  std::size_t mappingSize = 0;
  ~Stack() {
    if (mapping != nullptr) munmap(mapping, mappingSize);
  }
#endif
};

#if defined(_WIN32)
thread_local Stack stack;
#else
// The host is an executable: its own threads' block, found without a call.
__attribute__((tls_model("initial-exec"))) thread_local Stack stack;
#endif

// The stack is scanned and filled 16 bytes at a time: a call's measure
// costs some 1,300 instructions, where a word at a time cost six times that.
// Every range given is 16-byte aligned (pages, and the top). SSE2 is there
// on every processor the host runs on; the build's baseline does not assume
// it, so these functions ask for it.
#if defined(__GNUC__) || defined(__clang__)
#define VANTOREL_SSE2 __attribute__((target("sse2")))
#else
#define VANTOREL_SSE2
#endif

// 128 bytes a turn: one store per 16 bytes, and one count and test a turn.
VANTOREL_SSE2 void Fill(std::uint32_t* from, std::uint32_t* to) {
  const __m128i pattern = _mm_set1_epi32(static_cast<int>(kPattern));
  auto* at = reinterpret_cast<__m128i*>(from);
  auto* end = reinterpret_cast<__m128i*>(to);
  for (; end - at >= 8; at += 8) {
    _mm_store_si128(at, pattern);
    _mm_store_si128(at + 1, pattern);
    _mm_store_si128(at + 2, pattern);
    _mm_store_si128(at + 3, pattern);
    _mm_store_si128(at + 4, pattern);
    _mm_store_si128(at + 5, pattern);
    _mm_store_si128(at + 6, pattern);
    _mm_store_si128(at + 7, pattern);
  }
  for (; at < end; ++at) _mm_store_si128(at, pattern);
}

// The first word in [from, to) that does not hold the pattern; `to` when
// all do. 1 KiB at a time: their OR and their AND both equal the pattern
// only when every word does. Each vector is read once, into one OR and one
// AND in a chain (the empty asm keeps the compiler from regrouping them into
// a tree that reads each vector twice): two instructions per 16 bytes, and
// one test per KiB, written out whole so that no count or branch is taken
// within it.
VANTOREL_SSE2 inline void Take(__m128i& any, __m128i& all, const __m128i* at) {
  any = _mm_or_si128(any, _mm_load_si128(at));
  all = _mm_and_si128(all, _mm_load_si128(at));
  asm("" : "+x"(any), "+x"(all));
}
VANTOREL_SSE2 inline void Take8(__m128i& any, __m128i& all, const __m128i* at) {
  Take(any, all, at);
  Take(any, all, at + 1);
  Take(any, all, at + 2);
  Take(any, all, at + 3);
  Take(any, all, at + 4);
  Take(any, all, at + 5);
  Take(any, all, at + 6);
  Take(any, all, at + 7);
}
VANTOREL_SSE2 inline bool Same(__m128i any, __m128i all, __m128i pattern) {
  __m128i same = _mm_and_si128(_mm_cmpeq_epi32(any, pattern), _mm_cmpeq_epi32(all, pattern));
  return _mm_movemask_epi8(same) == 0xFFFF;
}
VANTOREL_SSE2 inline bool Clean128(const __m128i* at, __m128i pattern) {
  __m128i any = pattern;
  __m128i all = pattern;
  Take8(any, all, at);
  return Same(any, all, pattern);
}
// A KiB in one piece of assembly: given the 64 reads above in a row, the
// compiler takes minutes over them.
#define VT_TAKE(offset) "por " offset "(%2), %0\n\tpand " offset "(%2), %1\n\t"
#define VT_TAKE4(offset) \
  VT_TAKE(offset "+0") VT_TAKE(offset "+16") VT_TAKE(offset "+32") VT_TAKE(offset "+48")
#define VT_TAKE16(offset) \
  VT_TAKE4(offset "+0") VT_TAKE4(offset "+64") VT_TAKE4(offset "+128") VT_TAKE4(offset "+192")
VANTOREL_SSE2 inline bool Clean1024(const __m128i* at, __m128i pattern) {
  __m128i any = pattern;
  __m128i all = pattern;
  asm(VT_TAKE16("0") VT_TAKE16("256") VT_TAKE16("512") VT_TAKE16("768")
      : "+x"(any), "+x"(all)
      : "r"(at), "m"(*reinterpret_cast<const char(*)[1024]>(at)));
  return Same(any, all, pattern);
}
#undef VT_TAKE16
#undef VT_TAKE4
#undef VT_TAKE
VANTOREL_SSE2 std::uint32_t* FirstWritten(std::uint32_t* from, std::uint32_t* to) {
  const __m128i pattern = _mm_set1_epi32(static_cast<int>(kPattern));
  const auto* at = reinterpret_cast<const __m128i*>(from);
  const auto* end = reinterpret_cast<const __m128i*>(to);
  while (end - at >= 64 && Clean1024(at, pattern)) at += 64;
  // In the block that holds it, 128 bytes at a time, then 16.
  while (end - at >= 8 && Clean128(at, pattern)) at += 8;
  for (; at < end; ++at) {
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_load_si128(at), pattern)) != 0xFFFF) break;
  }
  auto* word = reinterpret_cast<std::uint32_t*>(const_cast<__m128i*>(at));
  while (word < to && *word == kPattern) ++word;
  return word;
}

// The lowest word below the top that no longer holds the pattern: pages
// compared downward until kCleanPagesToStop clean ones in a row.
std::uint32_t* LowestWritten(const Stack& s) {
  std::uint32_t* lowest = s.top;
  std::uint32_t* end = s.top;
  int clean = 0;
  while (end > s.low && clean < kCleanPagesToStop) {
    auto address = reinterpret_cast<std::uintptr_t>(end - 1) & ~std::uintptr_t(kPage - 1);
    std::uint32_t* start = std::max(reinterpret_cast<std::uint32_t*>(address), s.low);
    std::uint32_t* written = FirstWritten(start, end);
    if (written == end) {
      ++clean;
    } else {
      clean = 0;
      lowest = written;
    }
    end = start;
  }
  return lowest;
}

std::size_t Measure(Stack& s) {
  std::uint32_t* lowest = LowestWritten(s);
  // From the 16 bytes that hold it: the words below it there hold the
  // pattern already.
  Fill(reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uintptr_t>(lowest) &
                                        ~std::uintptr_t(15)),
       s.top);
  return std::size_t(s.top - lowest) * 4;
}

// Calls function(context) with ESP at `top` (16-byte aligned), and comes
// back to the caller's stack. The frame pointer is the way back: the callee
// keeps EBP, as every function must.
extern "C" VANTOREL_NAKED void VANTOREL_CDECL vantorel_call_on_stack(void (*)(void*), void*,
                                                                     void*) {
  asm("pushl %ebp\n\t"
      ".cfi_def_cfa_offset 8\n\t"
      ".cfi_offset %ebp, -8\n\t"
      "movl %esp, %ebp\n\t"
      ".cfi_def_cfa_register %ebp\n\t"
      "movl 8(%ebp), %eax\n\t"
      "movl 12(%ebp), %ecx\n\t"
      "movl 16(%ebp), %esp\n\t"
      "subl $12, %esp\n\t"
      "pushl %ecx\n\t"
      "call *%eax\n\t"
      "movl %ebp, %esp\n\t"
      "popl %ebp\n\t"
      ".cfi_def_cfa %esp, 4\n\t"
      "ret");
}

#if defined(_WIN32)

// A word of the thread's information block, at `offset` from FS: 0x08 the
// lowest committed address of the current stack, 0x10 the current fiber.
// (winnt.h's own readers warn under g++ 12.)
void* ThreadWord(unsigned offset) {
  void* word;
  asm volatile("movl %%fs:(%1), %0" : "=r"(word) : "r"(offset));
  return word;
}
constexpr unsigned kStackLimit = 0x08;
constexpr unsigned kFiber = 0x10;

void WINAPI FiberMain(void*) {
  // The fiber's stack is committed whole; the words below this frame are
  // the calls'.
  volatile char here = 0;
  auto top = (reinterpret_cast<std::uintptr_t>(&here) - 256) & ~std::uintptr_t(15);
  stack.top = reinterpret_cast<std::uint32_t*>(top);
  stack.low = static_cast<std::uint32_t*>(ThreadWord(kStackLimit));
  Fill(stack.low, stack.top);
  for (;;) {
    vantorel_call_on_stack(stack.function, stack.context, stack.top);
    // A call that went past what was committed made the stack grow: the
    // pages it took hold no pattern, and count as used.
    stack.low = std::min(stack.low, static_cast<std::uint32_t*>(ThreadWord(kStackLimit)));
    SwitchToFiber(stack.hostFiber);
  }
}

bool Make(Stack& s) {
  s.hostFiber = ConvertThreadToFiber(nullptr);
  s.converted = s.hostFiber != nullptr;
  if (s.hostFiber == nullptr) s.hostFiber = ThreadWord(kFiber);  // a fiber already
  s.fiber = CreateFiberEx(kReserve, kReserve, 0, &FiberMain, nullptr);
  return s.fiber != nullptr && s.hostFiber != nullptr;
}

#else

bool Make(Stack& s) {
  std::size_t size = kReserve + kPage;
  void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return false;
  // An overflow meets an inaccessible page, not the memory below.
  mprotect(mapping, kPage, PROT_NONE);
  s.mapping = mapping;
  s.mappingSize = size;
  s.low = reinterpret_cast<std::uint32_t*>(static_cast<char*>(mapping) + kPage);
  s.top = s.low + kReserve / 4;
  Fill(s.low, s.top);
  return true;
}

#endif

}  // namespace

bool Switched() { return kSwitch; }

Unswitched::Unswitched() { ++stack.unswitched; }
Unswitched::~Unswitched() { --stack.unswitched; }

bool Run(void (*function)(void*), void* context) {
  Stack& s = stack;
  if (!kSwitch || s.inside || s.unswitched > 0) {
    function(context);
    return false;
  }
  if (s.left) {
    s.left = false;
    Fill(s.low, s.top);
  }
  // Inside until the call returns, or an exception leaves it.
  struct Inside {
    Stack& s;
    explicit Inside(Stack& of) : s(of) {
      s.inside = true;
      s.left = true;
    }
    ~Inside() { s.inside = false; }
  };
#if defined(_WIN32)
  if (s.fiber == nullptr && !Make(s)) {
    function(context);
    return false;
  }
  s.function = function;
  s.context = context;
  {
    Inside inside(s);
    SwitchToFiber(s.fiber);
  }
#else
  if (s.mapping == nullptr && !Make(s)) {
    function(context);
    return false;
  }
  {
    Inside inside(s);
    vantorel_call_on_stack(function, context, s.top);
  }
#endif
  s.left = false;
  return true;
}

std::size_t Used() { return Measure(stack); }

void Prepare() {
  if (!kSwitch) return;
#if defined(_WIN32)
  // A fiber's stack is filled on its first switch: one empty call does it.
  if (stack.fiber == nullptr) Run([](void*) {}, nullptr);
#else
  if (stack.mapping == nullptr) Make(stack);
#endif
}

}  // namespace standin::call_stack
