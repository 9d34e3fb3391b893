#include "host/calls/crash_report.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/calls/progress.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>
#endif

namespace standin::crash {

namespace {

int reportTo = -1;
AfterReport afterReport = nullptr;
FaultNamer namers[kFaultNamers] = {};

// Appends text to a fixed buffer; async-signal-safe.
struct Line {
  char text[640];
  std::size_t used = 0;
  void Add(const char* s) {
    while (s != nullptr && *s != '\0' && used + 1 < sizeof text) text[used++] = *s++;
    text[used] = '\0';
  }
  void Hex(std::uintptr_t value) {
    char digits[2 + 2 * sizeof value + 1] = "0x";
    for (std::size_t i = 0; i < 2 * sizeof value; ++i) {
      digits[2 + i] = "0123456789ABCDEF"[(value >> (4 * (2 * sizeof value - 1 - i))) & 0xF];
    }
    digits[sizeof digits - 1] = '\0';
    Add(digits);
  }
  void Decimal(std::int64_t value) {
    char digits[24];
    int n = 0;
    bool negative = value < 0;
    std::uint64_t v = negative ? std::uint64_t(-value) : std::uint64_t(value);
    do {
      digits[n++] = char('0' + v % 10);
      v /= 10;
    } while (v != 0 && n < 22);
    if (negative) digits[n++] = '-';
    char out[24];
    for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    out[n] = '\0';
    Add(out);
  }
};

// Writes what killed the process into the record and, when asked, a line:
// the signal or exception, the address it touched, and the instruction, by
// its place in the plug-in file when it is the plug-in's.
void Report(const char* what, std::uintptr_t address, bool hasAddress, std::uintptr_t instruction,
            bool writes) {
  progress::Record* r = progress::active;
  Line crash;
  char named[sizeof crash.text];
  for (FaultNamer namer : namers) {
    if (namer == nullptr || !hasAddress) break;
    if (!namer(address, writes, instruction, named, sizeof named)) continue;
    crash.Add(named);
    hasAddress = false;
    instruction = 0;
    break;
  }
  if (crash.used == 0) crash.Add(what);
  if (hasAddress) {
    crash.Add(" at address ");
    crash.Hex(address);
  }
  if (instruction != 0) {
    if (r != nullptr && instruction >= r->pluginStart && instruction < r->pluginEnd) {
      crash.Add(", instruction ");
      crash.Add(r->plugin);
      crash.Add("+");
      crash.Hex(instruction - r->pluginStart);
    } else {
      crash.Add(", instruction ");
      crash.Hex(instruction);
      crash.Add(" in the host");
    }
  }
  if (r != nullptr) progress::CopyText(r->crash, sizeof r->crash, crash.text);
  if (reportTo < 0) return;
  Line line;
  line.Add("stand-in host: the plug-in crashed: ");
  line.Add(crash.text);
  if (r != nullptr) {
    if (r->handler[0] != '\0') {
      line.Add("; in ");
      line.Add(r->handler);
      if (r->callback >= 0) {
        line.Add(" (frame ");
        line.Decimal(r->frame);
        line.Add(")");
      }
    } else {
      line.Add("; outside the plug-in's handlers");
    }
    if (r->slot >= 0) {
      line.Add("; serving ");
      char call[progress::kCallTextSize];
      BoundedText text(call, sizeof call);
      progress::CallText(*r, text);
      line.Add(call);
    }
  }
  line.Add("\n");
#if defined(_WIN32)
  _write(reportTo, line.text, unsigned(line.used));
#else
  ssize_t ignored = write(reportTo, line.text, line.used);
  (void)ignored;
#endif
}

#if defined(_WIN32)

LONG WINAPI Filter(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD* e = pointers->ExceptionRecord;
  char what[96];
  progress::CopyText(what, sizeof what, ExceptionName(e->ExceptionCode).c_str());
  bool access = e->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && e->NumberParameters >= 2;
  auto instruction = reinterpret_cast<std::uintptr_t>(e->ExceptionAddress);
  Report(what, access ? std::uintptr_t(e->ExceptionInformation[1]) : instruction, access,
         instruction, access && e->ExceptionInformation[0] == 1);
  if (afterReport != nullptr) afterReport();
  return EXCEPTION_EXECUTE_HANDLER;  // the process ends with the exception's code
}

#else

const char* Name(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGABRT:
      return "SIGABRT";
    case SIGTERM:
      return "SIGTERM";
    case SIGKILL:
      return "SIGKILL";
  }
  return "a fatal signal";
}

void Handler(int signal, siginfo_t* info, void* context) {
  bool hasAddress = signal != SIGABRT && signal != SIGTERM && info != nullptr;
  std::uintptr_t instruction = 0;
  bool writes = false;
  if (hasAddress && context != nullptr) {
    const auto* machine = &static_cast<ucontext_t*>(context)->uc_mcontext;
    instruction = std::uintptr_t(machine->gregs[REG_EIP]);
    writes = signal == SIGSEGV && (machine->gregs[REG_ERR] & 2) != 0;  // the page fault's W bit
  }
  Report(Name(signal), hasAddress ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0, hasAddress,
         instruction, writes);
  if (afterReport != nullptr) afterReport();
  // Die of the same signal, as without the handler.
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal, &plain, nullptr);
  raise(signal);
}

#endif

}  // namespace

std::string SignalName(int signal) {
#if defined(_WIN32)
  return "signal " + std::to_string(signal);
#else
  return Name(signal);
#endif
}

std::string ExceptionName(unsigned long code) {
  switch (code) {
    case 0xC0000005:
      return "EXCEPTION_ACCESS_VIOLATION";
    case 0xC000001D:
      return "EXCEPTION_ILLEGAL_INSTRUCTION";
    case 0xC0000094:
      return "EXCEPTION_INT_DIVIDE_BY_ZERO";
    case 0xC00000FD:
      return "EXCEPTION_STACK_OVERFLOW";
    case 0xC0000096:
      return "EXCEPTION_PRIV_INSTRUCTION";
    case 0x80000003:
      return "EXCEPTION_BREAKPOINT";
    case 0xC0000409:
      return "STATUS_STACK_BUFFER_OVERRUN";
  }
  char text[32];
  std::snprintf(text, sizeof text, "exception 0x%08lX", code);
  return text;
}

void SetAfterReport(AfterReport hook) { afterReport = hook; }

void AddFaultNamer(FaultNamer namer) {
  for (FaultNamer& slot : namers) {
    if (slot == namer) return;
    if (slot == nullptr) {
      slot = namer;
      return;
    }
  }
}

void Install(int reportFd) {
  reportTo = reportFd;
  if (progress::active == nullptr) progress::SetCheck("");
#if defined(_WIN32)
  SetUnhandledExceptionFilter(&Filter);
  // No message box for a crash: the process just ends.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
#else
  // A stack overflow of the plug-in leaves no stack for the handler.
  static char alternate[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternate;
  stack.ss_size = sizeof alternate;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = &Handler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM}) {
    sigaction(signal, &action, nullptr);
  }
#endif
}

}  // namespace standin::crash
