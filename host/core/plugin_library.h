// A plug-in file loaded the way the host loads it: the operating system's
// loader (dlopen or LoadLibrary), and the five exports looked up by name.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "abi/exports.h"
#include "common/bad_input.h"

namespace standin {

// A plug-in file that cannot be loaded or lacks an export. The message names
// the file and what is wrong with it.
class PluginLoadError : public common::BadInputError {
 public:
  using common::BadInputError::BadInputError;
};

class PluginLibrary {
 public:
  // Loads the file; loading constructs the plug-in's globals.
  // Throws PluginLoadError when the file does not load or misses an export.
  static std::unique_ptr<PluginLibrary> Open(const std::string& path);

  // The file the loader is given for a path the user names: that file, not
  // one the loader finds on its search path. A name without a folder is the
  // file in the current folder.
  static std::string FileToLoad(const std::string& path);

  // Why the file cannot be a plug-in of this build, read from its headers
  // before the loader is given it ("no such file", "a Windows DLL: ...",
  // "not a complete ELF file: it ends at byte 3000, its headers need
  // 9412"); empty when it looks like one. The loader's own messages say
  // little of this ("invalid ELF header", "Bad EXE format"), and a file cut
  // short would be mapped beyond its end, which faults when touched.
  static std::string WhyNotAPlugin(const std::string& path);

  ~PluginLibrary();  // unloads, if Unload has not been called
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // Unloads the library; the plug-in's globals are destroyed. Returns false,
  // with a reason, when the library is still mapped afterwards: a plug-in
  // that stays in memory would carry its globals into the next load.
  bool Unload(std::string* why);

  const std::string& path() const { return path_; }
  // The loader's handle (dlopen's, or the HMODULE); null once unloaded.
  void* handle() const { return module_; }

  // The exports, each under its member of the list (abi/exports.h).
#define VANTOREL_EXPORT_MEMBER(Name, member, Signature) vantorel::Name##Fn member = nullptr;
  VANTOREL_PLUGIN_EXPORTS(VANTOREL_EXPORT_MEMBER)
#undef VANTOREL_EXPORT_MEMBER

 private:
  PluginLibrary(std::string path, std::string file, void* module)
      : path_(std::move(path)), file_(std::move(file)), module_(module) {}
  void* FindExport(const char* name);

  std::string path_;  // as the user gave it, for messages
  std::string file_;  // as given to the loader
  void* module_;
};

}  // namespace standin
