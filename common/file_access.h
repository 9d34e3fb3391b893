// Reading and writing the whole of a file, with the system's reason when it
// cannot be done, in words a user reads in a message ("no such file",
// "permission denied"). For every file the program reads or writes whole:
// scenarios, window files, traces, pictures, reports and results.
//
//   std::string text, reason;
//   if (!ReadWholeFile(path, &text, &reason)) ... "PATH: cannot read: " + reason
//
// "-" is an ordinary file name here; the commands that take it for the
// standard streams say so and use ReadStandardInput / WriteStandardOutput.
#pragma once

#include <cstdint>
#include <string>

namespace common {

// The reason for an errno value: "no such file", "permission denied", "a
// loop of links", "no space left on the device", "is a folder", ... (the
// system's own text, in lower case, for the rest).
std::string FileReason(int errnoValue);

// Reads the file into `text`. False, with the reason, when it cannot: a
// folder is refused ("is a folder").
bool ReadWholeFile(const std::string& path, std::string* text, std::string* reason);
bool ReadStandardInput(std::string* text, std::string* reason);

// Creates or truncates the file and writes `text`; every write and the
// close are checked, so that a full disk is told. `error`, when given, gets
// the errno value of what failed.
bool WriteWholeFile(const std::string& path, const std::string& text, std::string* reason,
                    int* error = nullptr);
// Creates the file, which must not be there yet, empty.
bool CreateNewFile(const std::string& path, std::string* reason, int* error);
// Whether the errno value says there is no room for what is written: the
// disk or the quota is full, or the process's file size limit is reached.
bool IsNoSpace(int errnoValue);
bool WriteStandardOutput(const std::string& text, std::string* reason);

// A file as one look at it gives it: its size and the time of its last
// change, by which a program that reads the same file again and again knows
// whether it changed.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t changed = 0;
  bool operator==(const FileStamp&) const = default;
};
// False when the file cannot be looked at.
bool StampOf(const std::string& path, FileStamp* stamp);

}  // namespace common
