// What the stand-in host records: every call the plug-in makes into a host
// slot, and every call the host makes into the plug-in, with decoded
// arguments, in the order they happened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "abi/records.h"

namespace standin {

// One decoded argument or result. Pointers into the plug-in's memory are
// recorded by what they point at, host objects by their creation order, so
// that two builds of a plug-in give the same record.
struct Arg {
  enum class Kind {
    kInteger,      // integer
    kTag,          // integer holds the tag's value
    kReal,         // real
    kText,         // text (a zero-terminated text the host read or wrote)
    kNull,         // a null pointer
    kObject,       // integer: object id; text: "object" or "handle" (address + 8)
    kForeign,      // a pointer the host cannot name
    kPosition,     // position
    kOrientation,  // orientation
    kUserAircraft  // the reference that names the user aircraft
  };
  Kind kind = Kind::kNull;
  std::int64_t integer = 0;
  double real = 0;
  std::string text;
  vantorel::HostPosition position{};
  vantorel::HostOrientation orientation{};

  // Inline: a slot's call makes one for each argument, and the compiler
  // then builds it where the record keeps it.
  static Arg Integer(std::int64_t value) { return Of(Kind::kInteger, value); }
  static Arg OfTag(vantorel::Tag tag) { return Of(Kind::kTag, std::int64_t(std::uint32_t(tag))); }
  static Arg Real(double value) { return Arg{Kind::kReal, 0, value, {}}; }
  static Arg Text(std::string value) { return Arg{Kind::kText, 0, 0, std::move(value)}; }
  static Arg Text(const char* value) { return Arg{Kind::kText, 0, 0, std::string(value)}; }
  static Arg Null() { return Arg{}; }
  static Arg Object(int id, bool handle) {
    // The text made with the argument, rather than assigned to it after.
    return Arg{Kind::kObject, id, 0, std::string(handle ? "handle" : "object", 6)};
  }
  static Arg Foreign() { return Of(Kind::kForeign, 0); }
  static Arg Position(const vantorel::HostPosition& value) {
    return Arg{Kind::kPosition, 0, 0, {}, value};
  }
  static Arg Orientation(const vantorel::HostOrientation& value) {
    return Arg{Kind::kOrientation, 0, 0, {}, {}, value};
  }
  static Arg UserAircraft() { return Of(Kind::kUserAircraft, 0); }

  std::string ToString() const;  // for logs and failure messages
  std::string ToJson() const;
  friend bool operator==(const Arg&, const Arg&) = default;

 private:
  static Arg Of(Kind kind, std::int64_t integer) { return Arg{kind, integer, 0, {}}; }
};

// A text of bounded size in a buffer of the caller's: what is added past
// its end is cut, and it is always terminated. It allocates nothing and
// calls no library function that may lock, so a crash handler can write
// with it.
class BoundedText {
 public:
  BoundedText(char* buffer, std::size_t size) : buffer_(buffer), size_(size) { buffer_[0] = '\0'; }
  void Add(std::string_view text);
  void Add(char c) { Add(std::string_view(&c, 1)); }
  std::size_t size() const { return used_; }
  const char* c_str() const { return buffer_; }

 private:
  char* buffer_;
  std::size_t size_;  // including the terminating zero
  std::size_t used_ = 0;
};

// An argument as plain values, its text not owned: what the text of an
// argument is made from, whether it is kept in an Arg or in a record that
// holds no std::string (host/calls/progress.h).
struct ArgValue {
  Arg::Kind kind = Arg::Kind::kNull;
  std::int64_t integer = 0;
  double real = 0;
  std::string_view text;
  vantorel::HostPosition position{};
  vantorel::HostOrientation orientation{};
  static ArgValue Of(const Arg& arg) {
    return {arg.kind, arg.integer, arg.real, arg.text, arg.position, arg.orientation};
  }
};

// Arg::ToString's text, added to `out`.
void AppendArgText(std::string& out, const ArgValue& arg);
void AppendArgText(BoundedText& out, const ArgValue& arg);

struct HostEvent {
  enum class Kind { kSlot, kCallback, kExport };
  Kind kind = Kind::kSlot;
  int number = 0;  // slot number, callback entry index, or 0 for an export
  // The slot's, handler's or export's name: a text that lives as long as
  // the program (the slot list's, the callback list's, a literal).
  std::string_view name;
  std::vector<Arg> args;
  std::optional<Arg> result;

  std::string ToString() const;  // "slot 119 SetObjectPosition(handle#1, (1, 2, 3))"
  std::string ToJson() const;    // one JSON object, one line
  // The trace's line for the event: the same object with the frame first,
  // {"frame":N,"kind":...}, without the line's end.
  std::string ToTraceLine(long frame) const;
  // The same line added to `out`, which keeps its capacity from line to line.
  void AppendTraceLine(std::string& out, long frame) const;
  // The most bytes the trace line takes, and the line written at `out`,
  // which has that room: returns the end of what it wrote. What a trace
  // writer takes, with a buffer of its own that is never filled first.
  std::size_t TraceLineRoom() const;
  char* WriteTraceLine(char* out, long frame) const;
};

// The start of HostEvent::ToString's text, "slot 119 SetObjectPosition(",
// added to `out`: the event's kind and number, and its name.
void AppendCallStart(BoundedText& out, HostEvent::Kind kind, int number, std::string_view name);

// The slot list's name of a slot, "unexpected" for a number not in it.
const char* SlotName(int slot);
// "gldw" for a printable tag, else its hexadecimal value.
std::string TagText(vantorel::Tag tag);
// "slot 119: ", how a violation found in a slot's call begins.
std::string SlotText(int slot);
std::string JsonQuote(std::string_view text);

// An argument or an event on a stream, as ToString gives it: how a test's
// message shows what it expected and what it got.
std::ostream& operator<<(std::ostream& os, const Arg& arg);
std::ostream& operator<<(std::ostream& os, const HostEvent& event);

}  // namespace standin
