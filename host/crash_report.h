// A crash of the plug-in, reported instead of a silent death: handlers for
// the fatal signals (Linux) or an unhandled-exception filter (Windows) that
// write what killed the process into the progress record (host/progress.h)
// and one line to a file descriptor, then let the process die as it would
// have: the same signal, or the exception's code as its exit status.
//
//   standin::crash::Install(2);   // the report goes to stderr
//
// The handlers use async-signal-safe calls only: the record is plain memory,
// the line is written with write().
#pragma once

#include <string>

namespace standin::crash {

// Installs the handlers; keeps progress in a record of this process if none
// is kept yet. `reportFd` < 0: no line, the record only.
void Install(int reportFd);

// The name of a signal ("SIGSEGV") or of a Windows exception code
// ("EXCEPTION_ACCESS_VIOLATION"), for reports.
std::string SignalName(int signal);
std::string ExceptionName(unsigned long code);

}  // namespace standin::crash
