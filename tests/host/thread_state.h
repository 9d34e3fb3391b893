// The calling thread's state that a host keeps across a call into the
// plug-in, read directly, for tests that the stand-in host puts it back.
#pragma once

#include <cstdint>
#include <ostream>

namespace standin::testing {

struct ThreadState {
  std::uint16_t x87Control = 0;
  std::uint16_t x87Tag = 0;  // 0xFFFF: the x87 register stack is empty
  std::uint32_t mxcsr = 0;   // less its exception flags, which any arithmetic raises
  bool directionFlag = false;
  friend bool operator==(const ThreadState&, const ThreadState&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const ThreadState& s) {
  return os << std::hex << "x87 control 0x" << s.x87Control << ", x87 tags 0x" << s.x87Tag
            << ", MXCSR 0x" << s.mxcsr << std::dec << ", direction flag "
            << (s.directionFlag ? "set" : "clear");
}

inline ThreadState CurrentThreadState() {
  std::uint32_t environment[7];  // FNSTENV's; it masks every x87 exception, FLDCW unmasks them
  std::uint32_t flags = 0;
  ThreadState state;
  asm volatile("fnstenv %0\n\tfldcw %0" : "=m"(environment));
  asm volatile("stmxcsr %0" : "=m"(state.mxcsr));
  asm volatile("pushfl\n\tpopl %0" : "=r"(flags));
  state.x87Control = std::uint16_t(environment[0]);
  state.x87Tag = std::uint16_t(environment[2]);
  state.mxcsr &= ~0x3Fu;
  state.directionFlag = (flags & (1u << 10)) != 0;
  return state;
}

}  // namespace standin::testing
