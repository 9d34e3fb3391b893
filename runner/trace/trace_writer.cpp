#include "runner/trace/trace_writer.h"

#include <filesystem>

#include "common/file_error.h"

namespace runner {

namespace {
// The callback entry of the time slice, which begins a frame.
constexpr int kTimeSliceEntry = 6;
}  // namespace

bool IsTraceLine(std::string_view line) {
  constexpr std::string_view kFrame = "{\"frame\":", kKind = ",\"kind\":\"";
  if (line.substr(0, kFrame.size()) != kFrame || line.size() < 2 || line.back() != '}')
    return false;
  std::size_t at = kFrame.size(), digits = at;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
  if (at == digits || line.substr(at, kKind.size()) != kKind) return false;
  at += kKind.size();
  std::size_t word = at;
  while (at < line.size() && line[at] >= 'a' && line[at] <= 'z') ++at;
  return at > word && line.substr(at, 2) == "\",";
}

TraceWriter::TraceWriter(const std::string& path) : path_(path) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ignored;
  if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
  out_ = std::make_unique<FlightOutput>(path, "the trace");
}

void TraceWriter::Write(const standin::HostEvent& event) {
  if (out_ == nullptr) return;
  if (event.kind == standin::HostEvent::Kind::kCallback && event.number == kTimeSliceEntry) {
    ++frame_;
  }
  // The line is written in place in the output's buffer; or, longer than
  // it, into line_'s bytes, which grow to the most a line has taken and are
  // not filled before each line.
  std::size_t room = event.TraceLineRoom() + 1;
  if (char* at = out_->Room(room)) {
    char* end = event.WriteTraceLine(at, frame_);
    *end++ = '\n';
    out_->Wrote(std::size_t(end - at));
    return;
  }
  if (line_.size() < room) line_.resize(room);
  char* end = event.WriteTraceLine(line_.data(), frame_);
  *end++ = '\n';
  out_->Write(std::string_view(line_.data(), std::size_t(end - line_.data())));
}

void TraceWriter::Flush() {
  if (out_ != nullptr && !out_->Flush()) {
    std::string message = path_ + ": cannot write the trace: " + out_->reason();
    if (out_->noSpace()) throw common::NoSpaceError(message);
    throw common::FileError(message);
  }
}

void TraceWriter::Close() {
  if (out_ == nullptr) return;
  bool ok = out_->Close();
  std::string message = path_ + ": cannot write the trace: " + out_->reason();
  bool noSpace = out_->noSpace();
  out_.reset();
  if (ok) return;
  if (noSpace) throw common::NoSpaceError(message);
  throw common::FileError(message);
}

}  // namespace runner
