// The host's call thunk (host/calls/checked_call.h): 32-bit x86 assembly in AT&T
// syntax, for ELF and PE alike (a PE symbol's leading underscore comes from
// __USER_LABEL_PREFIX__). A naked function, so that the compiler gives it
// its name, section and call-frame notes, and adds nothing to its code.
//
// The thunk's frame, below the host's EBP, EBX, ESI and EDI that it saves on
// entry, 16-byte aligned at the call as the i386 ABI asks:
//
//   S +  0 .. 31   the argument words, the first at S (kMaxCallWords of them)
//   S + 32         S itself          \ how the thunk finds its frame again
//   S + 36         S ^ kFrameMark    / when the callee moved ESP
//   S + 40         the record
//   S + 44         the stack pointer below the saved registers, to return by
//
// After the call nothing but EAX (the result) and EIP can be trusted. The
// frame is at ESP when the callee left ESP as it should; otherwise the thunk
// looks for its two marks within 256 bytes either side of ESP (a stdcall
// callee leaves ESP 4 bytes higher for each argument word). It notes the
// state the callee left, then puts the host's back: ESP from the frame, EBX,
// ESI, EDI and EBP from its saved copies, the direction flag cleared, the x87
// stack emptied (FNINIT) if the callee left values on it, the x87 control
// word and MXCSR as they were (loaded only where they changed: FLDCW and
// LDMXCSR are slow).
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "host/calls/checked_call.h"

#define VT_TEXT(x) VT_TEXT_(x)
#define VT_TEXT_(x) #x
#define VT_SYMBOL(name) VT_TEXT(__USER_LABEL_PREFIX__) #name

// MachineState, CallRecord and the frame, as the assembly reads and writes them.
#define VT_EBX 0
#define VT_ESI 4
#define VT_EDI 8
#define VT_EBP 12
#define VT_ESP 16
#define VT_EFLAGS 20
#define VT_MXCSR 24
#define VT_X87 28
#define VT_X87_STATUS 32
#define VT_X87_TAG 36
#define VT_AFTER 56
#define VT_FRAME_SELF 32
#define VT_FRAME_MARK 36
#define VT_FRAME_RECORD 40
#define VT_FRAME_RETURN 44
#define VT_FRAME_SIZE 48
#define VT_FRAME_MARK_VALUE 0x7E57CA11
#define VT_SEARCH_BYTES 256

namespace standin {

static_assert(offsetof(MachineState, ebx) == VT_EBX);
static_assert(offsetof(MachineState, esi) == VT_ESI);
static_assert(offsetof(MachineState, edi) == VT_EDI);
static_assert(offsetof(MachineState, ebp) == VT_EBP);
static_assert(offsetof(MachineState, esp) == VT_ESP);
static_assert(offsetof(MachineState, eflags) == VT_EFLAGS);
static_assert(offsetof(MachineState, mxcsr) == VT_MXCSR);
static_assert(offsetof(MachineState, x87Control) == VT_X87);
static_assert(offsetof(MachineState, x87Status) == VT_X87_STATUS);
static_assert(offsetof(MachineState, x87Tag) == VT_X87_TAG);
// FNSTENV's 28 bytes: control, status and tag words, then four pointer words.
static_assert(sizeof(MachineState) - offsetof(MachineState, x87Control) == 28);
static_assert(offsetof(CallRecord, before) == 0);
static_assert(offsetof(CallRecord, after) == VT_AFTER);
static_assert(sizeof(MachineState) == VT_AFTER);
static_assert(kMaxCallWords * 4 == VT_FRAME_SELF,
              "the argument words fill the frame's first bytes");
static_assert(VT_FRAME_SIZE % 16 == 0 && VT_FRAME_RETURN + 4 == VT_FRAME_SIZE);

// Called by the thunk when the callee left ESP out of its reach. The host
// cannot go on: its own frame is lost. Hidden on Linux, so that the thunk's
// direct call of it needs no PLT.
#if defined(_WIN32)
#define VT_HIDDEN
#else
#define VT_HIDDEN __attribute__((visibility("hidden")))
#endif
extern "C" [[noreturn]] VT_HIDDEN void VANTOREL_CDECL
vantorel_checked_call_lost(std::uint32_t esp) {
  std::fprintf(stderr,
               "stand-in host: a call into the plug-in returned with ESP at 0x%08x, more than %d "
               "bytes from where the host left it; the host's frame is lost\n",
               unsigned(esp), VT_SEARCH_BYTES);
  std::abort();
}

#define VT_BEFORE(field) VT_TEXT(field)
#define VT_AFTER_(field) VT_TEXT(VT_AFTER) "+" VT_TEXT(field)
// Clears the high half of the record's word at `offset` from `base`, which
// FNSTCW and FNSTSW leave as they were and FNSTENV fills with reserved bits.
// The word is left in `scratch`.
#define VT_LOW_HALF(offset, base, scratch)  \
  "movzwl " offset "(%" base "), %" scratch \
  "\n\t"                                    \
  "movl %" scratch ", " offset "(%" base ")\n\t"

extern "C" VANTOREL_NAKED std::uint32_t VANTOREL_CDECL vantorel_checked_call(const void*,
                                                                             const std::uint32_t*,
                                                                             std::uint32_t,
                                                                             CallRecord*) {
  asm(
      // The host's EBP as a frame pointer, then EBX, ESI and EDI.
      "pushl %ebp\n\t"
      ".cfi_def_cfa_offset 8\n\t"
      ".cfi_offset %ebp, -8\n\t"
      "movl %esp, %ebp\n\t"
      ".cfi_def_cfa_register %ebp\n\t"
      "pushl %ebx\n\t"
      ".cfi_offset %ebx, -12\n\t"
      "pushl %esi\n\t"
      ".cfi_offset %esi, -16\n\t"
      "pushl %edi\n\t"
      ".cfi_offset %edi, -20\n\t"
      // The frame, its marks, the record and the way back.
      "movl %esp, %eax\n\t"
      "subl $" VT_TEXT(VT_FRAME_SIZE) ", %esp\n\t"
      "andl $-16, %esp\n\t"
      "movl %eax, " VT_TEXT(VT_FRAME_RETURN) "(%esp)\n\t"
      "movl %esp, " VT_TEXT(VT_FRAME_SELF) "(%esp)\n\t"
      "movl %esp, %eax\n\t"
      "xorl $" VT_TEXT(VT_FRAME_MARK_VALUE) ", %eax\n\t"
      "movl %eax, " VT_TEXT(VT_FRAME_MARK) "(%esp)\n\t"
      "movl 20(%ebp), %ecx\n\t"
      "movl %ecx, " VT_TEXT(VT_FRAME_RECORD) "(%esp)\n\t"
      // The argument words, last to first.
      "movl 16(%ebp), %edx\n\t"
      "movl 12(%ebp), %eax\n\t"
      "testl %edx, %edx\n\t"
      "jz 2f\n"
      "1:\n\t"
      "movl -4(%eax,%edx,4), %ecx\n\t"
      "movl %ecx, -4(%esp,%edx,4)\n\t"
      "decl %edx\n\t"
      "jnz 1b\n"
      "2:\n\t"
      // The state the callee is called with. The x87 tags only when ST0 is
      // in use (FXAM's C3, C2, C0 not 1, 0, 1); FNSTENV masks every x87
      // exception, so the control word is loaded again after it.
      "movl " VT_TEXT(VT_FRAME_RECORD) "(%esp), %ecx\n\t"
      "movl %ebx, " VT_BEFORE(VT_EBX) "(%ecx)\n\t"
      "movl %esi, " VT_BEFORE(VT_ESI) "(%ecx)\n\t"
      "movl %edi, " VT_BEFORE(VT_EDI) "(%ecx)\n\t"
      "movl %ebp, " VT_BEFORE(VT_EBP) "(%ecx)\n\t"
      "movl %esp, " VT_BEFORE(VT_ESP) "(%ecx)\n\t"
      "pushfl\n\t"
      "popl " VT_BEFORE(VT_EFLAGS) "(%ecx)\n\t"
      "stmxcsr " VT_BEFORE(VT_MXCSR) "(%ecx)\n\t"
      "fnstcw " VT_BEFORE(VT_X87) "(%ecx)\n\t"
      VT_LOW_HALF(VT_BEFORE(VT_X87), "ecx", "edx")
      "fxam\n\t"
      "fnstsw %ax\n\t"
      "movzwl %ax, %eax\n\t"
      "movl %eax, " VT_BEFORE(VT_X87_STATUS) "(%ecx)\n\t"
      "movl $0xFFFF, " VT_BEFORE(VT_X87_TAG) "(%ecx)\n\t"
      "andl $0x4500, %eax\n\t"
      "cmpl $0x4100, %eax\n\t"
      "je 8f\n\t"
      "fnstenv " VT_BEFORE(VT_X87) "(%ecx)\n\t"
      "fldcw " VT_BEFORE(VT_X87) "(%ecx)\n\t"
      VT_LOW_HALF(VT_BEFORE(VT_X87), "ecx", "edx")
      VT_LOW_HALF(VT_BEFORE(VT_X87_STATUS), "ecx", "edx")
      VT_LOW_HALF(VT_BEFORE(VT_X87_TAG), "ecx", "edx")
      "8:\n\t"
      "movl 8(%ebp), %eax\n\t"
      "call *%eax\n\t"
      ".cfi_remember_state\n\t"
      // Where the frame is: at ESP, or near it.
      "movl %esp, %ecx\n\t"
      "cmpl %ecx, " VT_TEXT(VT_FRAME_SELF) "(%ecx)\n\t"
      "jne 5f\n\t"
      "movl %ecx, %edx\n\t"
      "xorl $" VT_TEXT(VT_FRAME_MARK_VALUE) ", %edx\n\t"
      "cmpl %edx, " VT_TEXT(VT_FRAME_MARK) "(%ecx)\n\t"
      "jne 5f\n"
      "3:\n\t"
      // The state the callee returned with (ECX: the frame; EAX: the result).
      "movl " VT_TEXT(VT_FRAME_RECORD) "(%ecx), %edx\n\t"
      "movl %ebx, " VT_AFTER_(VT_EBX) "(%edx)\n\t"
      "movl %esi, " VT_AFTER_(VT_ESI) "(%edx)\n\t"
      "movl %edi, " VT_AFTER_(VT_EDI) "(%edx)\n\t"
      "movl %ebp, " VT_AFTER_(VT_EBP) "(%edx)\n\t"
      "movl %esp, " VT_AFTER_(VT_ESP) "(%edx)\n\t"
      "movl %ecx, %esp\n\t"
      // CFA = [ESP + VT_FRAME_RETURN] + 20: DW_CFA_def_cfa_expression
      // (DW_OP_breg4 44, DW_OP_deref, DW_OP_plus_uconst 20).
      ".cfi_escape 0x0f, 5, 0x74, " VT_TEXT(VT_FRAME_RETURN) ", 0x06, 0x23, 20\n\t"
      "pushfl\n\t"
      "popl " VT_AFTER_(VT_EFLAGS) "(%edx)\n\t"
      "cld\n\t"
      "stmxcsr " VT_AFTER_(VT_MXCSR) "(%edx)\n\t"
      "fnstcw " VT_AFTER_(VT_X87) "(%edx)\n\t"
      VT_LOW_HALF(VT_AFTER_(VT_X87), "edx", "ecx")
      "fxam\n\t"
      "fnstsw " VT_AFTER_(VT_X87_STATUS) "(%edx)\n\t"
      VT_LOW_HALF(VT_AFTER_(VT_X87_STATUS), "edx", "ecx")
      "movl $0xFFFF, " VT_AFTER_(VT_X87_TAG) "(%edx)\n\t"
      // The tags, and an empty stack again, when ST0 is in use or the top
      // of the stack (status bits 11 to 13) moved.
      "andl $0x4500, %ecx\n\t"
      "cmpl $0x4100, %ecx\n\t"
      "jne 9f\n\t"
      "movl " VT_AFTER_(VT_X87_STATUS) "(%edx), %ecx\n\t"
      "xorl " VT_BEFORE(VT_X87_STATUS) "(%edx), %ecx\n\t"
      "testl $0x3800, %ecx\n\t"
      "jz 4f\n"
      "9:\n\t"
      "fnstenv " VT_AFTER_(VT_X87) "(%edx)\n\t"
      VT_LOW_HALF(VT_AFTER_(VT_X87), "edx", "ecx")
      VT_LOW_HALF(VT_AFTER_(VT_X87_STATUS), "edx", "ecx")
      VT_LOW_HALF(VT_AFTER_(VT_X87_TAG), "edx", "ecx")
      "fninit\n\t"
      "fldcw " VT_BEFORE(VT_X87) "(%edx)\n\t"
      "jmp 10f\n"
      // The host's control word and MXCSR again, where they changed.
      "4:\n\t"
      "movl " VT_AFTER_(VT_X87) "(%edx), %ecx\n\t"
      "cmpl " VT_BEFORE(VT_X87) "(%edx), %ecx\n\t"
      "je 10f\n\t"
      "fldcw " VT_BEFORE(VT_X87) "(%edx)\n"
      "10:\n\t"
      "movl " VT_AFTER_(VT_MXCSR) "(%edx), %ecx\n\t"
      "cmpl " VT_BEFORE(VT_MXCSR) "(%edx), %ecx\n\t"
      "je 11f\n\t"
      "ldmxcsr " VT_BEFORE(VT_MXCSR) "(%edx)\n"
      "11:\n\t"
      "movl " VT_TEXT(VT_FRAME_RETURN) "(%esp), %esp\n\t"
      ".cfi_def_cfa %esp, 20\n\t"
      "popl %edi\n\t"
      ".cfi_def_cfa_offset 16\n\t"
      ".cfi_restore %edi\n\t"
      "popl %esi\n\t"
      ".cfi_def_cfa_offset 12\n\t"
      ".cfi_restore %esi\n\t"
      "popl %ebx\n\t"
      ".cfi_def_cfa_offset 8\n\t"
      ".cfi_restore %ebx\n\t"
      "popl %ebp\n\t"
      ".cfi_def_cfa_offset 4\n\t"
      ".cfi_restore %ebp\n\t"
      "ret\n\t"
      ".cfi_restore_state\n"
      // ESP moved: the frame is the one place near it that holds its own
      // address and the mark.
      "5:\n\t"
      "leal -" VT_TEXT(VT_SEARCH_BYTES) "(%esp), %ecx\n"
      "6:\n\t"
      "cmpl %ecx, " VT_TEXT(VT_FRAME_SELF) "(%ecx)\n\t"
      "jne 7f\n\t"
      "movl %ecx, %edx\n\t"
      "xorl $" VT_TEXT(VT_FRAME_MARK_VALUE) ", %edx\n\t"
      "cmpl %edx, " VT_TEXT(VT_FRAME_MARK) "(%ecx)\n\t"
      "je 3b\n"
      "7:\n\t"
      "addl $4, %ecx\n\t"
      "leal " VT_TEXT(VT_SEARCH_BYTES) "(%esp), %edx\n\t"
      "cmpl %edx, %ecx\n\t"
      "jbe 6b\n\t"
      // Not found: the host cannot return.
      "movl %esp, %ecx\n\t"
      "andl $-16, %esp\n\t"
      "subl $12, %esp\n\t"
      "pushl %ecx\n\t"
      "call " VT_SYMBOL(vantorel_checked_call_lost) "\n\t");
}

}  // namespace standin
