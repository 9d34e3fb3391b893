// Internal to the allocation watch (host/memory/allocation_watch.h): the modules
// loaded in the process, and the entries through which a module calls the
// functions it imports, replaced in place. On Linux those are the module's
// GOT entries that its JUMP_SLOT and GLOB_DAT relocations filled (32-bit
// Elf32_Rel); on Windows, its import address table. A replaced entry keeps
// the protection its page had: read-only pages (RELRO, or the import table's)
// are made writable for the write and put back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace standin::imports {

// A loaded module: its path as the loader names it, and where it is loaded
// (on Linux the load bias, on Windows the HMODULE).
struct Module {
  std::string path;
  std::uintptr_t base = 0;
  bool operator==(const Module&) const = default;
};

std::vector<Module> Loaded();
// The module that a handle from dlopen or LoadLibrary names.
std::optional<Module> Named(void* handle);
// A number that changes whenever a module is loaded; cheap to read. It may
// never change where the loader does not tell (then it is 0).
std::uint64_t Loads();
// Whether the module defines (on Windows, exports) any of `names`.
bool Defines(const Module& module, std::span<const char* const> names);
#if defined(_WIN32)
// The bytes from the module's base that its image spans (its headers'
// SizeOfImage, which the loader maps), as K32GetModuleInformation answers,
// read from the headers themselves: the loader's answer costs about 2 ms
// under wine. 0 when the headers are not an image's.
std::uintptr_t ImageSize(std::uintptr_t base);
#endif
// Whether the module is the system's: under /lib or /usr/lib, or the
// Windows folder.
bool OfTheSystem(const Module& module);

// An entry replaced: where it is, what it held, what it holds now.
struct Replaced {
  void** entry;
  void* original;
  void* replacement;
};

// Gives, for an import named `name` (from the library `library` on Windows,
// "" on Linux) whose entry holds `current`, the function to put there
// instead, or null to leave it.
using Chooser = std::function<void*(const char* library, const char* name, void* current)>;

// Replaces the entries of the module's imports that `choose` gives a
// function for. REQUIRES: the module is loaded.
std::vector<Replaced> Replace(const Module& module, const Chooser& choose);
// Puts back each entry that still holds its replacement. REQUIRES: the
// module is still loaded.
void PutBack(const Module& module, const std::vector<Replaced>& replaced);

}  // namespace standin::imports
