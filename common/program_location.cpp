#include "common/program_location.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace common {

namespace {

namespace fs = std::filesystem;

fs::path ProgramFolder() {
#ifdef _WIN32
  wchar_t file[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, file, MAX_PATH);
  return fs::path(std::wstring(file, length)).parent_path();
#else
  std::error_code error;
  return fs::read_symlink("/proc/self/exe", error).parent_path();
#endif
}

}  // namespace

std::string BesideProgram(const std::string& path) {
  if (fs::path(path).is_absolute()) return path;
  static const fs::path folder = ProgramFolder();
  return (folder / path).lexically_normal().string();
}

}  // namespace common
