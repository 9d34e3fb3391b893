// What the stand-in host is doing right now, kept where a crash of the
// plug-in cannot take it away: the handler (callback or export) the host is
// in, its frame, and the host slot it is serving with the slot's arguments.
// The record lives in a shared file mapping, so that the process that
// started this one reads it after a crash or a hang, and a crash handler
// (host/calls/crash_report.h) can read it with async-signal-safe calls.
//
// Off until MapFile or UseRecord: then each callback entry and each slot
// entry writes a few fields: a slot's raw argument words, then where its
// decoded arguments are. A record another process reads (MapFile) holds
// them as plain values; this process's own names the host's record of the
// call, and takes their values only before the host writes what the slot
// filled in over them. Nothing is formatted until the record is read
// (CallText). While off, every hook is one test of a global pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "host/core/host_event.h"

namespace standin::progress {

// A decoded argument of the slot being served, as plain values; a text in
// the record's texts.
struct SlotArg {
  std::int32_t kind;         // Arg::Kind
  std::uint16_t textStart;   // in Record::texts
  std::uint16_t textLength;  // cut where the texts end
  std::int64_t integer;
  double values[3];  // a real; a position's x, y and altitude; an orientation
};

inline constexpr std::size_t kSlotWords = 16;
inline constexpr std::size_t kSlotArgs = 6;  // the most a slot takes, and room
inline constexpr std::size_t kCallTextSize = 256;

struct Record {
  char magic[8];          // kMagic once the record is in use
  std::uint32_t entries;  // handler and slot entries so far
  std::int32_t callback;  // the callback entry the host is in, -1: an export, -2: none
  std::int64_t frame;     // the host's frame count at that handler's entry
  std::int32_t slot;      // the host slot being served, -1: none
  char handler[40];       // "HandleTimeSlice", "DLLInit", "" when in none
  // The slot's call: its raw argument words until the host has decoded
  // them, then its decoded arguments (args >= 0).
  std::uint32_t words[kSlotWords];
  std::uint32_t wordCount;
  std::int32_t args;  // decoded arguments in arg, -1: only the raw words, or kArgsInHost
  SlotArg arg[kSlotArgs];
  char texts[kCallTextSize];   // the texts of arg, one after another
  char check[160];             // what the program runs (a validator check's name)
  char crash[320];             // the signal or exception, written by the crash handler
  std::uintptr_t pluginStart;  // where the loaded plug-in file is mapped
  std::uintptr_t pluginEnd;
  char plugin[64];        // its file name
  std::uint32_t handled;  // handler entries so far: a watchdog sees a call end by it
};

inline constexpr char kMagic[8] = "VTPROG2";
// Record::args of a slot whose decoded arguments are the host's own record
// of the call (DescribeSlot), in this process only.
inline constexpr std::int32_t kArgsInHost = -2;

// The record in use, or null while progress is not kept.
extern Record* active;

// Keeps progress in the file at `path` (created or truncated to one record),
// in place of the file mapped before, if any. Returns false when the file
// cannot be mapped.
bool MapFile(const std::string& path);
// Keeps progress in a record of the caller's (zeroed and marked in use).
void UseRecord(Record* record);
// Reads the record a process left in the file; false when there is none.
bool ReadFile(const std::string& path, Record* record);

void SetCheck(const char* name);

// Notes where the plug-in file holding `address` (one of its exports) is
// mapped, so that a crash names the instruction by its place in the file.
void NotePlugin(const void* address, const std::string& path);

// Copies `text` into a field, cut at its size, always terminated.
void CopyText(char* field, std::size_t size, const char* text);

// The hooks: a handler's entry and return; a slot's entry (with its raw
// arguments), its decoded arguments, and its return.
void EnterHandler(const char* name, int callback, std::int64_t frame);
void LeaveHandler();
void EnterSlot(int slot, const std::uint32_t* words, std::size_t count);
// `args` live until LeaveSlot, each unchanged until KeepSlotArgIfInHost.
void DescribeSlot(std::span<const Arg> args);
// Before the host writes over argument `arg` of those DescribeSlot was
// given (the value it filled in through a pointer): the record keeps it as
// it was.
void KeepSlotArgIfInHost(std::size_t arg);
void LeaveSlot();

// The slot being served, "slot 119 SetObjectPosition(handle#1, (1, 2, 3))"
// or, before its arguments are decoded, "slot 119 SetObjectPosition(raw
// 0x00001234 ...)"; cut to kCallTextSize - 1 bytes. Empty when the record
// serves no slot. Allocates nothing: a crash handler calls it.
void CallText(const Record& record, BoundedText& out);

// "in HandleTimeSlice (frame 1), serving slot 119 SetObjectPosition(...)"
std::string Describe(const Record& record);

// Enters a handler for the life of the guard.
class InHandler {
 public:
  InHandler(const char* name, int callback, std::int64_t frame) {
    if (active != nullptr) EnterHandler(name, callback, frame);
  }
  ~InHandler() {
    if (active != nullptr) LeaveHandler();
  }
  InHandler(const InHandler&) = delete;
  InHandler& operator=(const InHandler&) = delete;
};

}  // namespace standin::progress
