#include "runner/trace/output_file.h"

#include "common/file_access.h"
#include "runner/trace/trace_writer.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace runner {

namespace {

namespace fs = std::filesystem;

const char* StartOf(const std::string& extension) {
  if (extension == ".svg") return kPictureStart;
  if (extension == ".html") return kReportStart;
  if (extension == ".jsonl") return "";  // told by its first line: IsTrace
  if (extension == ".json") return kSummaryStart;
  if (extension == ".xml") return kJunitStart;
  throw std::logic_error("no output file kind " + extension);
}

// Whether the file's first line is a trace line, or the file is empty.
bool IsTrace(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  // A trace line is short; a long first line is no trace's.
  constexpr std::size_t kLongest = 64 * 1024;
  for (char c; line.size() <= kLongest && in.get(c) && c != '\n';) line += c;
  return line.empty() || IsTraceLine(line);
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

// Whether two names are one file: the same file where both exist, else the
// same path once the links of the part that exists are followed.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  if (fs::exists(a, error) && fs::exists(b, error)) return fs::equivalent(a, b, error);
  fs::path first = fs::weakly_canonical(fs::absolute(a, error), error);
  if (error) return false;
  fs::path second = fs::weakly_canonical(fs::absolute(b, error), error);
  return !error && first == second;
}

// A name beside `path` for the file that becomes it: of this process, and
// new for each write.
fs::path Beside(const fs::path& path) {
  static std::atomic<int> count{0};
#if defined(_WIN32)
  int pid = _getpid();
#else
  int pid = int(getpid());
#endif
  return path.parent_path() / ("." + path.filename().string() + "." + std::to_string(pid) + "-" +
                               std::to_string(count++) + ".part");
}

[[noreturn]] void Throw(const std::string& message, int error) {
  if (common::IsNoSpace(error)) throw common::NoSpaceError(message);
  throw common::FileError(message);
}

}  // namespace

void CheckOutputsApart(const std::vector<RunFile>& inputs, const std::vector<RunFile>& outputs) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const RunFile& output = outputs[i];
    if (output.path.empty() || output.path == kStandardOutputPath) continue;
    for (const RunFile& input : inputs) {
      if (!input.path.empty() && input.path != "-" && SameFile(output.path, input.path)) {
        throw common::FileError(output.what + " " + output.path + ": that is " + input.what + " " +
                                input.path + ", which this run reads; name another file");
      }
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (!outputs[j].path.empty() && SameFile(output.path, outputs[j].path)) {
        throw common::FileError(output.what + " " + output.path + ": that is the file " +
                                outputs[j].what + " " + outputs[j].path +
                                " writes too; name another file");
      }
    }
  }
}

void CheckOutputName(const std::string& option, const std::string& path,
                     const std::string& extension) {
  fs::path file(path);
  if (file.extension() != extension || file.stem().empty()) {
    throw common::FileError(option + " " + path + ": the file name must end in " + extension);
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
    throw common::FileError(named + "there is no folder " + folder.string());
  }
  fs::file_status status = fs::status(file, error);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    throw common::FileError(named + "that is not a file");
  }
  // The file is written beside its name and renamed into place: the folder
  // must take a new file.
  fs::path probe = Beside(file);
  std::string reason;
  int number = 0;
  if (!common::CreateNewFile(probe.string(), &reason, &number)) {
    Throw(named + "cannot make a file in " +
              (folder.empty() ? "the current folder" : folder.string()) + ": " + reason,
          number);
  }
  fs::remove(probe, error);
  if (!fs::exists(status)) return;
  bool otherKind = (extension == ".svg" && WrittenByTheRunner(file, kEarlierPictureStart)) ||
                   (extension == ".json" && WrittenByTheRunner(file, kValidateJsonStart));
  bool ours = extension == ".jsonl" ? IsTrace(file) : WrittenByTheRunner(file, start);
  if (!force && !otherKind && !ours) {
    throw common::FileError(named +
                            "the file is there and the runner did not write it; "
                            "--force overwrites it");
  }
}

void WriteOutputFile(const std::string& path, const std::string& text) {
  std::string reason;
  if (path == kStandardOutputPath) {
    if (!common::WriteStandardOutput(text, &reason)) {
      throw common::FileError(path + ": cannot write the file: " + reason);
    }
    return;
  }
  fs::path part = Beside(path);
  int number = 0;
  std::error_code error;
  if (!common::WriteWholeFile(part.string(), text, &reason, &number)) {
    fs::remove(part, error);
    Throw(path + ": cannot write the file: " + reason, number);
  }
  fs::rename(part, path, error);
  if (error) {
    fs::remove(part, error);
    throw common::FileError(path + ": cannot write the file: " + error.message());
  }
}

}  // namespace runner
