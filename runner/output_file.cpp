#include "runner/output_file.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace runner {

namespace {

namespace fs = std::filesystem;

const char* StartOf(const std::string& extension) {
  if (extension == ".svg") return kPictureStart;
  if (extension == ".html") return kReportStart;
  if (extension == ".jsonl") return kTraceStart;
  if (extension == ".json") return kSummaryStart;
  if (extension == ".xml") return kJunitStart;
  throw std::logic_error("no output file kind " + extension);
}

// Whether the file starts with what the runner writes first there, or is
// empty.
bool WrittenByTheRunner(const fs::path& path, const char* start) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string head(std::strlen(start), '\0');
  in.read(head.data(), std::streamsize(head.size()));
  head.resize(std::size_t(in.gcount()));
  return head.empty() || head == start;
}

}  // namespace

void CheckOutputName(const std::string& option, const std::string& path,
                     const std::string& extension) {
  fs::path file(path);
  if (file.extension() != extension || file.stem().empty()) {
    throw FileError(option + " " + path + ": the file name must end in " + extension);
  }
}

void CheckOutputPath(const std::string& option, const std::string& path,
                     const std::string& extension, bool force) {
  const char* start = StartOf(extension);
  const std::string named = option + " " + path + ": ";
  fs::path file(path);
  CheckOutputName(option, path, extension);
  std::error_code error;
  fs::path folder = file.parent_path();
  if (!folder.empty() && !fs::is_directory(folder, error)) {
    throw FileError(named + "there is no folder " + folder.string());
  }
  fs::file_status status = fs::status(file, error);
  if (!fs::exists(status)) return;
  if (!fs::is_regular_file(status)) throw FileError(named + "that is not a file");
  bool otherKind = (extension == ".svg" && WrittenByTheRunner(file, kEarlierPictureStart)) ||
                   (extension == ".json" && WrittenByTheRunner(file, kValidateJsonStart));
  if (!force && !otherKind && !WrittenByTheRunner(file, start)) {
    throw FileError(named +
                    "the file is there and the runner did not write it; "
                    "--force overwrites it");
  }
}

void WriteOutputFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw FileError(path + ": cannot write the file");
}

}  // namespace runner
