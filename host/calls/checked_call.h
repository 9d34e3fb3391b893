// A call into the plug-in through the host's own small assembly thunk, which
// notes the machine state that a host relies on across a call, just before
// the call and just after it, and then puts the host's state back so that
// the host runs on whatever the callee left:
//
//   - EBX, ESI, EDI and EBP, which the callee must preserve;
//   - ESP, which must come back unchanged: the host calls cdecl and pops the
//     arguments itself, so a callee that pops them (stdcall) moves it;
//   - the direction flag, which must be clear on return;
//   - the x87 unit's control word (rounding, precision, exception masks) and
//     its register stack, which must be empty on return;
//   - MXCSR (flush-to-zero, denormals-are-zero, rounding, exception masks).
//
// The thunk calls a cdecl function with up to kMaxCallWords 32-bit argument
// words and hands back EAX: every export and callback of the boundary
// (abi/records.h) takes only 32-bit words and answers nothing, an int
// or a pointer in EAX; none answers a float in ST0.
//
//   CallRecord record;
//   std::int32_t result = CheckedCall(record, callbacks.handleKeyEvent, first, second);
//   for (const StateChange& change : StateChanges(record, "HandleKeyEvent", 2)) ...
//
// Threading: any thread, at any depth. The thunk keeps what it needs on its
// own stack and in the caller's record, so a call made while another is in
// progress (a host slot that calls the plug-in again) has a record of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "abi/records.h"

// A function written in assembly alone, with no prologue of the compiler's:
// clang's function sanitizer would otherwise put one there, which loads EBX
// before the first instruction of the function's own.
#if defined(__clang__)
#define VANTOREL_NAKED __attribute__((naked, no_sanitize("function")))
#else
#define VANTOREL_NAKED __attribute__((naked))
#endif

namespace standin {

// The machine state at one side of a call, as the thunk notes it.
struct MachineState {
  std::uint32_t ebx;
  std::uint32_t esi;
  std::uint32_t edi;
  std::uint32_t ebp;
  std::uint32_t esp;     // at the call instruction (at the first argument word), and on return
  std::uint32_t eflags;  // only the direction flag is judged
  std::uint32_t mxcsr;
  // The x87 unit's control, status and tag words, each in the low half of a
  // word (the high half 0), laid out as FNSTENV stores them in 32-bit
  // protected mode. FNSTENV
  // takes as long as the rest of the thunk together, so the thunk stores the
  // tags only when ST0 is in use (FXAM) or the stack's top moved, and else
  // every register's tag as empty (0xFFFF); the last instruction's and
  // operand's addresses then stay as they were.
  std::uint32_t x87Control;
  std::uint32_t x87Status;
  std::uint32_t x87Tag;
  std::uint32_t x87Pointers[4];

  // Values on the x87 register stack: registers whose tag is not "empty".
  int X87Values() const;
};

// One call's record: the state the callee was called with, and the state it
// returned with.
struct CallRecord {
  MachineState before;
  MachineState after;
};

// The most argument words a call takes (HandleUiEvent takes 5).
inline constexpr std::size_t kMaxCallWords = 8;

// The thunk (host/calls/checked_call_thunk.cpp): calls `function` cdecl with the
// `count` words, fills `record` and answers EAX. REQUIRES: count <= kMaxCallWords.
extern "C" std::uint32_t VANTOREL_CDECL vantorel_checked_call(const void* function,
                                                              const std::uint32_t* words,
                                                              std::uint32_t count,
                                                              CallRecord* record);

namespace checked_call_detail {
template <typename T>
constexpr bool kIsWord = sizeof(T) == 4 &&
                         (std::is_integral_v<T> || std::is_enum_v<T> || std::is_pointer_v<T>);

template <typename T>
std::uint32_t Word(T value) {
  static_assert(kIsWord<T>, "the thunk passes 32-bit words: integers, tags and pointers");
  if constexpr (std::is_pointer_v<T>) {
    return std::uint32_t(reinterpret_cast<std::uintptr_t>(value));
  } else {
    return static_cast<std::uint32_t>(value);
  }
}
}  // namespace checked_call_detail

// Calls `function` with `args` through the thunk, noting the state in `record`.
template <typename Result, typename... Params>
Result CheckedCall(CallRecord& record, Result(VANTOREL_CDECL* function)(Params...),
                   std::type_identity_t<Params>... args) {
  static_assert(sizeof...(Params) <= kMaxCallWords);
  if constexpr (!std::is_void_v<Result>) {
    static_assert(checked_call_detail::kIsWord<Result>,
                  "the thunk hands back EAX alone: a result in ST0 or in EDX:EAX would be lost");
  }
  const std::uint32_t words[sizeof...(Params) + 1] = {checked_call_detail::Word<Params>(args)...,
                                                      0};
  std::uint32_t eax = vantorel_checked_call(reinterpret_cast<const void*>(function), words,
                                            std::uint32_t(sizeof...(Params)), &record);
  if constexpr (std::is_pointer_v<Result>) {
    return reinterpret_cast<Result>(std::uintptr_t(eax));
  } else if constexpr (!std::is_void_v<Result>) {
    return static_cast<Result>(eax);
  }
}

// The kinds of state a call can leave changed; each is reported on its own.
enum class StateKind {
  kEbx,
  kEsi,
  kEdi,
  kEbp,
  kEsp,
  kDirectionFlag,
  kX87Control,
  kX87Stack,
  kMxcsr
};
inline constexpr int kStateKinds = 9;

struct StateChange {
  StateKind kind;
  std::string what;  // "HandleTimeSlice left the direction flag set; ..."
};

// What the call recorded left changed, one change per kind, each naming the
// callee (`entry`) and its values before and after. `words` is how many
// argument words the callee takes, to tell a callee that popped its own
// arguments. The x87 and MXCSR exception flags, which any computation sets,
// are not judged. Empty, without allocating, when nothing changed.
std::vector<StateChange> StateChanges(const CallRecord& record, const char* entry,
                                      std::size_t words);

}  // namespace standin
