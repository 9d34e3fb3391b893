// What the stand-in host records: every call the plug-in makes into a host
// slot, and every call the host makes into the plug-in, with decoded
// arguments, in the order they happened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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

  static Arg Integer(std::int64_t value);
  static Arg OfTag(vantorel::Tag tag);
  static Arg Real(double value);
  static Arg Text(std::string value);
  static Arg Null();
  static Arg Object(int id, bool handle);
  static Arg Foreign();
  static Arg Position(const vantorel::HostPosition& value);
  static Arg Orientation(const vantorel::HostOrientation& value);
  static Arg UserAircraft();

  std::string ToString() const;  // for logs and failure messages
  std::string ToJson() const;
  friend bool operator==(const Arg&, const Arg&) = default;
};

struct HostEvent {
  enum class Kind { kSlot, kCallback, kExport };
  Kind kind = Kind::kSlot;
  int number = 0;    // slot number, callback entry index, or 0 for an export
  std::string name;  // the slot's, handler's or export's name
  std::vector<Arg> args;
  std::optional<Arg> result;

  std::string ToString() const;  // "slot 119 SetObjectPosition(handle#1, (1, 2, 3))"
  std::string ToJson() const;    // one JSON object, one line
  // The trace's line for the event: the same object with the frame first,
  // {"frame":N,"kind":...}, without the line's end.
  std::string ToTraceLine(long frame) const;
};

// "gldw" for a printable tag, else its hexadecimal value.
std::string TagText(vantorel::Tag tag);
// "slot 119: ", how a violation found in a slot's call begins.
std::string SlotText(int slot);
std::string JsonQuote(const std::string& text);

}  // namespace standin
