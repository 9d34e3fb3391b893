// A record of the host's that it lends the plug-in, alone in pages of its own
// that end where a closed page begins: an access past its end faults at the
// instruction, and so does any access while the host has it closed (once
// what it lends only for a call is over) or a write while it is read-only.
// The crash report (host/calls/crash_report.h) names such a fault by the record
// and the rule it broke:
//
//   a write to the information record (its byte 0), which the host lends
//   only to DLLInit; instruction Their.so+0x1a2b
//
// A closed record's bytes are gone: the host copies what it keeps first.
//
// Threading: the host's thread lends and closes; a crash handler on any
// thread reads the records' places (at most kLentRecords at once).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace standin {

class LentRecord {
 public:
  // Names the entry of a record at `offset`: "entry 119 (SetObjectPosition)".
  using EntryNamer = std::string (*)(std::size_t offset);

  // `bytes` at `alignment`, closed; `what` names it ("the information
  // record"), `rule` says how long it is lent ("which the host lends only
  // to DLLInit"). Both must outlive the record.
  LentRecord(std::size_t bytes, std::size_t alignment, const char* what, const char* rule,
             EntryNamer entries = nullptr);
  ~LentRecord();
  LentRecord(const LentRecord&) = delete;
  LentRecord& operator=(const LentRecord&) = delete;

  void* data() const { return data_; }
  std::size_t size() const { return bytes_; }

  // Open for reading and writing (reads as zeros after a close), read-only,
  // or closed.
  void Open();
  void ReadOnly();
  void Close();

  static constexpr int kLentRecords = 16;

 private:
  void* region_ = nullptr;
  std::size_t regionBytes_ = 0;
  void* data_ = nullptr;
  std::size_t bytes_ = 0;
  int state_ = 0;  // closed, open or read-only, as the crash handler's place says
  void SetState(int state);
};

}  // namespace standin
