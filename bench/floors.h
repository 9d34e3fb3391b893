// The floors: for each kind of call the benchmarks time, the least code that
// makes the host calls the plug-in must make, in the same order, with the same
// arithmetic. They keep the plug-in's state in plain globals, call the host
// through their own copy of the call table and have no classes, no virtual
// calls and no layering: what the plug-in costs beyond them is the price of
// its structure.
//
// They cover what the benchmarks drive: the frame (applying the requested
// count, with the runway line-up and the rebuild, and the tow cycle with
// hooking, towing and release), the menu selection and OK button of the
// options window, and the attach and detach key commands.
//
// Threading: one thread, like the host.
#pragma once

#include <cstdint>

#include "abi/records.h"

namespace floors {

// Forgets every state, as a fresh load of the plug-in starts; a glider array
// in place is left behind, as an unload leaves it.
void Reset();

// Copies the host's call table and keeps the reference number.
void InitPrivate(const vantorel::HostCallTable* table, std::int32_t reference);

// The handlers, with the plug-in's signatures.
void VANTOREL_CDECL HandleTimeSlice();
void VANTOREL_CDECL HandleUiEvent(std::uint32_t unused, vantorel::Tag window, vantorel::Tag control,
                                  vantorel::Tag event, vantorel::Tag item);
std::int32_t VANTOREL_CDECL HandleKeyEvent(std::int32_t first, std::int32_t second);

// The count that the options window sets; written directly for fleets larger
// than the window offers.
extern std::uint16_t requestedCount;

}  // namespace floors
