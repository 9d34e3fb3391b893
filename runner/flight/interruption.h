// Ctrl-C: a run asks to be told of it rather than ended by it, so that it
// can stop between two steps of its work (a frame, a check), clean up, write
// what it has and exit with kExitInterrupted (runner/exit_status.h).
//
// On Linux, SIGINT; on Windows, the console's Ctrl-C and Ctrl-Break. A
// process that was started with SIGINT ignored (a background job of a
// shell without job control, nohup) keeps ignoring it.
//
// Threading: CatchInterrupts on the main thread; Interrupted from any.
#pragma once

namespace runner {

// From now on Ctrl-C sets the flag that Interrupted reads, once; a second
// Ctrl-C ends the process at once with kExitInterrupted.
void CatchInterrupts();

// Whether Ctrl-C was pressed since CatchInterrupts.
bool Interrupted();

// For tests: as if Ctrl-C had been pressed (true) or not (false).
void SetInterrupted(bool interrupted);

}  // namespace runner
