#include "validator/process_state.h"

#include "host/calls/process_state.h"

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
// after windows.h, whose types they use
#include <psapi.h>
#else
#include <dirent.h>
#include <link.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <fstream>

extern char** environ;
#endif

namespace validator {

namespace {

std::string Hex(std::uintptr_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

// The x87 control word and MXCSR of the calling thread.
std::string ControlWords() {
#if defined(__i386__) || defined(__x86_64__)
  std::uint16_t x87 = 0;
  std::uint32_t mxcsr = 0;
  __asm__ volatile("fnstcw %0" : "=m"(x87));
  __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
  return "x87 " + Hex(x87) + ", MXCSR " + Hex(mxcsr);
#else
  return "";
#endif
}

std::string Threads() { return std::to_string(standin::ThreadsOfTheProcess().size()); }

std::string Locale() {
  const char* locale = std::setlocale(LC_ALL, nullptr);
  return locale == nullptr ? "" : locale;
}

#if defined(_WIN32)

std::string WorkingFolder() {
  char folder[MAX_PATH * 2] = {};
  GetCurrentDirectoryA(sizeof folder, folder);
  return folder;
}

std::string Environment() {
  std::string text;
  if (char* block = GetEnvironmentStringsA(); block != nullptr) {
    for (const char* at = block; *at != '\0'; at += std::strlen(at) + 1)
      text += std::string(at) + "\n";
    FreeEnvironmentStringsA(block);
  }
  // The C runtime keeps a copy of its own.
  text += "--\n";
  for (char** at = _environ; at != nullptr && *at != nullptr; ++at) text += std::string(*at) + "\n";
  return text;
}

std::string Modules() {
  HMODULE modules[1024];
  DWORD bytes = 0;
  if (!K32EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &bytes)) return "";
  std::vector<std::string> names;
  for (DWORD i = 0; i < bytes / sizeof(HMODULE) && i < 1024; ++i) {
    char name[MAX_PATH] = {};
    GetModuleFileNameA(modules[i], name, sizeof name);
    names.push_back(std::string(name) + " at " + Hex(reinterpret_cast<std::uintptr_t>(modules[i])));
  }
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names) text += name + "\n";
  return text;
}

std::string Handles() {
  DWORD count = 0;
  if (!GetProcessHandleCount(GetCurrentProcess(), &count)) return "";
  return std::to_string(count);
}

std::string ExceptionFilter() {
  LPTOP_LEVEL_EXCEPTION_FILTER filter = SetUnhandledExceptionFilter(nullptr);
  SetUnhandledExceptionFilter(filter);
  return Hex(reinterpret_cast<std::uintptr_t>(filter));
}

#else

std::string WorkingFolder() {
  char folder[PATH_MAX] = {};
  return getcwd(folder, sizeof folder) != nullptr ? folder : "";
}

std::string Umask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) == 0) return line.substr(line.find_first_not_of(" \t", 6));
  }
  return "";
}

std::string Environment() {
  std::string text;
  for (char** at = environ; at != nullptr && *at != nullptr; ++at) text += std::string(*at) + "\n";
  return text;
}

std::string Modules() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        static_cast<std::vector<std::string>*>(data)->push_back(std::string(info->dlpi_name) +
                                                                " at " + Hex(info->dlpi_addr));
        return 0;
      },
      &names);
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names) text += name + "\n";
  return text;
}

// The entries of a folder of /proc/self, by name.
std::string Entries(const char* folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder); dir != nullptr) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names) text += name + " ";
  return text;
}

std::string SignalMask() {
  sigset_t mask;
  sigemptyset(&mask);
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  std::string text;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&mask, signal) == 1) text += std::to_string(signal) + " ";
  }
  return text;
}

std::string SignalHandlers() {
  std::string text;
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction action {};
    if (sigaction(signal, nullptr, &action) != 0) continue;
    auto handler = reinterpret_cast<std::uintptr_t>(action.sa_handler);
    if (handler == reinterpret_cast<std::uintptr_t>(SIG_DFL)) continue;
    text += std::to_string(signal) + ": " + Hex(handler) + " flags " +
            Hex(unsigned(action.sa_flags)) + "\n";
  }
  return text;
}

#endif

}  // namespace

ProcessState TakeProcessState() {
  ProcessState state;
  auto add = [&](const char* name, std::string value) {
    state.facts.emplace_back(name, std::move(value));
  };
  add("loaded modules", Modules());
  add("threads", Threads());
  add("working folder", WorkingFolder());
  add("environment", Environment());
  add("locale", Locale());
  add("control words", ControlWords());
#if defined(_WIN32)
  add("open handles", Handles());
  add("unhandled exception filter", ExceptionFilter());
#else
  add("umask", Umask());
  add("open descriptors", Entries("/proc/self/fd"));
  add("signal mask", SignalMask());
  add("signal handlers", SignalHandlers());
#endif
  return state;
}

std::string FirstDifference(const ProcessState& before, const ProcessState& after) {
  for (std::size_t i = 0; i < before.facts.size() && i < after.facts.size(); ++i) {
    if (before.facts[i] == after.facts[i]) continue;
    auto shown = [](const std::string& value) {
      return value.size() <= 200 ? value : value.substr(0, 200) + "...";
    };
    return before.facts[i].first + ": " + shown(before.facts[i].second) + " before, " +
           shown(after.facts[i].second) + " after";
  }
  return before.facts.size() == after.facts.size() ? "" : "a fact taken once only";
}

}  // namespace validator
