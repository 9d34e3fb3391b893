#include "runner/trace_writer.h"

#include <filesystem>

#include "runner/file_error.h"

namespace runner {

namespace {
// The callback entry of the time slice, which begins a frame.
constexpr int kTimeSliceEntry = 6;
}  // namespace

TraceWriter::TraceWriter(const std::string& path) : path_(path) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ignored;
  if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
  try {
    out_ = std::make_unique<FlightOutput>(path);
  } catch (const FileError&) {
    throw FileError(path + ": cannot write the trace");
  }
}

void TraceWriter::Write(const standin::HostEvent& event) {
  if (out_ == nullptr) return;
  if (event.kind == standin::HostEvent::Kind::kCallback && event.number == kTimeSliceEntry) {
    ++frame_;
  }
  std::string line = event.ToTraceLine(frame_);
  line += '\n';
  out_->Write(line);
}

void TraceWriter::Flush() {
  if (out_ != nullptr && !out_->Flush()) throw FileError(path_ + ": cannot write the trace");
}

void TraceWriter::Close() {
  if (out_ == nullptr) return;
  bool ok = out_->Close();
  out_.reset();
  if (!ok) throw FileError(path_ + ": cannot write the trace");
}

}  // namespace runner
