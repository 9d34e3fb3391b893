#include "host/core/plugin_library.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "common/file_access.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#endif

namespace standin {

namespace {

#if !defined(_WIN32)
// Whether the loader's list holds a module loaded at `base` under `name`:
// read in memory, where dlopen's RTLD_NOLOAD, given a path it no longer
// holds, opens and reads the file again to compare it with every module.
bool InTheLoadersList(ElfW(Addr) base, const std::string& name) {
  struct Search {
    ElfW(Addr) base;
    const std::string* name;
    bool found = false;
  } search{base, &name};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto* wanted = static_cast<Search*>(data);
        if (info->dlpi_addr != wanted->base || info->dlpi_name == nullptr ||
            *wanted->name != info->dlpi_name)
          return 0;
        wanted->found = true;
        return 1;
      },
      &search);
  return search.found;
}
#endif

#if defined(_WIN32)
std::string LastError() {
  char buffer[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 GetLastError(), 0, buffer, sizeof buffer, nullptr);
  std::string text = buffer;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // Some messages hold a placeholder for the file, which the path stands
  // before anyway.
  if (std::size_t at = text.find(" for %1"); at != std::string::npos) text.erase(at, 7);
  return text;
}
#endif

bool StartsWith(const unsigned char* head, std::size_t got, const char* magic, std::size_t size) {
  return got >= size && std::memcmp(head, magic, size) == 0;
}

constexpr char kElfMagic[] =
    "\x7F"
    "ELF";
constexpr char kDosMagic[] = "MZ";

// Little-endian fields of a file read in part.
class FileBytes {
 public:
  FileBytes(std::ifstream& in, std::uint64_t size) : in_(in), size_(size) {}
  std::uint64_t size() const { return size_; }
  // The bytes at `at`, or false when the file ends before them.
  bool Read(std::uint64_t at, void* into, std::size_t count) {
    if (at > size_ || count > size_ - at) return false;
    in_.clear();
    in_.seekg(std::streamoff(at));
    in_.read(static_cast<char*>(into), std::streamsize(count));
    return std::size_t(in_.gcount()) == count;
  }
  std::uint32_t U32(const unsigned char* at) {
    std::uint32_t value = 0;
    std::memcpy(&value, at, 4);
    return value;
  }
  std::uint16_t U16(const unsigned char* at) {
    std::uint16_t value = 0;
    std::memcpy(&value, at, 2);
    return value;
  }

 private:
  std::ifstream& in_;
  std::uint64_t size_;
};

std::string CutShort(const char* kind, std::uint64_t size, std::uint64_t needed) {
  return std::string("not a complete ") + kind + " file: it ends at byte " + std::to_string(size) +
         ", its headers need " + std::to_string(needed);
}

#if !defined(_WIN32)
// The bytes a 32-bit ELF file's headers say it has: the program and
// section header tables and every segment's bytes in the file, which the
// loader maps (a mapping past the file's end faults when it is touched).
// Empty when the file has them all.
std::string WhyElfIsCutShort(FileBytes& file, const unsigned char* head) {
  std::uint64_t phoff = file.U32(head + 28), shoff = file.U32(head + 32);
  std::uint16_t phentsize = file.U16(head + 42), phnum = file.U16(head + 44);
  std::uint16_t shentsize = file.U16(head + 46), shnum = file.U16(head + 48);
  std::uint64_t needed = 52;
  needed = std::max(needed, phoff + std::uint64_t(phentsize) * phnum);
  if (shoff != 0) needed = std::max(needed, shoff + std::uint64_t(shentsize) * shnum);
  if (phentsize >= 32 && phoff + std::uint64_t(phentsize) * phnum <= file.size()) {
    for (std::uint16_t i = 0; i < phnum; ++i) {
      unsigned char entry[32];
      if (!file.Read(phoff + std::uint64_t(i) * phentsize, entry, sizeof entry)) break;
      std::uint32_t type = file.U32(entry), offset = file.U32(entry + 4);
      std::uint32_t fileSize = file.U32(entry + 16);
      if (type != 0) needed = std::max(needed, std::uint64_t(offset) + fileSize);
    }
  }
  return needed > file.size() ? CutShort("ELF", file.size(), needed) : "";
}

#else
// The same for a PE file: its headers and every section's raw data.
std::string WhyPeIsCutShort(FileBytes& file, std::uint32_t pe) {
  unsigned char header[24];
  if (!file.Read(pe, header, sizeof header)) return CutShort("PE", file.size(), pe + 24);
  std::uint16_t sections = file.U16(header + 6), optional = file.U16(header + 20);
  std::uint64_t table = std::uint64_t(pe) + 24 + optional;
  std::uint64_t needed = table + std::uint64_t(sections) * 40;
  unsigned char sizes[64] = {};
  if (optional >= 64 && file.Read(pe + 24, sizes, sizeof sizes)) {
    needed = std::max<std::uint64_t>(needed, file.U32(sizes + 60));  // SizeOfHeaders
  }
  for (std::uint16_t i = 0; i < sections && needed <= file.size(); ++i) {
    unsigned char section[40];
    if (!file.Read(table + std::uint64_t(i) * 40, section, sizeof section)) break;
    std::uint32_t rawSize = file.U32(section + 16), rawAt = file.U32(section + 20);
    if (rawSize != 0) needed = std::max(needed, std::uint64_t(rawAt) + rawSize);
  }
  return needed > file.size() ? CutShort("PE", file.size(), needed) : "";
}
#endif

// The last file found to be a plug-in, as it was then, so that a host that
// loads the same file again and again (the validator's thousand loads) reads
// its headers once while the file stays as it was: under wine the reading
// costs about half a millisecond a load.
class KnownPlugin {
 public:
  bool Is(const std::string& path, const common::FileStamp& stamp) {
    std::lock_guard<std::mutex> hold(lock_);
    return path == path_ && stamp == stamp_;
  }
  void Remember(const std::string& path, const common::FileStamp& stamp) {
    std::lock_guard<std::mutex> hold(lock_);
    path_ = path;
    stamp_ = stamp;
  }

 private:
  std::mutex lock_;
  std::string path_;
  common::FileStamp stamp_;
};
KnownPlugin& Known() {
  static KnownPlugin& known = *new KnownPlugin;  // never destroyed: loads may come late
  return known;
}

}  // namespace

// dlopen searches the library path for a name without a slash, and
// LoadLibrary searches its folders for a relative name.
std::string PluginLibrary::FileToLoad(const std::string& path) {
#if defined(_WIN32)
  char full[MAX_PATH] = {};
  DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) return path;
  return full;
#else
  if (path.empty() || path.find('/') != std::string::npos) return path;
  return "./" + path;
#endif
}

std::string PluginLibrary::WhyNotAPlugin(const std::string& path) {
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(path, error);
  if (std::filesystem::is_directory(status)) return "a folder, not a file";
  if (!std::filesystem::exists(status)) return "no such file";
  if (!std::filesystem::is_regular_file(status)) return "not a regular file";
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return errno != 0 ? "the file cannot be read: " + common::FileReason(errno)
                      : "the file cannot be read";
  }
  unsigned char head[512] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  std::size_t got = std::size_t(in.gcount());
  FileBytes file(in, std::filesystem::file_size(path, error));
#if defined(_WIN32)
  if (StartsWith(head, got, kElfMagic, 4)) {
    return "a Linux shared object, not a Windows DLL: this Windows build of vantorel-host loads "
           "DLLs; fly or validate a .so with the Linux build";
  }
  if (!StartsWith(head, got, kDosMagic, 2) || got < 64) return "not a Windows DLL (no MZ header)";
  std::uint32_t pe = 0;
  std::memcpy(&pe, head + 0x3C, 4);
  if (pe + 24 > got || std::memcmp(head + pe, "PE\0\0", 4) != 0) {
    return "not a Windows DLL (no PE header)";
  }
  std::uint16_t machine = 0, characteristics = 0;
  std::memcpy(&machine, head + pe + 4, 2);
  std::memcpy(&characteristics, head + pe + 22, 2);
  if (machine != 0x14C) return "not a 32-bit x86 DLL";
  if ((characteristics & 0x2000) == 0) return "a program, not a DLL";
  return WhyPeIsCutShort(file, pe);
#else
  if (StartsWith(head, got, kDosMagic, 2)) {
    return "a Windows file (a DLL?), not a Linux shared object: this Linux build of "
           "vantorel-host loads .so files; fly or validate a DLL with the Windows build, "
           "vantorel-host.exe, under wine";
  }
  if (!StartsWith(head, got, kElfMagic, 4) || got < 52) return "not an ELF file";
  if (head[4] != 1) return "not a 32-bit ELF file";
  std::uint16_t type = 0, machine = 0;
  std::memcpy(&type, head + 16, 2);
  std::memcpy(&machine, head + 18, 2);
  if (machine != 3) return "not a 32-bit x86 ELF file";
  if (type != 3) return "not a shared object";
  return WhyElfIsCutShort(file, head);
#endif
}

std::unique_ptr<PluginLibrary> PluginLibrary::Open(const std::string& path) {
  common::FileStamp stamp;
  const bool stamped = common::StampOf(path, &stamp);
  if (!stamped || !Known().Is(path, stamp)) {
    if (std::string why = WhyNotAPlugin(path); !why.empty()) {
      throw PluginLoadError(path + ": cannot load the plug-in: " + why);
    }
    if (stamped) Known().Remember(path, stamp);
  }
  std::string file = FileToLoad(path);
#if defined(_WIN32)
  void* module = reinterpret_cast<void*>(LoadLibraryA(file.c_str()));
  if (module == nullptr) {
    throw PluginLoadError(path + ": cannot load the plug-in: " + LastError());
  }
#else
  void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    throw PluginLoadError(path + ": cannot load the plug-in: " + dlerror());
  }
#endif
  std::unique_ptr<PluginLibrary> library(new PluginLibrary(path, file, module));
#define VANTOREL_FIND_EXPORT(Name, member, Signature) \
  library->member = reinterpret_cast<vantorel::Name##Fn>(library->FindExport(#Name));
  VANTOREL_PLUGIN_EXPORTS(VANTOREL_FIND_EXPORT)
#undef VANTOREL_FIND_EXPORT
  return library;
}

void* PluginLibrary::FindExport(const char* name) {
#if defined(_WIN32)
  void* symbol = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module_), name));
#else
  void* symbol = dlsym(module_, name);
#endif
  if (symbol == nullptr) {
    std::string message = path_ + ": the plug-in does not export " + name;
    std::string ignored;
    Unload(&ignored);
    throw PluginLoadError(message);
  }
  return symbol;
}

bool PluginLibrary::Unload(std::string* why) {
  if (module_ == nullptr) return true;
  void* module = module_;
  module_ = nullptr;
#if defined(_WIN32)
  // Still loaded when some module holds the address it was loaded at: asked
  // of the loader's list, where a lookup by name searches the disk under wine.
  FreeLibrary(static_cast<HMODULE>(module));
  HMODULE still = nullptr;
  if (GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<const char*>(module), &still) &&
      still == static_cast<HMODULE>(module)) {
    *why = path_ + ": the plug-in stayed loaded after FreeLibrary";
    return false;
  }
#else
  // Still loaded when the loader's list holds the module as it listed it
  // before the unload, at its address and under its name.
  link_map* map = nullptr;
  if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0) map = nullptr;
  ElfW(Addr) base = map != nullptr ? map->l_addr : 0;
  std::string name = map != nullptr && map->l_name != nullptr ? map->l_name : "";
  dlclose(module);
  if (map != nullptr && InTheLoadersList(base, name)) {
    *why = path_ + ": the plug-in stayed loaded after dlclose";
    return false;
  }
#endif
  return true;
}

PluginLibrary::~PluginLibrary() {
  std::string ignored;
  Unload(&ignored);
}

}  // namespace standin
