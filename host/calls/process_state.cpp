#include "host/calls/process_state.h"

#include "common/printf.h"
#include "host/calls/call_stack.h"
#include "host/internal/module_imports.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <set>

#include <emmintrin.h>

#if defined(_WIN32)
#include <windows.h>
// windows.h first.
#include <io.h>
#include <sys/stat.h>
#include <tlhelp32.h>

#include <csignal>
#else
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <locale.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;
#endif

namespace standin {

namespace {

std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (u < 0x20 || u == 0x7F) {
      quoted += common::Printf("\\x%02x", unsigned(u));
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

// FNV-1a over 32-bit words.
std::uint64_t Mix(std::uint64_t digest, std::uint32_t word) {
  return (digest ^ word) * 0x100000001B3ull;
}
constexpr std::uint64_t kDigestStart = 0xCBF29CE484222325ull;

// The variables, "NAME=value" each, of an environment as a list.
std::vector<std::string> CrtVariables() {
  std::vector<std::string> variables;
#if defined(_WIN32)
  char** list = _environ;
#else
  char** list = environ;
#endif
  for (char** at = list; at != nullptr && *at != nullptr; ++at) variables.emplace_back(*at);
  std::sort(variables.begin(), variables.end());
  return variables;
}

// The list of the environment whose digest (CrtDigest) is `digest`, made
// once for each digest in turn: a host that loads a plug-in again and again
// (a fuzzer, thousands of times) lists the same environment at each load.
std::shared_ptr<const std::vector<std::string>> CrtVariablesListed(std::uint64_t digest) {
  static std::uint64_t listed = 0;
  static std::shared_ptr<const std::vector<std::string>> list;
  if (!list || digest != listed) {
    list = std::make_shared<const std::vector<std::string>>(CrtVariables());
    listed = digest;
  }
  return list;
}

// Whether `count` pointers at `a` and `b` are the same, 32 bytes a turn:
// some half of what the C library's memcmp takes over a list this short,
// which it reaches through a call and a choice of its ways. SSE2 is there on
// every processor the host runs on (as the stack measure's, see there).
#if defined(__GNUC__) || defined(__clang__)
__attribute__((target("sse2")))
#endif
bool SamePointers(char* const* a, char* const* b, std::size_t count) {
  const char* x = reinterpret_cast<const char*>(a);
  const char* y = reinterpret_cast<const char*>(b);
  const std::size_t bytes = count * sizeof(char*);
  std::size_t at = 0;
  __m128i same = _mm_set1_epi32(-1);
  for (; at + 32 <= bytes; at += 32) {
    __m128i first = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + at)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + at)));
    __m128i second =
        _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + at + 16)),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + at + 16)));
    same = _mm_and_si128(same, _mm_and_si128(first, second));
  }
  if (_mm_movemask_epi8(same) != 0xFFFF) return false;
  for (std::size_t i = at / sizeof(char*); i < count; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The environment digest: the list's address and its entries' (setenv,
// putenv and unsetenv change them); reading every text would cost a
// microsecond a call. The entries last digested are kept, and the digest
// made again only when the list differs from them.
std::uint64_t CrtDigest() {
#if defined(_WIN32)
  char** list = _environ;
#else
  char** list = environ;
#endif
  struct Seen {
    bool known = false;
    char** list = nullptr;
    std::vector<char*> entries;
    std::uint64_t digest = 0;
  };
  // Never destroyed: the host looks at the process from its exit handlers
  // too (an unload at exit), after the destructors of statics have run.
  static Seen& seen = *new Seen;
  if (seen.known && list == seen.list) {
    if (list == nullptr) return seen.digest;
    // No entry kept is null, so a shorter list differs within the kept
    // ones; one compare of the pointers, a tenth of comparing them in turn.
    // The same list is no shorter in memory than when it was kept: the C
    // library takes a variable out in place, and adds one in a new list.
    std::size_t kept = seen.entries.size();
    if ((kept == 0 || SamePointers(list, seen.entries.data(), kept)) && list[kept] == nullptr) {
      return seen.digest;
    }
  }
  std::uint64_t digest = Mix(kDigestStart, std::uint32_t(reinterpret_cast<std::uintptr_t>(list)));
  seen.entries.clear();
  for (char** at = list; at != nullptr && *at != nullptr; ++at) {
    digest = Mix(digest, std::uint32_t(reinterpret_cast<std::uintptr_t>(*at)));
    seen.entries.push_back(*at);
  }
  seen.known = true;
  seen.list = list;
  seen.digest = digest;
  return digest;
}

#if defined(_WIN32)
// The system's block, which SetEnvironmentVariable changes and the C
// runtime's getenv does not read.
std::vector<std::string> SystemVariables() {
  std::vector<std::string> variables;
  char* block = GetEnvironmentStringsA();
  if (block == nullptr) return variables;
  for (const char* at = block; *at != '\0'; at += std::strlen(at) + 1) variables.emplace_back(at);
  FreeEnvironmentStringsA(block);
  std::sort(variables.begin(), variables.end());
  return variables;
}

// The digest of the block's text, taken again only when the text is not the
// one last digested: a compare costs a tenth of the digest (under wine the
// block holds every variable of the Unix environment too).
std::uint64_t SystemDigest() {
  static std::wstring& lastBlock = *new std::wstring;  // never destroyed, as CrtDigest's
  static std::uint64_t lastDigest = 0;
  static bool taken = false;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return 0;
  const wchar_t* end = block;
  while (end[0] != 0 || end[1] != 0) ++end;
  std::size_t length = std::size_t(end - block);
  if (!taken || length != lastBlock.size() || std::wmemcmp(block, lastBlock.data(), length) != 0) {
    std::uint64_t digest = kDigestStart;
    for (const wchar_t* at = block; at != end; ++at) digest = Mix(digest, std::uint32_t(*at));
    lastBlock.assign(block, length);
    lastDigest = digest;
    taken = true;
  }
  FreeEnvironmentStringsW(block);
  return lastDigest;
}
#endif

#if defined(_WIN32)
// The count of the process's handles; -1 where the system does not count
// them (wine answers 0).
long HandleCount() {
  DWORD handles = 0;
  return GetProcessHandleCount(GetCurrentProcess(), &handles) && handles > 0 ? long(handles) : -1;
}

// The value the next handle opened gets: where handles are not counted
// (wine), the lowest free one, which a handle the plug-in opens takes.
std::uintptr_t NextHandle() {
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &copy, 0,
                       FALSE, DUPLICATE_SAME_ACCESS)) {
    return 0;
  }
  CloseHandle(copy);
  return reinterpret_cast<std::uintptr_t>(copy);
}

// Whether `handle` names an object of the process.
bool HandleInUse(std::uintptr_t handle) {
  DWORD flags = 0;
  return GetHandleInformation(reinterpret_cast<HANDLE>(handle), &flags) != 0;
}

// ntdll's NtQueryInformationThread, and what its ThreadBasicInformation (0)
// answers.
using QueryThread = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
struct ThreadBasicInformation {
  LONG exitStatus;  // STILL_ACTIVE while it runs
  void* teb;
  void* process;  // its client id: process and thread
  void* thread;
  ULONG_PTR affinity;
  LONG priority, basePriority;
};
QueryThread QueryThreadFunction() {
  static const auto query = reinterpret_cast<QueryThread>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
  return query;
}

// ntdll's NtGetNextThread: the process's thread after `thread` (the first
// when null), opened with `access`.
using NextThread = LONG(WINAPI*)(HANDLE, HANDLE, ACCESS_MASK, ULONG, ULONG, HANDLE*);
NextThread NextThreadFunction() {
  static const auto next = reinterpret_cast<NextThread>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtGetNextThread")));
  return next;
}

// Whether the thread `thread` (a handle) still runs.
bool StillRuns(HANDLE thread) {
  const QueryThread query = QueryThreadFunction();
  ThreadBasicInformation basic{};
  return query != nullptr && query(thread, 0, &basic, sizeof basic, nullptr) == 0 &&
         basic.exitStatus == STILL_ACTIVE;
}

// The ids of the process's threads that still run. Asked of the process
// alone, a thread at a time (NtGetNextThread, one question each): a
// system-wide snapshot (CreateToolhelp32Snapshot) lists every thread of
// every process, and under wine takes about 11 ms. With `held`, each
// running thread's handle is kept open there with its id, in the list's
// order, for HeldThreads.
std::set<std::uint32_t> ThreadIds(std::vector<HANDLE>* held = nullptr,
                                  std::vector<std::uint32_t>* heldIds = nullptr) {
  const NextThread next = NextThreadFunction();
  const QueryThread query = QueryThreadFunction();
  std::set<std::uint32_t> ids;
  if (next != nullptr && query != nullptr) {
    HANDLE thread = nullptr, following = nullptr;
    bool kept = false;
    while (next(GetCurrentProcess(), thread, THREAD_QUERY_LIMITED_INFORMATION, 0, 0, &following) ==
           0) {
      if (thread != nullptr && !kept) CloseHandle(thread);
      thread = following;
      kept = false;
      // One that has ended but is still held open is not running.
      ThreadBasicInformation basic{};
      if (query(thread, 0, &basic, sizeof basic, nullptr) == 0 &&
          basic.exitStatus == STILL_ACTIVE) {
        auto id = std::uint32_t(reinterpret_cast<std::uintptr_t>(basic.thread));
        ids.insert(id);
        if (held != nullptr) {
          held->push_back(thread);
          heldIds->push_back(id);
          kept = true;
        }
      }
    }
    if (thread != nullptr && !kept) CloseHandle(thread);
    return ids;
  }
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ids.insert(entry.th32ThreadID);
  }
  CloseHandle(snapshot);
  return ids;
}

// Whether a thread follows `thread` in the process's list.
bool Follows(HANDLE thread) {
  const NextThread next = NextThreadFunction();
  HANDLE following = nullptr;
  LONG status =
      next(GetCurrentProcess(), thread, THREAD_QUERY_LIMITED_INFORMATION, 0, 0, &following);
  if (status == 0) CloseHandle(following);
  constexpr LONG kNoMoreEntries = LONG(0x8000001A);
  return status != kNoMoreEntries;
}

// Whether a thread may have started since the list whose last thread is
// `last` (held open) was made: the system puts a thread it starts at the
// end of the process's list, so while that thread still runs and none
// follows it, every thread that runs now was on the list. Two questions of
// the system where a list takes three a thread (under wine, round trips to
// its server); true when it cannot tell.
bool ThreadsStartedSince(HANDLE last) {
  return last == nullptr || NextThreadFunction() == nullptr || !StillRuns(last) || Follows(last);
}

// The threads listed before the last load, each held open, in the list's
// order. Where the process's handles are not counted (wine) they are held
// from one load to the next: while each still runs and none follows the
// last, the threads that run are those held, and the next load's list takes
// a question a thread but the host's own and one more, where reading it
// again takes three a thread. Where handles are counted they are let go at
// the unload, so that a load leaves the count as it found it. Each list
// read again, or let go, is a new generation: a watch holds the last
// thread of its own generation only.
class HeldThreads {
 public:
  // The ids of the threads that run now: those held, or the list read again.
  const std::vector<std::uint32_t>& Current() {
    if (!StillCurrent()) {
      Release();
      if (NextThreadFunction() != nullptr) {
        ThreadIds(&handles_, &ids_);
      } else {
        // Listed by a snapshot: nothing is held, and the next load lists again.
        std::set<std::uint32_t> all = ThreadIds();
        ids_.assign(all.begin(), all.end());
      }
    }
    return ids_;
  }
  HANDLE Last() const { return handles_.empty() ? nullptr : handles_.back(); }
  std::uint64_t generation() const { return generation_; }
  void Release() {
    for (HANDLE thread : handles_) CloseHandle(thread);
    handles_.clear();
    ids_.clear();
    ++generation_;
  }

 private:
  bool StillCurrent() const {
    if (handles_.empty()) return false;
    const DWORD self = GetCurrentThreadId();
    for (std::size_t i = 0; i < handles_.size(); ++i) {
      if (ids_[i] != self && !StillRuns(handles_[i])) return false;
    }
    return !Follows(handles_.back());
  }

  std::vector<HANDLE> handles_;
  std::vector<std::uint32_t> ids_;
  std::uint64_t generation_ = 0;
};
HeldThreads& Held() {
  static HeldThreads& held = *new HeldThreads;  // never destroyed: hosts may unload at exit
  return held;
}
#endif

std::string NameOf(const std::string& variable) {
  // A Windows block holds entries such as "=C:=C:\\" that begin with '='.
  std::size_t equals = variable.find('=', 1);
  return variable.substr(0, equals);
}

// "VANTOREL_X set to "1" (unset before), HOME changed ("/a" before, "/b"
// after)": what differs between two sorted lists, three at most.
std::string EnvironmentChanges(const std::vector<std::string>& before,
                               const std::vector<std::string>& after) {
  std::map<std::string, std::string> old, now;
  for (const std::string& v : before)
    old[NameOf(v)] = v.substr(std::min(v.size(), NameOf(v).size() + 1));
  for (const std::string& v : after)
    now[NameOf(v)] = v.substr(std::min(v.size(), NameOf(v).size() + 1));
  std::vector<std::string> parts;
  for (const auto& [name, value] : now) {
    auto was = old.find(name);
    if (was == old.end()) {
      parts.push_back(name + " set to " + Quoted(value) + " (unset before)");
    } else if (was->second != value) {
      parts.push_back(name + " changed (" + Quoted(was->second) + " before, " + Quoted(value) +
                      " after)");
    }
  }
  for (const auto& [name, value] : old) {
    if (now.find(name) == now.end())
      parts.push_back(name + " removed (" + Quoted(value) + " before)");
  }
  std::string text;
  for (std::size_t i = 0; i < parts.size() && i < 3; ++i) text += (i ? ", " : "") + parts[i];
  if (parts.size() > 3) text += common::Printf(" and %zu more", parts.size() - 3);
  return text.empty() ? "a variable replaced by an equal one" : text;
}

// A setlocale(LC_ALL, 0) text: one name for every category ("C"), or
// "LC_CTYPE=C;LC_NUMERIC=de_DE.UTF-8;..." where they differ.
struct LocaleText {
  std::string all;  // when one name holds for every category
  std::map<std::string, std::string> categories;

  explicit LocaleText(const std::string& text) {
    if (text.find('=') == std::string::npos) {
      all = text;
      return;
    }
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find(';', at);
      if (end == std::string::npos) end = text.size();
      std::string part = text.substr(at, end - at);
      std::size_t equals = part.find('=');
      if (equals != std::string::npos) categories[part.substr(0, equals)] = part.substr(equals + 1);
      at = end + 1;
    }
  }
  std::string Of(const std::string& category) const {
    auto found = categories.find(category);
    return found != categories.end() ? found->second : all;
  }
};

std::string LocaleChanges(const std::string& before, const std::string& after) {
  LocaleText old(before), now(after);
  std::set<std::string> names = {"LC_NUMERIC", "LC_CTYPE", "LC_COLLATE", "LC_TIME", "LC_MONETARY"};
  for (const auto& [name, value] : old.categories) names.insert(name);
  for (const auto& [name, value] : now.categories) names.insert(name);
  std::string text;
  auto add = [&](const std::string& name) {
    std::string from = old.Of(name), to = now.Of(name);
    if (from != to)
      text += (text.empty() ? "" : ", ") + name + " " + Quoted(from) + " -> " + Quoted(to);
  };
  add("LC_NUMERIC");  // first: it is what changes the host's numbers
  for (const std::string& name : names) {
    if (name != "LC_NUMERIC") add(name);
  }
  return text.empty() ? Quoted(before) + " -> " + Quoted(after) : text;
}

#if !defined(_WIN32)
std::string SignalText(int signal) {
  const char* name = sigabbrev_np(signal);
  if (name != nullptr) return std::string("SIG") + name;
  if (signal >= SIGRTMIN && signal <= SIGRTMAX)
    return common::Printf("SIGRTMIN+%d", signal - SIGRTMIN);
  return common::Printf("signal %d", signal);
}

// Signal n is bit n - 1 of the set's first two words, as the C library
// keeps it (asking sigismember for each cost some 600 instructions a call).
std::uint64_t SignalBits(const sigset_t& set) {
  static_assert(sizeof set >= sizeof(std::uint64_t));
  std::uint64_t bits;
  std::memcpy(&bits, &set, sizeof bits);
  return bits;
}

std::string SignalList(std::uint64_t bits) {
  int count = 0;
  std::string names;
  for (int signal = 1; signal <= 64; ++signal) {
    if (!(bits & (1ull << (signal - 1)))) continue;
    if (++count <= 6) names += (names.empty() ? "" : " ") + SignalText(signal);
  }
  if (count > 6) names += common::Printf(" and %d more (%d signals)", count - 6, count);
  return names;
}

int LowestFreeDescriptor() {
  for (int open : {0, 1, 2}) {
    int copy = fcntl(open, F_DUPFD_CLOEXEC, 0);
    if (copy >= 0) {
      close(copy);
      return copy;
    }
  }
  return -1;
}

std::string DescriptorTarget(int descriptor) {
  char path[64], target[512];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", descriptor);
  ssize_t length = readlink(path, target, sizeof target - 1);
  if (length <= 0) return "";
  target[length] = '\0';
  return target;
}

std::set<std::uint32_t> ThreadIds() {
  std::set<std::uint32_t> ids;
  DIR* folder = opendir("/proc/self/task");
  if (folder == nullptr) return ids;
  while (dirent* entry = readdir(folder)) {
    if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
      ids.insert(std::uint32_t(std::strtoul(entry->d_name, nullptr, 10)));
  }
  closedir(folder);
  return ids;
}

std::string ReadSmallFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "re");
  if (file == nullptr) return "";
  char text[512];
  std::size_t got = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  text[got] = '\0';
  std::string result = text;
  while (!result.empty() && (result.back() == '\n' || result.back() == ' ')) result.pop_back();
  return result;
}

// Whether a thread listed in /proc/self/task still runs: a thread that was
// joined can stay listed for a moment after pthread_join returns (the kernel
// wakes the joiner before it takes the thread out of the list), and then
// shows as a zombie or not at all. A thread that runs on for 20 ms runs.
bool StillRuns(std::uint32_t id) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (attempt > 0) usleep(1000);
    std::string stat = ReadSmallFile(common::Printf("/proc/self/task/%u/stat", unsigned(id)));
    std::size_t end = stat.rfind(')');
    if (end == std::string::npos || end + 2 >= stat.size()) return false;
    char state = stat[end + 2];
    if (state == 'Z' || state == 'X' || state == 'x') return false;
  }
  return true;
}

// The stack pointer of a thread blocked in the kernel, from its syscall
// file ("nr args... sp pc"); 0 while it runs.
std::uintptr_t BlockedStackPointer(std::uint32_t id) {
  std::string text = ReadSmallFile(common::Printf("/proc/self/task/%u/syscall", unsigned(id)));
  std::vector<std::string> words;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  if (words.size() < 3) return 0;
  return std::uintptr_t(std::strtoul(words[words.size() - 2].c_str(), nullptr, 16));
}

// The end of the mapping that holds `address`.
std::uintptr_t MappingEnd(std::uintptr_t address) {
  std::FILE* maps = std::fopen("/proc/self/maps", "re");
  if (maps == nullptr) return 0;
  char line[512];
  std::uintptr_t found = 0;
  while (std::fgets(line, sizeof line, maps) != nullptr) {
    unsigned long start = 0, end = 0;
    if (std::sscanf(line, "%lx-%lx", &start, &end) == 2 && address >= start && address < end) {
      found = end;
      break;
    }
  }
  std::fclose(maps);
  return found;
}
#endif

}  // namespace

struct ProcessWatch::Disposition {
  int signal;
  std::uintptr_t handler;
#if !defined(_WIN32)
  struct sigaction action;
#endif
};

ProcessWatch::ProcessWatch() = default;
ProcessWatch::~ProcessWatch() {
#if defined(_WIN32)
  // A load that failed, or a host gone without its unload.
  if (lastThread_ != nullptr && handlesBefore_ >= 0 && Held().generation() == heldGeneration_)
    Held().Release();
#endif
}

ProcessWatch::Snapshot ProcessWatch::Before(bool fresh) {
  // What takes system calls (the folder, umask, signal mask, descriptors) is
  // as the last call left it, the host having put back what it changed: the
  // host changes none of it between its calls. The rest is read again.
  Snapshot s;
  if (lastValid_ && !fresh) {
    s = last_;
    s.crtEnvironment = CrtDigest();
#if defined(_WIN32)
    s.environment = SystemDigest();
#else
    s.threadLocale = uselocale(locale_t(nullptr));
#endif
    // Most often the same text: compared in one pass, not copied.
    const char* all = std::setlocale(LC_ALL, nullptr);
    if (all == nullptr) {
      s.locale.clear();
    } else if (std::strcmp(s.locale.c_str(), all) != 0) {
      s.locale = all;
    }
  } else {
    s = Take();
  }
  // The lists to name a change by, when the host changed them since.
  if (s.crtEnvironment != lastCrtDigest_) {
    crtEnvironment_ = CrtVariablesListed(s.crtEnvironment);
    lastCrtDigest_ = s.crtEnvironment;
  }
#if defined(_WIN32)
  if (s.environment != lastDigest_) {
    environment_ = SystemVariables();
    lastDigest_ = s.environment;
  }
#endif
  return s;
}

ProcessWatch::Snapshot ProcessWatch::Take() {
  Snapshot s;
#if defined(_WIN32)
  char folder[MAX_PATH * 2] = {};
  GetCurrentDirectoryA(sizeof folder, folder);
  s.folder = Folder(folder);
  int mask = _umask(0);
  _umask(mask);
  s.umask = std::uint32_t(mask);
  s.environment = SystemDigest();
#else
  char folder[4096];
  s.folder = Folder(getcwd(folder, sizeof folder) != nullptr ? folder : "");
  mode_t mask = umask(0);
  umask(mask);
  s.umask = std::uint32_t(mask);
  s.threadLocale = uselocale(locale_t(nullptr));
  sigset_t blocked;
  pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
  s.signalMask = SignalBits(blocked);
  s.lowestFreeDescriptor = LowestFreeDescriptor();
#endif
  s.crtEnvironment = CrtDigest();
  if (const char* all = std::setlocale(LC_ALL, nullptr)) s.locale = all;
  return s;
}

std::shared_ptr<const std::string> ProcessWatch::Folder(const char* text) const {
  // One pass over both texts, not a length and then a compare.
  if (last_.folder != nullptr && std::strcmp(last_.folder->c_str(), text) == 0) return last_.folder;
  return std::make_shared<const std::string>(text);
}

namespace {
const std::string& Text(const std::shared_ptr<const std::string>& text) {
  static const std::string empty;
  return text != nullptr ? *text : empty;
}
}  // namespace

bool ProcessWatch::Snapshot::operator==(const Snapshot& other) const {
  return (folder == other.folder || Text(folder) == Text(other.folder)) && umask == other.umask &&
         environment == other.environment && crtEnvironment == other.crtEnvironment &&
         locale == other.locale && threadLocale == other.threadLocale &&
         signalMask == other.signalMask && lowestFreeDescriptor == other.lowestFreeDescriptor;
}

std::vector<std::string> ProcessWatch::After(const char* entry, std::int64_t frame,
                                             const Snapshot& before) {
  std::vector<std::string> changes;
  Snapshot after = Take();
  if (after == before) {
    // Nearly every call: the next begins from this, nothing to put back.
    last_ = std::move(after);
    lastValid_ = true;
    return changes;
  }
  // What the next call begins from: this, with what the host puts back below.
  last_ = after;
  last_.folder = before.folder;
  last_.umask = before.umask;
  last_.locale = before.locale;
  last_.threadLocale = before.threadLocale;
  last_.signalMask = before.signalMask;
  lastValid_ = true;
  const std::string call =
      frame >= 0 ? common::Printf("%s (frame %lld)", entry, static_cast<long long>(frame)) : entry;
  const std::string& folderBefore = Text(before.folder);
  const std::string& folderAfter = Text(after.folder);
  if (folderAfter != folderBefore && Report(kFolder)) {
    changes.push_back(call + " changed the working folder: " + Quoted(folderBefore) + " before, " +
                      Quoted(folderAfter) +
                      " after; the host opens its own files by paths relative to it, and the "
                      "host put it back");
  }
  if (folderAfter != folderBefore) {
#if defined(_WIN32)
    SetCurrentDirectoryA(folderBefore.c_str());
#else
    if (chdir(folderBefore.c_str()) != 0) {
    }
#endif
  }
  if (after.umask != before.umask) {
    if (Report(kUmask)) {
      changes.push_back(
          common::Printf("%s changed the umask: %04o before, %04o after; every file the "
                         "host creates from then on gets other permissions, and the host "
                         "put it back",
                         call.c_str(), unsigned(before.umask), unsigned(after.umask)));
    }
#if defined(_WIN32)
    _umask(int(before.umask));
#else
    umask(mode_t(before.umask));
#endif
  }
  if (after.crtEnvironment != before.crtEnvironment) {
    std::vector<std::string> now = CrtVariables();
    static const std::vector<std::string> none;
    const std::vector<std::string>& was = crtEnvironment_ ? *crtEnvironment_ : none;
    if (now != was && Report(kEnvironment)) {
#if defined(_WIN32)
      const char* which = "the C runtime's environment (getenv, which the host shares)";
#else
      const char* which = "the environment";
#endif
      changes.push_back(call + " changed " + which + ": " + EnvironmentChanges(was, now) +
                        "; the host and every program it starts read it");
    }
    crtEnvironment_ = std::make_shared<const std::vector<std::string>>(std::move(now));
    lastCrtDigest_ = after.crtEnvironment;
  }
#if defined(_WIN32)
  if (after.environment != before.environment) {
    std::vector<std::string> now = SystemVariables();
    if (now != environment_ && Report(kEnvironment)) {
      changes.push_back(call + " changed the process's environment (the system's copy): " +
                        EnvironmentChanges(environment_, now) +
                        "; the host and every program it starts read it");
    }
    environment_ = std::move(now);
    lastDigest_ = after.environment;
  }
#endif
  if (after.locale != before.locale) {
    if (Report(kLocale)) {
      const std::lconv* numbers = std::localeconv();
      std::string point =
          numbers != nullptr && numbers->decimal_point != nullptr ? numbers->decimal_point : ".";
      std::string what =
          call + " changed the locale: " + LocaleChanges(before.locale, after.locale);
      if (point != ".") {
        what += "; the decimal point is now " + Quoted(point) + ": printf writes 1" + point +
                "500000, and the host's numbers in its files and on screen change with it";
      } else {
        what += "; the host shares it: its numbers and texts in files and on screen follow it";
      }
      changes.push_back(what + ", and the host put it back");
    }
    std::setlocale(LC_ALL, before.locale.c_str());
  }
#if !defined(_WIN32)
  if (after.threadLocale != before.threadLocale) {
    if (Report(kLocale)) {
      changes.push_back(call +
                        " changed the host thread's locale (uselocale) and left it so; the host's "
                        "numbers and texts follow it, and the host put it back");
    }
    uselocale(locale_t(const_cast<void*>(before.threadLocale)));
  }
  if (after.signalMask != before.signalMask) {
    if (Report(kSignalMask)) {
      std::uint64_t blocked = after.signalMask & ~before.signalMask;
      std::uint64_t unblocked = before.signalMask & ~after.signalMask;
      std::string what = call + " changed the host thread's signal mask:";
      if (blocked) what += " blocked " + SignalList(blocked);
      if (blocked && unblocked) what += ";";
      if (unblocked) what += " unblocked " + SignalList(unblocked);
      changes.push_back(what +
                        "; a blocked signal never reaches the host (Ctrl-C, a timer, a crash "
                        "report), and the host put the mask back");
    }
    sigset_t mask;
    sigemptyset(&mask);
    for (int signal = 1; signal <= 64; ++signal) {
      if (before.signalMask & (1ull << (signal - 1))) sigaddset(&mask, signal);
    }
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  }
  if (before.lowestFreeDescriptor >= 0 && after.lowestFreeDescriptor >= 0) {
    if (after.lowestFreeDescriptor > before.lowestFreeDescriptor) {
      // It took the lowest free descriptor: kept for the unload's look.
      int descriptor = before.lowestFreeDescriptor;
      opened_.push_back({descriptor, call, DescriptorTarget(descriptor)});
    } else if (after.lowestFreeDescriptor < before.lowestFreeDescriptor &&
               Report(kDescriptorClosed)) {
      changes.push_back(common::Printf(
          "%s closed descriptor %d, which the host had open; the host's next use of it fails, "
          "or reaches whatever is opened next",
          call.c_str(), after.lowestFreeDescriptor));
    }
  }
#endif
  return changes;
}

void ProcessWatch::BeforeLoad() {
  lastValid_ = false;
  reported_.reset();
  opened_.clear();
  threadsReported_.clear();
  dispositions_.clear();
  pluginBase_ = pluginStart_ = pluginEnd_ = 0;
#if defined(_WIN32)
  const std::vector<std::uint32_t>& running = Held().Current();
  threadsBefore_ = std::set<std::uint32_t>(running.begin(), running.end());
  lastThread_ = Held().Last();
  heldGeneration_ = Held().generation();
  // The loader's own handles, which the first load of a file may keep, are
  // not the plug-in's: handles are looked at around the exports alone.
  handlesBefore_ = HandleCount();
  handlesOpenedIn_.clear();
  for (int signal : {SIGINT, SIGILL, SIGFPE, SIGSEGV, SIGTERM, SIGBREAK, SIGABRT}) {
    auto previous = std::signal(signal, SIG_DFL);
    std::signal(signal, previous);
    dispositions_.push_back({signal, reinterpret_cast<std::uintptr_t>(previous)});
  }
  LPTOP_LEVEL_EXCEPTION_FILTER filter = SetUnhandledExceptionFilter(nullptr);
  SetUnhandledExceptionFilter(filter);
  dispositions_.push_back({-1, reinterpret_cast<std::uintptr_t>(filter)});
#else
  threadsBefore_ = ThreadIds();
  for (int signal = 1; signal < 65; ++signal) {
    Disposition d{signal, 0, {}};
    if (sigaction(signal, nullptr, &d.action) != 0) continue;
    d.handler = (d.action.sa_flags & SA_SIGINFO)
                    ? reinterpret_cast<std::uintptr_t>(d.action.sa_sigaction)
                    : reinterpret_cast<std::uintptr_t>(d.action.sa_handler);
    dispositions_.push_back(d);
  }
#endif
  loadSnapshot_ = Before();
}

void ProcessWatch::AfterLoad(const void* address, const std::string& path) {
  plugin_ = path.substr(path.find_last_of("/\\") + 1);
#if defined(_WIN32)
  HMODULE module = nullptr;
  if (GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<const char*>(address), &module)) {
    auto base = reinterpret_cast<std::uintptr_t>(module);
    if (std::uintptr_t size = imports::ImageSize(base); size != 0) {
      pluginBase_ = pluginStart_ = base;
      pluginEnd_ = base + size;
    }
  }
#else
  Dl_info info{};
  if (dladdr(address, &info) != 0) {
    struct Range {
      std::uintptr_t base, start, end;
    } range{reinterpret_cast<std::uintptr_t>(info.dli_fbase), ~std::uintptr_t(0), 0};
    dl_iterate_phdr(
        [](dl_phdr_info* object, std::size_t, void* data) {
          auto* r = static_cast<Range*>(data);
          if (object->dlpi_addr != r->base) return 0;
          // Its code: the segments that can be run.
          for (int i = 0; i < object->dlpi_phnum; ++i) {
            const auto& header = object->dlpi_phdr[i];
            if (header.p_type != PT_LOAD || !(header.p_flags & PF_X)) continue;
            std::uintptr_t start = object->dlpi_addr + header.p_vaddr;
            r->start = std::min(r->start, start);
            r->end = std::max(r->end, std::uintptr_t(start + header.p_memsz));
          }
          return 0;
        },
        &range);
    if (range.end > range.start) {
      pluginBase_ = range.base;
      pluginStart_ = range.start;
      pluginEnd_ = range.end;
    }
  }
#endif
  loadChanges_ = After("loading the plug-in (its constructors)", -1, loadSnapshot_);
}

std::vector<std::string> ProcessWatch::TakeLoadChanges() { return std::move(loadChanges_); }

std::string ProcessWatch::InPlugin(std::uintptr_t address) const {
  if (address < pluginStart_ || address >= pluginEnd_) return "";
  return common::Printf("%s+0x%lx", plugin_.c_str(),
                        static_cast<unsigned long>(address - pluginBase_));
}

void ProcessWatch::BeforeExport() {
  lastValid_ = false;
#if defined(_WIN32)
  handlesAtExport_ = HandleCount();
  nextHandleAtExport_ = handlesAtExport_ < 0 ? NextHandle() : 0;
#endif
}

std::vector<std::string> ProcessWatch::AfterExport(const char* call) {
  (void)call;
#if defined(_WIN32)
  if (handlesAtExport_ >= 0) {
    long handles = HandleCount();
    if (handles > handlesAtExport_ && handlesOpenedIn_.empty()) handlesOpenedIn_ = call;
  } else if (nextHandleAtExport_ != 0 && HandleInUse(nextHandleAtExport_)) {
    // The handle that was next is taken (while it is still free, the next
    // cannot be past it: one question of the system where the probe of the
    // next value takes two, under wine round trips to its server).
    std::uintptr_t next = NextHandle();
    // It took the handle that was next.
    if (next > nextHandleAtExport_) opened_.push_back({int(nextHandleAtExport_), call, ""});
  }
#endif
  return {};
}

std::vector<std::string> ProcessWatch::Threads(const char* when) {
  std::vector<std::string> found;
#if defined(_WIN32)
  // Mostly none has started since the load, which two questions tell.
  if (Held().generation() == heldGeneration_ && !ThreadsStartedSince(lastThread_)) return found;
  const QueryThread query = QueryThreadFunction();
  for (std::uint32_t id : ThreadIds()) {
    if (threadsBefore_.count(id) || threadsReported_.count(id) || id == GetCurrentThreadId())
      continue;
    // The system starts threads of its own (a thread pool's workers): a
    // thread is the plug-in's when it started in the plug-in's code, or
    // when its stack holds a return address into it.
    std::string text = "thread";
    bool plugins = false;
    HANDLE thread = OpenThread(
        THREAD_QUERY_INFORMATION | THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, id);
    if (thread == nullptr) continue;
    void* start = nullptr;
    // ThreadQuerySetWin32StartAddress: where CreateThread was told to start.
    if (query != nullptr && query(thread, 9, &start, sizeof start, nullptr) == 0) {
      std::string in = InPlugin(reinterpret_cast<std::uintptr_t>(start));
      if (!in.empty()) {
        text += " started at " + in + ", the plug-in's code";
        plugins = true;
      }
    }
    ThreadBasicInformation basic{};
    // ThreadBasicInformation: its information block, where its stack ends.
    if (!plugins && query != nullptr && query(thread, 0, &basic, sizeof basic, nullptr) == 0 &&
        basic.teb != nullptr && SuspendThread(thread) != DWORD(-1)) {
      CONTEXT context{};
      context.ContextFlags = CONTEXT_CONTROL;
      auto top = reinterpret_cast<std::uintptr_t>(static_cast<NT_TIB*>(basic.teb)->StackBase);
      if (GetThreadContext(thread, &context)) {
        std::string in;
        for (std::uintptr_t at = context.Esp;
             at + 4 <= top && at < context.Esp + 256 * 1024 && in.empty(); at += 4) {
          in = InPlugin(*reinterpret_cast<const std::uint32_t*>(at));
        }
        if (!in.empty()) {
          text += ", its stack holding " + in + ", the plug-in's code";
          plugins = true;
        }
      }
      ResumeThread(thread);
    }
    CloseHandle(thread);
    if (!plugins) continue;
    threadsReported_.insert(id);
    found.push_back(text);
  }
#else
  for (std::uint32_t id : ThreadIds()) {
    if (threadsBefore_.count(id) || threadsReported_.count(id)) continue;
    if (!StillRuns(id)) continue;
    threadsReported_.insert(id);
    // Named, not numbered: its number differs from run to run.
    std::string text = "thread";
    std::string name = ReadSmallFile(common::Printf("/proc/self/task/%u/comm", unsigned(id)));
    if (!name.empty()) text += " " + Quoted(name);
    // Its stack, from where it is blocked, for a return address into the
    // plug-in; a thread just started is given a few milliseconds to get there.
    std::string in;
    for (int attempt = 0; attempt < 20 && in.empty(); ++attempt) {
      if (attempt > 0) usleep(1000);
      std::uintptr_t sp = BlockedStackPointer(id);
      std::uintptr_t end = sp != 0 ? MappingEnd(sp) : 0;
      for (std::uintptr_t at = sp; end != 0 && at + 4 <= end && at < sp + 256 * 1024 && in.empty();
           at += 4) {
        in = InPlugin(*reinterpret_cast<const std::uint32_t*>(at));
      }
    }
    if (!in.empty()) text += ", its stack holding " + in + ", the plug-in's code";
    found.push_back(text);
  }
#endif
  (void)when;
  return found;
}

namespace {
std::string ThreadViolation(const std::vector<std::string>& threads, const char* when) {
  std::string list;
  for (std::size_t i = 0; i < threads.size(); ++i) list += (i ? "; " : "") + threads[i];
  return common::Printf(
      "%zu thread%s started since the load still run%s %s: %s; the host unloads the "
      "plug-in after DLLKill, and a thread left running then runs code that is gone",
      threads.size(), threads.size() == 1 ? "" : "s", threads.size() == 1 ? "s" : "", when,
      list.c_str());
}
}  // namespace

std::vector<std::string> ProcessWatch::StackUsed(const char* entry, std::int64_t frame,
                                                 std::size_t bytes) {
  if (!Report(kStack)) return {};
  const std::string call =
      frame >= 0 ? common::Printf("%s (frame %lld)", entry, static_cast<long long>(frame)) : entry;
  return {common::Printf(
      "%s used %zu KiB of stack in one call, more than the %zu KiB a plug-in may "
      "take: the host's thread has %zu KiB in all, and its own frames and the slots "
      "the plug-in calls need the rest",
      call.c_str(), bytes / 1024, call_stack::kFailBytes / 1024, call_stack::kReserve / 1024)};
}

std::vector<std::string> ProcessWatch::AfterKill() {
  std::vector<std::string> changes;
  std::vector<std::string> threads = Threads("after DLLKill");
  if (!threads.empty() && Report(kThread))
    changes.push_back(ThreadViolation(threads, "after DLLKill"));
  return changes;
}

std::vector<std::string> ProcessWatch::AfterUnload() {
  std::vector<std::string> changes;
  std::vector<std::string> threads = Threads("after the unload");
  if (!threads.empty() && Report(kThread))
    changes.push_back(ThreadViolation(threads, "after the unload"));
#if defined(_WIN32)
  long handles = handlesBefore_ >= 0 ? HandleCount() : -1;
  if (handles > handlesBefore_ && !handlesOpenedIn_.empty() && Report(kDescriptorLeaked)) {
    changes.push_back(common::Printf(
        "%ld handle%s, opened in %s, %s still open after the unload (the process holds that many "
        "more than before the load): every load leaks them, and a host that loads the plug-in "
        "again and again runs out",
        handles - handlesBefore_, handles - handlesBefore_ == 1 ? "" : "s",
        handlesOpenedIn_.c_str(), handles - handlesBefore_ == 1 ? "is" : "are"));
  }
  for (const Opened& o : opened_) {
    DWORD flags = 0;
    auto handle = reinterpret_cast<HANDLE>(std::uintptr_t(unsigned(o.descriptor)));
    if (!GetHandleInformation(handle, &flags)) continue;
    if (!Report(kDescriptorLeaked)) break;
    changes.push_back(common::Printf(
        "handle 0x%x, opened in %s, is still open after the unload: every load leaks one, and a "
        "host that loads the plug-in again and again runs out",
        unsigned(o.descriptor), o.call.c_str()));
  }
  for (const Disposition& d : dispositions_) {
    std::uintptr_t now = 0;
    if (d.signal >= 0) {
      auto current = std::signal(d.signal, SIG_DFL);
      std::signal(d.signal, current);
      now = reinterpret_cast<std::uintptr_t>(current);
    } else {
      LPTOP_LEVEL_EXCEPTION_FILTER filter = SetUnhandledExceptionFilter(nullptr);
      SetUnhandledExceptionFilter(filter);
      now = reinterpret_cast<std::uintptr_t>(filter);
    }
    std::string in = InPlugin(now);
    if (in.empty()) continue;
    std::string what = d.signal >= 0
                           ? common::Printf("the C runtime's handler of signal %d", d.signal)
                           : std::string("the unhandled-exception filter");
    if (Report(kSignalDisposition)) {
      changes.push_back("after the unload, " + what + " still points into the plug-in (" + in +
                        "), whose code is gone: the next crash or signal jumps there; the host "
                        "put its own back");
    }
    if (d.signal >= 0) {
      std::signal(d.signal, reinterpret_cast<void (*)(int)>(d.handler));
    } else {
      SetUnhandledExceptionFilter(reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(d.handler));
    }
  }
  // Held through the handle count above, as it was when the count before the
  // load was taken; where handles are not counted, for the next load.
  if (handlesBefore_ >= 0 && Held().generation() == heldGeneration_) Held().Release();
  lastThread_ = nullptr;
#else
  for (const Opened& o : opened_) {
    if (fcntl(o.descriptor, F_GETFD) == -1 || DescriptorTarget(o.descriptor) != o.what) continue;
    if (!Report(kDescriptorLeaked)) break;
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    changes.push_back(common::Printf(
        "descriptor %d (%s), opened in %s, is still open after the unload: every load leaks "
        "one, and the process may hold %lu at most",
        o.descriptor, o.what.empty() ? "?" : o.what.c_str(), o.call.c_str(),
        static_cast<unsigned long>(limit.rlim_cur)));
  }
  for (const Disposition& d : dispositions_) {
    struct sigaction now {};
    if (sigaction(d.signal, nullptr, &now) != 0) continue;
    auto handler = (now.sa_flags & SA_SIGINFO) ? reinterpret_cast<std::uintptr_t>(now.sa_sigaction)
                                               : reinterpret_cast<std::uintptr_t>(now.sa_handler);
    std::string in = InPlugin(handler);
    if (in.empty()) continue;
    if (Report(kSignalDisposition)) {
      changes.push_back("after the unload, the handler of " + SignalText(d.signal) +
                        " still points into the plug-in (" + in +
                        "), whose code is gone: the next " + SignalText(d.signal) +
                        " jumps there and the host dies; the host put its own disposition back");
    }
    sigaction(d.signal, &d.action, nullptr);
  }
#endif
  return changes;
}

std::vector<std::string> ProcessWatch::NotCompared() {
  std::vector<std::string> missing;
#if defined(_WIN32)
  if (HandleCount() < 0 && NextHandle() == 0) {
    missing.push_back(
        "the process's handles (GetProcessHandleCount answers nothing here, and DuplicateHandle "
        "fails): handles a load leaks are not compared");
  }
#endif
  return missing;
}

std::set<std::uint32_t> ThreadsOfTheProcess() { return ThreadIds(); }

}  // namespace standin
