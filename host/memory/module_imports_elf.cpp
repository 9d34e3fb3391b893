// The loaded modules and their imports on Linux: the dynamic loader's list
// of modules (dl_iterate_phdr), and each module's dynamic section, read
// where the loader mapped it.
#include "host/internal/module_imports.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace standin::imports {

static_assert(sizeof(void*) == 4, "32-bit x86 modules, with Elf32_Rel relocations");

namespace {

// A module's program headers, as the loader mapped them.
struct Headers {
  const Elf32_Phdr* phdr = nullptr;
  int count = 0;
};

std::optional<Headers> HeadersOf(const Module& module) {
  struct Search {
    const Module* module;
    std::optional<Headers> found;
  } search{&module, std::nullopt};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto* wanted = static_cast<Search*>(data);
        const char* name = info->dlpi_name != nullptr ? info->dlpi_name : "";
        if (info->dlpi_addr != wanted->module->base || wanted->module->path != name) return 0;
        wanted->found = Headers{info->dlpi_phdr, info->dlpi_phnum};
        return 1;
      },
      &search);
  return search.found;
}

std::uintptr_t PageSize() { return std::uintptr_t(sysconf(_SC_PAGESIZE)); }

// A loaded module's image: its dynamic section, the tables it points to, and
// the protection of its pages.
class Image {
 public:
  explicit Image(const Module& module) : base_(module.base) {
    std::optional<Headers> headers = HeadersOf(module);
    if (!headers) return;
    headers_ = *headers;
    const Elf32_Dyn* dynamic = nullptr;
    low_ = ~std::uintptr_t{0};
    for (int i = 0; i < headers_.count; ++i) {
      const Elf32_Phdr& header = headers_.phdr[i];
      if (header.p_type == PT_LOAD) {
        low_ = std::min<std::uintptr_t>(low_, base_ + header.p_vaddr);
        high_ = std::max<std::uintptr_t>(high_, base_ + header.p_vaddr + header.p_memsz);
      } else if (header.p_type == PT_DYNAMIC) {
        dynamic = reinterpret_cast<const Elf32_Dyn*>(base_ + header.p_vaddr);
      } else if (header.p_type == PT_GNU_RELRO) {
        // The loader makes the whole pages of the range read-only once it
        // has relocated the module; a page the range only begins stays
        // writable.
        std::uintptr_t mask = ~(PageSize() - 1);
        relroBegin_ = (base_ + header.p_vaddr) & mask;
        relroEnd_ = (base_ + header.p_vaddr + header.p_memsz) & mask;
      }
    }
    if (dynamic == nullptr) return;
    for (const Elf32_Dyn* entry = dynamic; entry->d_tag != DT_NULL; ++entry) {
      switch (entry->d_tag) {
        case DT_SYMTAB:
          symbols_ = reinterpret_cast<const Elf32_Sym*>(Address(entry->d_un.d_ptr));
          break;
        case DT_STRTAB:
          strings_ = reinterpret_cast<const char*>(Address(entry->d_un.d_ptr));
          break;
        case DT_JMPREL:
          pltRelocations_ = reinterpret_cast<const Elf32_Rel*>(Address(entry->d_un.d_ptr));
          break;
        case DT_PLTRELSZ:
          pltBytes_ = entry->d_un.d_val;
          break;
        case DT_PLTREL:
          pltIsRel_ = entry->d_un.d_val == DT_REL;
          break;
        case DT_REL:
          relocations_ = reinterpret_cast<const Elf32_Rel*>(Address(entry->d_un.d_ptr));
          break;
        case DT_RELSZ:
          relocationBytes_ = entry->d_un.d_val;
          break;
        case DT_HASH:
          hash_ = reinterpret_cast<const std::uint32_t*>(Address(entry->d_un.d_ptr));
          break;
        case DT_GNU_HASH:
          gnuHash_ = reinterpret_cast<const std::uint32_t*>(Address(entry->d_un.d_ptr));
          break;
        default:
          break;
      }
    }
    valid_ = symbols_ != nullptr && strings_ != nullptr;
  }

  bool valid() const { return valid_; }

  // Calls visit(entry, name) for each GOT entry that a JUMP_SLOT or GLOB_DAT
  // relocation filled with the address of the symbol `name`.
  template <typename Visit>
  void EachImportEntry(Visit visit) const {
    if (pltIsRel_) EachImportEntry(pltRelocations_, pltBytes_, visit);
    EachImportEntry(relocations_, relocationBytes_, visit);
  }

  // Whether the module defines the symbol: looked up in its hash table, as
  // the loader looks it up.
  bool Defines(const char* name) const {
    std::uint32_t index = gnuHash_ != nullptr ? FindGnu(name) : FindSysv(name);
    if (index == 0) return false;
    const Elf32_Sym& symbol = symbols_[index];
    return symbol.st_shndx != SHN_UNDEF && symbol.st_value != 0;
  }

  // Writes each write's value into its entry, making each page writable
  // for its writes when it is not (once a page: a change of protection is
  // dear). Gives the writes made.
  std::vector<Replaced> Write(std::vector<Replaced> writes) const {
    std::sort(writes.begin(), writes.end(),
              [](const Replaced& a, const Replaced& b) { return a.entry < b.entry; });
    std::vector<Replaced> made;
    for (std::size_t first = 0; first < writes.size();) {
      std::uintptr_t page = PageOf(writes[first].entry);
      std::size_t end = first;
      while (end < writes.size() && PageOf(writes[end].entry) == page) ++end;
      int protection = Protection(page);
      bool closed = (protection & PROT_WRITE) == 0;
      if (!closed ||
          mprotect(reinterpret_cast<void*>(page), PageSize(), protection | PROT_WRITE) == 0) {
        for (std::size_t i = first; i < end; ++i) {
          *writes[i].entry = writes[i].replacement;
          made.push_back(writes[i]);
        }
        if (closed) mprotect(reinterpret_cast<void*>(page), PageSize(), protection);
      }
      first = end;
    }
    return made;
  }

 private:
  // The loader relocates the dynamic section's addresses where it may write
  // it (glibc on i386 does); elsewhere they are still offsets from the base.
  std::uintptr_t Address(Elf32_Addr address) const {
    if (address >= low_ && address < high_) return address;
    return base_ + address;
  }

  template <typename Visit>
  void EachImportEntry(const Elf32_Rel* table, std::size_t bytes, Visit& visit) const {
    if (table == nullptr) return;
    for (std::size_t i = 0; i < bytes / sizeof(Elf32_Rel); ++i) {
      const Elf32_Rel& relocation = table[i];
      unsigned type = ELF32_R_TYPE(relocation.r_info);
      unsigned symbol = ELF32_R_SYM(relocation.r_info);
      if ((type != R_386_JMP_SLOT && type != R_386_GLOB_DAT) || symbol == 0) continue;
      visit(reinterpret_cast<void**>(base_ + relocation.r_offset),
            strings_ + symbols_[symbol].st_name);
    }
  }

  static std::uintptr_t PageOf(void** entry) {
    return reinterpret_cast<std::uintptr_t>(entry) & ~(PageSize() - 1);
  }

  // The page's protection once the loader is done with the module.
  int Protection(std::uintptr_t page) const {
    if (page >= relroBegin_ && page < relroEnd_) return PROT_READ;
    for (int i = 0; i < headers_.count; ++i) {
      const Elf32_Phdr& header = headers_.phdr[i];
      std::uintptr_t start = (base_ + header.p_vaddr) & ~(PageSize() - 1);
      if (header.p_type != PT_LOAD || page < start ||
          page >= base_ + header.p_vaddr + header.p_memsz)
        continue;
      return ((header.p_flags & PF_R) != 0 ? PROT_READ : 0) |
             ((header.p_flags & PF_W) != 0 ? PROT_WRITE : 0) |
             ((header.p_flags & PF_X) != 0 ? PROT_EXEC : 0);
    }
    return PROT_READ;
  }

  std::uint32_t FindGnu(const char* name) const {
    std::uint32_t hash = 5381;
    for (const char* c = name; *c != '\0'; ++c) hash = hash * 33 + std::uint8_t(*c);
    std::uint32_t buckets = gnuHash_[0], first = gnuHash_[1], bloomWords = gnuHash_[2];
    const std::uint32_t* bucket = gnuHash_ + 4 + bloomWords;  // 32-bit bloom words
    const std::uint32_t* chain = bucket + buckets;
    std::uint32_t index = bucket[hash % buckets];
    if (index < first) return 0;
    for (;; ++index) {
      std::uint32_t entry = chain[index - first];
      if ((entry | 1) == (hash | 1) && std::strcmp(strings_ + symbols_[index].st_name, name) == 0)
        return index;
      if ((entry & 1) != 0) return 0;
    }
  }

  std::uint32_t FindSysv(const char* name) const {
    if (hash_ == nullptr) return 0;
    std::uint32_t hash = 0;
    for (const char* c = name; *c != '\0'; ++c) {
      hash = (hash << 4) + std::uint8_t(*c);
      std::uint32_t high = hash & 0xF0000000u;
      if (high != 0) hash ^= high >> 24;
      hash &= ~high;
    }
    std::uint32_t buckets = hash_[0];
    const std::uint32_t* bucket = hash_ + 2;
    const std::uint32_t* chain = bucket + buckets;
    for (std::uint32_t index = bucket[hash % buckets]; index != 0; index = chain[index]) {
      if (std::strcmp(strings_ + symbols_[index].st_name, name) == 0) return index;
    }
    return 0;
  }

  std::uintptr_t base_;
  Headers headers_;
  std::uintptr_t low_ = 0, high_ = 0;
  std::uintptr_t relroBegin_ = 0, relroEnd_ = 0;
  const Elf32_Sym* symbols_ = nullptr;
  const char* strings_ = nullptr;
  const Elf32_Rel* pltRelocations_ = nullptr;
  std::size_t pltBytes_ = 0;
  bool pltIsRel_ = false;
  const Elf32_Rel* relocations_ = nullptr;
  std::size_t relocationBytes_ = 0;
  const std::uint32_t* hash_ = nullptr;
  const std::uint32_t* gnuHash_ = nullptr;
  bool valid_ = false;
};

}  // namespace

std::vector<Module> Loaded() {
  std::vector<Module> modules;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        static_cast<std::vector<Module>*>(data)->push_back(
            Module{info->dlpi_name != nullptr ? info->dlpi_name : "", info->dlpi_addr});
        return 0;
      },
      &modules);
  return modules;
}

std::optional<Module> Named(void* handle) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return std::nullopt;
  return Module{map->l_name != nullptr ? map->l_name : "", map->l_addr};
}

std::uint64_t Loads() {
  std::uint64_t loads = 0;
  // The first module is enough: each carries the loader's count.
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t size, void* data) {
        if (size >= offsetof(dl_phdr_info, dlpi_adds) + sizeof info->dlpi_adds) {
          *static_cast<std::uint64_t*>(data) = info->dlpi_adds;
        }
        return 1;
      },
      &loads);
  return loads;
}

bool Defines(const Module& module, std::span<const char* const> names) {
  Image image(module);
  if (!image.valid()) return false;
  for (const char* name : names) {
    if (image.Defines(name)) return true;
  }
  return false;
}

bool OfTheSystem(const Module& module) {
  for (const char* folder : {"/lib/", "/lib32/", "/usr/lib/", "/usr/lib32/"}) {
    if (module.path.starts_with(folder)) return true;
  }
  return false;
}

std::vector<Replaced> Replace(const Module& module, const Chooser& choose) {
  std::vector<Replaced> writes;
  Image image(module);
  if (!image.valid()) return writes;
  image.EachImportEntry([&](void** entry, const char* name) {
    void* current = *entry;
    void* replacement = choose("", name, current);
    if (replacement == nullptr || replacement == current) return;
    writes.push_back(Replaced{entry, current, replacement});
  });
  return image.Write(std::move(writes));
}

void PutBack(const Module& module, const std::vector<Replaced>& replaced) {
  Image image(module);
  std::vector<Replaced> writes;
  for (const Replaced& entry : replaced) {
    if (*entry.entry == entry.replacement) {
      writes.push_back(Replaced{entry.entry, entry.replacement, entry.original});
    }
  }
  image.Write(std::move(writes));
}

}  // namespace standin::imports
#endif
