#include "host/plugin_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace standin {

namespace {

#if defined(_WIN32)
std::string LastError() {
  char buffer[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 GetLastError(), 0, buffer, sizeof buffer, nullptr);
  std::string text = buffer;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}
#endif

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

std::unique_ptr<PluginLibrary> PluginLibrary::Open(const std::string& path) {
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
  library->getSdkVersion =
      reinterpret_cast<vantorel::DLLGetSDKVersionFn>(library->FindExport("DLLGetSDKVersion"));
  library->initPrivate =
      reinterpret_cast<vantorel::DLLInitPrivateFn>(library->FindExport("DLLInitPrivate"));
  library->init = reinterpret_cast<vantorel::DLLInitFn>(library->FindExport("DLLInit"));
  library->kill = reinterpret_cast<vantorel::DLLKillFn>(library->FindExport("DLLKill"));
  library->getReferenceNumber = reinterpret_cast<vantorel::DLLGetReferenceNumberFn>(
      library->FindExport("DLLGetReferenceNumber"));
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
  char name[MAX_PATH] = {};
  GetModuleFileNameA(static_cast<HMODULE>(module), name, sizeof name);
  FreeLibrary(static_cast<HMODULE>(module));
  if (GetModuleHandleA(name) != nullptr) {
    *why = path_ + ": the plug-in stayed loaded after FreeLibrary";
    return false;
  }
#else
  dlclose(module);
  if (void* still = dlopen(file_.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
    dlclose(still);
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
