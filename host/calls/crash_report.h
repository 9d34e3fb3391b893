// A crash of the plug-in, reported instead of a silent death: handlers for
// the fatal signals (Linux) or an unhandled-exception filter (Windows) that
// write what killed the process into the progress record (host/calls/progress.h)
// and one line to a file descriptor, then let the process die as it would
// have: the same signal, or the exception's code as its exit status.
//
//   standin::crash::Install(2);   // the report goes to stderr
//
// The handlers use async-signal-safe calls only: the record is plain memory,
// the line is written with write().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace standin::crash {

// Installs the handlers; keeps progress in a record of this process if none
// is kept yet. `reportFd` < 0: no line, the record only.
void Install(int reportFd);

// Called in the handler after the report, with async-signal-safe calls only
// where it can: a program with output of its own writes it out there, and
// may end the process with an exit status of its own. Null (the default):
// the process dies as it would have.
using AfterReport = void (*)();
void SetAfterReport(AfterReport hook);

// Names a fault of memory access that the host arranged itself (a closed
// page of its own): writes into `text` what the access at `address` (a
// write when `write`) by the instruction at `instruction` did, and answers
// true; false when the address is none of its. A crash at an address that
// a namer knows is reported in its words. At most kFaultNamers namers.
using FaultNamer = bool (*)(std::uintptr_t address, bool write, std::uintptr_t instruction,
                            char* text, std::size_t size);
void AddFaultNamer(FaultNamer namer);
inline constexpr int kFaultNamers = 4;

// The name of a signal ("SIGSEGV") or of a Windows exception code
// ("EXCEPTION_ACCESS_VIOLATION"), for reports.
std::string SignalName(int signal);
std::string ExceptionName(unsigned long code);

}  // namespace standin::crash
