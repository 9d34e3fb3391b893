#include "host/calls/progress.h"

#include "host/internal/module_imports.h"

#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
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
  // The C library's, a word or more at a time (both safe in a signal handler).
  std::size_t length = text != nullptr && size > 1 ? strnlen(text, size - 1) : 0;
  if (length != 0) std::memcpy(field, text, length);
  field[length] = '\0';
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
  // Arguments kept where that process's host kept them are not here.
  if (record->args == kArgsInHost) record->args = -1;
  record->handler[sizeof record->handler - 1] = '\0';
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
  auto base = reinterpret_cast<std::uintptr_t>(module);
  std::uintptr_t size = imports::ImageSize(base);
  if (size == 0) return;
  active->pluginStart = base;
  active->pluginEnd = base + size;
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
  CopyText(r.handler, sizeof r.handler, name);
}

void LeaveHandler() {
  Record& r = *active;
  r.callback = -2;
  r.slot = -1;
  r.handler[0] = '\0';
}

void EnterSlot(int slot, const std::uint32_t* words, std::size_t count) {
  Record& r = *active;
  ++r.entries;
  r.slot = slot;
  // The raw argument words until the host has decoded them: decoding reads
  // through the plug-in's pointers, and may be what crashes.
  if (count > kSlotWords) count = kSlotWords;
  for (std::size_t i = 0; i < count; ++i) r.words[i] = words[i];  // a few: no call
  r.wordCount = std::uint32_t(count);
  r.args = -1;
}

namespace {
// The decoded arguments of the slot being served, where the record says
// they are the host's own (args kArgsInHost); those the host wrote over
// since (hostKept's bits) by the kind they had, one that needs no value.
std::span<const Arg> hostArgs;
std::uint32_t hostKept = 0;
Arg::Kind hostKinds[kSlotArgs];

// Copies `args` into the record, those with a bit in `was` by the kind in
// `kinds` they had.
void KeepSlotArgs(std::span<const Arg> args, std::uint32_t was = 0,
                  const Arg::Kind* kinds = nullptr) {
  Record& r = *active;
  std::size_t count = args.size() < kSlotArgs ? args.size() : kSlotArgs;
  std::size_t textUsed = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Arg& arg = args[i];
    SlotArg& kept = r.arg[i];
    // Only what the argument's text is made of: CallText reads no other
    // field of its kind.
    kept.textStart = std::uint16_t(textUsed);
    kept.textLength = 0;
    if (was & (1u << i)) {
      kept.kind = std::int32_t(kinds[i]);
      continue;
    }
    kept.kind = std::int32_t(arg.kind);
    switch (arg.kind) {
      case Arg::Kind::kInteger:
      case Arg::Kind::kTag:
        kept.integer = arg.integer;
        continue;
      case Arg::Kind::kReal:
        kept.values[0] = arg.real;
        continue;
      case Arg::Kind::kPosition:
        kept.values[0] = arg.position.x;
        kept.values[1] = arg.position.y;
        kept.values[2] = arg.position.altitude;
        continue;
      case Arg::Kind::kOrientation:
        kept.values[0] = arg.orientation.first;
        kept.values[1] = arg.orientation.heading;
        kept.values[2] = arg.orientation.third;
        continue;
      case Arg::Kind::kObject:
        kept.integer = arg.integer;
        break;
      case Arg::Kind::kText:
        break;
      default:
        continue;
    }
    // Each text begins past the ones before it, and the call's text is
    // longer than all of them together: what is cut here the call's text
    // would have cut too.
    std::size_t length = arg.text.size();
    if (length > sizeof r.texts - textUsed) length = sizeof r.texts - textUsed;
    std::memcpy(r.texts + textUsed, arg.text.data(), length);
    kept.textLength = std::uint16_t(length);
    textUsed += length;
  }
  r.args = std::int32_t(count);
}
}  // namespace

void DescribeSlot(std::span<const Arg> args) {
  // A record another process reads holds the arguments themselves; this
  // process's own reads them where the host keeps them.
  if (active == mapped) return KeepSlotArgs(args);
  hostArgs = args;
  hostKept = 0;
  active->args = kArgsInHost;
}

void KeepSlotArgIfInHost(std::size_t arg) {
  if (active->args != kArgsInHost || arg >= hostArgs.size()) return;
  Arg::Kind kind = hostArgs[arg].kind;
  // What an output pointer is before the host fills it in.
  if (arg < kSlotArgs && (kind == Arg::Kind::kForeign || kind == Arg::Kind::kNull)) {
    hostKinds[arg] = kind;
    hostKept |= 1u << arg;
  } else {
    KeepSlotArgs(hostArgs, hostKept, hostKinds);
  }
}

void LeaveSlot() { active->slot = -1; }

void CallText(const Record& record, BoundedText& out) {
  if (record.slot < 0) return;
  AppendCallStart(out, HostEvent::Kind::kSlot, record.slot, SlotName(record.slot));
  if (record.args == kArgsInHost) {
    // Only ever in the record of this process, not one read from a file.
    for (std::size_t i = 0; i < hostArgs.size(); ++i) {
      if (i > 0) out.Add(", ");
      if (hostKept & (1u << i)) {
        ArgValue was;
        was.kind = hostKinds[i];
        AppendArgText(out, was);
      } else {
        AppendArgText(out, ArgValue::Of(hostArgs[i]));
      }
    }
  } else if (record.args < 0) {
    out.Add("raw");
    std::size_t count = record.wordCount < kSlotWords ? record.wordCount : kSlotWords;
    for (std::size_t i = 0; i < count; ++i) {
      char word[11] = {' ', '0', 'x'};
      for (int digit = 0; digit < 8; ++digit) {
        word[3 + digit] = "0123456789ABCDEF"[(record.words[i] >> (28 - 4 * digit)) & 0xF];
      }
      out.Add(std::string_view(word, sizeof word));
    }
  } else {
    std::size_t count = std::size_t(record.args) < kSlotArgs ? std::size_t(record.args) : kSlotArgs;
    for (std::size_t i = 0; i < count; ++i) {
      const SlotArg& kept = record.arg[i];
      ArgValue value;
      value.kind = Arg::Kind(kept.kind);
      value.integer = kept.integer;
      value.real = kept.values[0];
      value.position = {kept.values[0], kept.values[1], kept.values[2]};
      value.orientation = {kept.values[0], kept.values[1], kept.values[2]};
      std::size_t start = kept.textStart < sizeof record.texts ? kept.textStart : 0;
      std::size_t length = kept.textLength < sizeof record.texts - start
                               ? kept.textLength
                               : sizeof record.texts - start;
      value.text = std::string_view(record.texts + start, length);
      if (i > 0) out.Add(", ");
      AppendArgText(out, value);
    }
  }
  out.Add(')');
}

std::string Describe(const Record& record) {
  std::string text;
  if (record.handler[0] != '\0') {
    text = std::string("in ") + record.handler;
    if (record.callback >= 0) text += " (frame " + std::to_string(record.frame) + ")";
  } else {
    text = "in the host, outside the plug-in's handlers";
  }
  if (record.slot >= 0) {
    char call[kCallTextSize];
    BoundedText out(call, sizeof call);
    CallText(record, out);
    text += ", serving ";
    text += call;
  }
  return text;
}

}  // namespace standin::progress
