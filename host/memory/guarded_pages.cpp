#include "host/memory/guarded_pages.h"

#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace standin::pages {

std::size_t Size() {
#if defined(_WIN32)
  static const std::size_t size = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return std::size_t(info.dwPageSize);
  }();
#else
  static const std::size_t size = std::size_t(sysconf(_SC_PAGESIZE));
#endif
  return size;
}

std::size_t Round(std::size_t bytes) { return (bytes + Size() - 1) / Size() * Size(); }

#if defined(_WIN32)

void* Reserve(std::size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
}

bool Open(void* at, std::size_t bytes) {
  return VirtualAlloc(at, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

void Close(void* at, std::size_t bytes) { VirtualFree(at, bytes, MEM_DECOMMIT); }

bool ReadOnly(void* at, std::size_t bytes, bool readOnly) {
  DWORD before;
  return VirtualProtect(at, bytes, readOnly ? PAGE_READONLY : PAGE_READWRITE, &before) != 0;
}

void Release(void* at, std::size_t) { VirtualFree(at, 0, MEM_RELEASE); }

void DescribeAddress(const void* address, char* text, std::size_t size) {
  HMODULE module = nullptr;
  char path[MAX_PATH];
  if (GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCSTR>(address), &module) &&
      GetModuleFileNameA(module, path, sizeof path) != 0) {
    const char* name = path;
    for (const char* c = path; *c != '\0'; ++c) {
      if (*c == '\\' || *c == '/') name = c + 1;
    }
    std::snprintf(text, size, "%s+0x%lx", name,
                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(address) -
                                             reinterpret_cast<std::uintptr_t>(module)));
    return;
  }
  std::snprintf(text, size, "0x%08lX",
                static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(address)));
}

#else

void* Reserve(std::size_t bytes) {
  void* at = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return at == MAP_FAILED ? nullptr : at;
}

bool Open(void* at, std::size_t bytes) { return mprotect(at, bytes, PROT_READ | PROT_WRITE) == 0; }

void Close(void* at, std::size_t bytes) {
  madvise(at, bytes, MADV_DONTNEED);
  mprotect(at, bytes, PROT_NONE);
}

bool ReadOnly(void* at, std::size_t bytes, bool readOnly) {
  return mprotect(at, bytes, readOnly ? PROT_READ : PROT_READ | PROT_WRITE) == 0;
}

void Release(void* at, std::size_t bytes) { munmap(at, bytes); }

void DescribeAddress(const void* address, char* text, std::size_t size) {
  Dl_info info{};
  if (dladdr(address, &info) != 0 && info.dli_fname != nullptr && info.dli_fbase != nullptr) {
    const char* name = std::strrchr(info.dli_fname, '/');
    name = name != nullptr ? name + 1 : info.dli_fname;
    std::snprintf(text, size, "%s+0x%lx", name,
                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(address) -
                                             reinterpret_cast<std::uintptr_t>(info.dli_fbase)));
    return;
  }
  std::snprintf(text, size, "0x%08lX",
                static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(address)));
}

#endif

}  // namespace standin::pages
