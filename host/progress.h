// What the stand-in host is doing right now, kept where a crash of the
// plug-in cannot take it away: the handler (callback or export) the host is
// in, its frame, and the host slot it is serving with the slot's arguments.
// The record lives in a shared file mapping, so that the process that
// started this one reads it after a crash or a hang, and a crash handler
// (host/crash_report.h) can read it with async-signal-safe calls.
//
// Off until MapFile or UseRecord: then each callback entry and each slot
// entry writes a few fields (a slot's decoded arguments as a short text).
// While off, every hook is one test of a global pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace standin::progress {

struct Record {
  char magic[8];               // kMagic once the record is in use
  std::uint32_t entries;       // handler and slot entries so far
  std::int32_t callback;       // the callback entry the host is in, -1: an export, -2: none
  std::int64_t frame;          // the host's frame count at that handler's entry
  std::int32_t slot;           // the host slot being served, -1: none
  char handler[40];            // "HandleTimeSlice", "DLLInit", "" when in none
  char call[256];              // "slot 119 SetObjectPosition(handle#1, (1, 2, 3))"
  char check[160];             // what the program runs (a validator check's name)
  char crash[160];             // the signal or exception, written by the crash handler
  std::uintptr_t pluginStart;  // where the loaded plug-in file is mapped
  std::uintptr_t pluginEnd;
  char plugin[64];        // its file name
  std::uint32_t handled;  // handler entries so far: a watchdog sees a call end by it
};

inline constexpr char kMagic[8] = "VTPROG1";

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
// arguments), its decoded call, and its return.
void EnterHandler(const char* name, int callback, std::int64_t frame);
void LeaveHandler();
void EnterSlot(int slot, const char* name, const std::uint32_t* words, std::size_t count);
void DescribeSlot(const std::string& call);
void LeaveSlot();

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
