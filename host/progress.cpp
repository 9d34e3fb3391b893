#include "host/progress.h"

#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
// after windows.h, whose types it uses
#include <psapi.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace standin::progress {

Record* active = nullptr;

namespace {
// The record of a process that keeps progress but maps no file.
Record ownRecord;
// The view MapFile mapped last, if any.
Record* mapped = nullptr;
}  // namespace

void CopyText(char* field, std::size_t size, const char* text) {
  std::size_t i = 0;
  for (; text != nullptr && text[i] != '\0' && i + 1 < size; ++i) field[i] = text[i];
  field[i] = '\0';
}

void UseRecord(Record* record) {
  std::memset(record, 0, sizeof *record);
  std::memcpy(record->magic, kMagic, sizeof kMagic);
  record->callback = -2;
  record->slot = -1;
  active = record;
}

bool MapFile(const std::string& path) {
#if defined(_WIN32)
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, sizeof(Record), nullptr);
  CloseHandle(file);
  if (mapping == nullptr) return false;
  void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(Record));
  CloseHandle(mapping);
  if (view == nullptr) return false;
#else
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  if (ftruncate(fd, sizeof(Record)) != 0) {
    close(fd);
    return false;
  }
  void* view = mmap(nullptr, sizeof(Record), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (view == MAP_FAILED) return false;
#endif
  UseRecord(static_cast<Record*>(view));
  if (mapped != nullptr) {
#if defined(_WIN32)
    UnmapViewOfFile(mapped);
#else
    munmap(mapped, sizeof(Record));
#endif
  }
  mapped = active;
  return true;
}

bool ReadFile(const std::string& path, Record* record) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bool read = std::fread(record, sizeof *record, 1, file) == 1;
  std::fclose(file);
  if (!read || std::memcmp(record->magic, kMagic, sizeof kMagic) != 0) return false;
  record->handler[sizeof record->handler - 1] = '\0';
  record->call[sizeof record->call - 1] = '\0';
  record->check[sizeof record->check - 1] = '\0';
  record->crash[sizeof record->crash - 1] = '\0';
  return true;
}

void SetCheck(const char* name) {
  if (active == nullptr) UseRecord(&ownRecord);
  CopyText(active->check, sizeof active->check, name);
}

void NotePlugin(const void* address, const std::string& path) {
  if (active == nullptr) return;
  std::string name = path.substr(path.find_last_of("/\\") + 1);
  CopyText(active->plugin, sizeof active->plugin, name.c_str());
  active->pluginStart = active->pluginEnd = 0;
#if defined(_WIN32)
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<const char*>(address), &module)) {
    return;
  }
  MODULEINFO info{};
  if (!K32GetModuleInformation(GetCurrentProcess(), module, &info, sizeof info)) return;
  active->pluginStart = reinterpret_cast<std::uintptr_t>(info.lpBaseOfDll);
  active->pluginEnd = active->pluginStart + info.SizeOfImage;
#else
  Dl_info info{};
  if (dladdr(address, &info) == 0) return;
  struct Range {
    std::uintptr_t base, end;
  } range{reinterpret_cast<std::uintptr_t>(info.dli_fbase), 0};
  dl_iterate_phdr(
      [](dl_phdr_info* object, std::size_t, void* data) {
        auto* r = static_cast<Range*>(data);
        for (int i = 0; i < object->dlpi_phnum; ++i) {
          const auto& header = object->dlpi_phdr[i];
          if (header.p_type != PT_LOAD) continue;
          std::uintptr_t start = object->dlpi_addr + header.p_vaddr;
          if (start == r->base || (object->dlpi_addr == r->base && r->base != 0)) {
            std::uintptr_t end = start + header.p_memsz;
            if (end > r->end) r->end = end;
          }
        }
        return 0;
      },
      &range);
  active->pluginStart = range.base;
  active->pluginEnd = range.end;
#endif
}

void EnterHandler(const char* name, int callback, std::int64_t frame) {
  Record& r = *active;
  ++r.entries;
  ++r.handled;
  r.callback = callback;
  r.frame = frame;
  r.slot = -1;
  r.call[0] = '\0';
  CopyText(r.handler, sizeof r.handler, name);
}

void LeaveHandler() {
  Record& r = *active;
  r.callback = -2;
  r.slot = -1;
  r.handler[0] = '\0';
  r.call[0] = '\0';
}

void EnterSlot(int slot, const char* name, const std::uint32_t* words, std::size_t count) {
  Record& r = *active;
  ++r.entries;
  r.slot = slot;
  // The raw argument words until the host has decoded them: decoding reads
  // through the plug-in's pointers, and may be what crashes.
  int used = std::snprintf(r.call, sizeof r.call, "slot %d %s(raw", slot, name);
  for (std::size_t i = 0; i < count && used > 0 && std::size_t(used) < sizeof r.call; ++i) {
    used += std::snprintf(r.call + used, sizeof r.call - std::size_t(used), " 0x%08X",
                          unsigned(words[i]));
  }
  if (used > 0 && std::size_t(used) + 2 < sizeof r.call) {
    r.call[used] = ')';
    r.call[used + 1] = '\0';
  }
}

void DescribeSlot(const std::string& call) {
  CopyText(active->call, sizeof active->call, call.c_str());
}

void LeaveSlot() {
  active->slot = -1;
  active->call[0] = '\0';
}

std::string Describe(const Record& record) {
  std::string text;
  if (record.handler[0] != '\0') {
    text = std::string("in ") + record.handler;
    if (record.callback >= 0) text += " (frame " + std::to_string(record.frame) + ")";
  } else {
    text = "in the host, outside the plug-in's handlers";
  }
  if (record.slot >= 0) text += ", serving " + std::string(record.call);
  return text;
}

}  // namespace standin::progress
