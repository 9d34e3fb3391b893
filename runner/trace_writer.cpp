#include "runner/trace_writer.h"

#include <filesystem>

#include "runner/flight.h"

namespace runner {

namespace {
// The callback entry of the time slice, which begins a frame.
constexpr int kTimeSliceEntry = 6;
}  // namespace

TraceWriter::TraceWriter(const std::string& path) : path_(path) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ignored;
  if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) throw FlightError(path + ": cannot write the trace");
}

void TraceWriter::Write(const standin::HostEvent& event) {
  if (!out_.is_open()) return;
  if (event.kind == standin::HostEvent::Kind::kCallback && event.number == kTimeSliceEntry) {
    ++frame_;
  }
  std::string json = event.ToJson();
  out_ << "{\"frame\":" << frame_ << "," << json.substr(1) << "\n";
}

void TraceWriter::Close() {
  if (!out_.is_open()) return;
  out_.close();
  if (!out_) throw FlightError(path_ + ": cannot write the trace");
}

}  // namespace runner
