// The loaded modules and their imports on Windows: the process's module
// list, and each module's import and export directories, read where the
// loader mapped the image.
#include "host/internal/module_imports.h"

#if defined(_WIN32)
#include <windows.h>
// after windows.h, whose types it uses
#include <psapi.h>

#include <atomic>
#include <cstring>

namespace standin::imports {

static_assert(sizeof(void*) == 4, "32-bit x86 images");

namespace {

std::string PathOf(HMODULE module) {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(module, path, sizeof path);
  return std::string(path, length < sizeof path ? length : 0);
}

const IMAGE_DATA_DIRECTORY* Directory(std::uintptr_t base, int index) {
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.NumberOfRvaAndSizes <= DWORD(index))
    return nullptr;
  const IMAGE_DATA_DIRECTORY* directory = &nt->OptionalHeader.DataDirectory[index];
  return directory->VirtualAddress != 0 ? directory : nullptr;
}

bool Write(void** entry, void* value) {
  DWORD protection = 0;
  if (!VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &protection)) return false;
  *entry = value;
  DWORD ignored = 0;
  VirtualProtect(entry, sizeof *entry, protection, &ignored);
  return true;
}

// The loader's notification of each module it loads (ntdll's
// LdrRegisterDllNotification, which the SDK's headers do not declare).
struct NotificationData {
  ULONG flags;
  const void* fullName;
  const void* baseName;
  void* base;
  ULONG size;
};
using Notification = VOID(CALLBACK*)(ULONG reason, const NotificationData* data, PVOID context);
using RegisterNotification = LONG(NTAPI*)(ULONG flags, Notification notification, PVOID context,
                                          PVOID* cookie);
constexpr ULONG kLoaded = 1;

std::atomic<std::uint64_t> loads{0};

VOID CALLBACK OnNotification(ULONG reason, const NotificationData*, PVOID) {
  if (reason == kLoaded) ++loads;
}

// Registered once, for the life of the process.
void Register() {
  static const bool registered = [] {
    FARPROC found = GetProcAddress(GetModuleHandleA("ntdll.dll"), "LdrRegisterDllNotification");
    if (found == nullptr) return false;
    auto registerNotification =
        reinterpret_cast<RegisterNotification>(reinterpret_cast<void*>(found));
    PVOID cookie = nullptr;
    return registerNotification(0, &OnNotification, nullptr, &cookie) == 0;
  }();
  (void)registered;
}

}  // namespace

std::vector<Module> Loaded() {
  std::vector<HMODULE> handles(256);
  DWORD bytes = 0;
  while (K32EnumProcessModules(GetCurrentProcess(), handles.data(),
                               DWORD(handles.size() * sizeof(HMODULE)), &bytes) &&
         bytes > handles.size() * sizeof(HMODULE)) {
    handles.resize(bytes / sizeof(HMODULE));
  }
  std::vector<Module> modules;
  for (std::size_t i = 0; i < bytes / sizeof(HMODULE) && i < handles.size(); ++i) {
    modules.push_back(Module{PathOf(handles[i]), reinterpret_cast<std::uintptr_t>(handles[i])});
  }
  return modules;
}

std::optional<Module> Named(void* handle) {
  std::string path = PathOf(static_cast<HMODULE>(handle));
  if (path.empty()) return std::nullopt;
  return Module{path, reinterpret_cast<std::uintptr_t>(handle)};
}

std::uint64_t Loads() {
  Register();
  return loads;
}

bool Defines(const Module& module, std::span<const char* const> names) {
  const IMAGE_DATA_DIRECTORY* directory = Directory(module.base, IMAGE_DIRECTORY_ENTRY_EXPORT);
  if (directory == nullptr) return false;
  auto* exports =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(module.base + directory->VirtualAddress);
  auto* nameRvas = reinterpret_cast<const DWORD*>(module.base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    const char* exported = reinterpret_cast<const char*>(module.base + nameRvas[i]);
    for (const char* name : names) {
      if (std::strcmp(exported, name) == 0) return true;
    }
  }
  return false;
}

std::uintptr_t ImageSize(std::uintptr_t base) {
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return 0;
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  return nt->Signature == IMAGE_NT_SIGNATURE ? nt->OptionalHeader.SizeOfImage : 0;
}

bool OfTheSystem(const Module& module) {
  char folder[MAX_PATH];
  UINT length = GetWindowsDirectoryA(folder, sizeof folder);
  if (length == 0 || length >= sizeof folder) return false;
  std::string prefix = std::string(folder, length) + "\\";
  return module.path.size() > prefix.size() &&
         _strnicmp(module.path.c_str(), prefix.c_str(), prefix.size()) == 0;
}

std::vector<Replaced> Replace(const Module& module, const Chooser& choose) {
  std::vector<Replaced> replaced;
  const IMAGE_DATA_DIRECTORY* directory = Directory(module.base, IMAGE_DIRECTORY_ENTRY_IMPORT);
  if (directory == nullptr) return replaced;
  for (auto* library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(module.base +
                                                                        directory->VirtualAddress);
       library->Name != 0; ++library) {
    // Without the table of names, the loader has written the addresses
    // over the only one: which function an entry is cannot be told.
    if (library->OriginalFirstThunk == 0) continue;
    const char* libraryName = reinterpret_cast<const char*>(module.base + library->Name);
    auto* names =
        reinterpret_cast<const IMAGE_THUNK_DATA32*>(module.base + library->OriginalFirstThunk);
    auto* entries = reinterpret_cast<IMAGE_THUNK_DATA32*>(module.base + library->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++entries) {
      if (IMAGE_SNAP_BY_ORDINAL32(names->u1.Ordinal)) continue;
      auto* byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(module.base + names->u1.AddressOfData);
      auto** entry = reinterpret_cast<void**>(&entries->u1.Function);
      void* current = *entry;
      void* replacement = choose(libraryName, reinterpret_cast<const char*>(byName->Name), current);
      if (replacement == nullptr || replacement == current) continue;
      if (Write(entry, replacement)) replaced.push_back(Replaced{entry, current, replacement});
    }
  }
  return replaced;
}

void PutBack(const Module&, const std::vector<Replaced>& replaced) {
  for (const Replaced& entry : replaced) {
    if (*entry.entry == entry.replacement) Write(entry.entry, entry.original);
  }
}

}  // namespace standin::imports
#endif
