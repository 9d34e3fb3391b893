#include "host/host_event.h"

#include <charconv>
#include <cstdio>

namespace standin {

Arg Arg::Integer(std::int64_t value) {
  Arg a;
  a.kind = Kind::kInteger;
  a.integer = value;
  return a;
}

Arg Arg::OfTag(vantorel::Tag tag) {
  Arg a;
  a.kind = Kind::kTag;
  a.integer = std::int64_t(std::uint32_t(tag));
  return a;
}

Arg Arg::Real(double value) {
  Arg a;
  a.kind = Kind::kReal;
  a.real = value;
  return a;
}

Arg Arg::Text(std::string value) {
  Arg a;
  a.kind = Kind::kText;
  a.text = std::move(value);
  return a;
}

Arg Arg::Null() { return Arg{}; }

Arg Arg::Object(int id, bool handle) {
  Arg a;
  a.kind = Kind::kObject;
  a.integer = id;
  a.text = handle ? "handle" : "object";
  return a;
}

Arg Arg::Foreign() {
  Arg a;
  a.kind = Kind::kForeign;
  return a;
}

Arg Arg::Position(const vantorel::HostPosition& value) {
  Arg a;
  a.kind = Kind::kPosition;
  a.position = value;
  return a;
}

Arg Arg::Orientation(const vantorel::HostOrientation& value) {
  Arg a;
  a.kind = Kind::kOrientation;
  a.orientation = value;
  return a;
}

Arg Arg::UserAircraft() {
  Arg a;
  a.kind = Kind::kUserAircraft;
  return a;
}

namespace {

// Shortest text that reads back as the same double, in the style of "%g".
// std::to_chars computes it itself, so the text is the same with every C
// library: MinGW's sscanf does not always read back the double it is given
// (it reads "268.5584977472557" one unit in the last place too high), which
// made the Windows host write some values with a digit too few.
std::string RealText(double value) {
  char buffer[32];
  std::to_chars_result end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general);
  return std::string(buffer, end.ptr);
}

std::string JsonReal(double value) {
  if (value != value) return "\"nan\"";
  if (value > 1.7976931348623157e308) return "\"inf\"";
  if (value < -1.7976931348623157e308) return "\"-inf\"";
  return RealText(value);
}

std::string Triple(double a, double b, double c) {
  return "(" + RealText(a) + ", " + RealText(b) + ", " + RealText(c) + ")";
}

std::string JsonTriple(double a, double b, double c) {
  return "[" + JsonReal(a) + "," + JsonReal(b) + "," + JsonReal(c) + "]";
}

}  // namespace

std::string SlotText(int slot) { return "slot " + std::to_string(slot) + ": "; }

std::string TagText(vantorel::Tag tag) {
  std::uint32_t value = std::uint32_t(tag);
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    char c = char((value >> shift) & 0xFF);
    if (c < 0x20 || c > 0x7E) {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "0x%08X", value);
      return buffer;
    }
    text += c;
  }
  return "'" + text + "'";
}

std::string JsonQuote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out += char(c);
        }
    }
  }
  return out + "\"";
}

std::string Arg::ToString() const {
  switch (kind) {
    case Kind::kInteger:
      return std::to_string(integer);
    case Kind::kTag:
      return TagText(vantorel::Tag(std::uint32_t(integer)));
    case Kind::kReal:
      return RealText(real);
    case Kind::kText:
      return "\"" + text + "\"";
    case Kind::kNull:
      return "null";
    case Kind::kObject:
      return text + "#" + std::to_string(integer);
    case Kind::kForeign:
      return "foreign pointer";
    case Kind::kPosition:
      return Triple(position.x, position.y, position.altitude);
    case Kind::kOrientation:
      return Triple(orientation.first, orientation.heading, orientation.third);
    case Kind::kUserAircraft:
      return "user aircraft";
  }
  return "?";
}

std::string Arg::ToJson() const {
  switch (kind) {
    case Kind::kInteger:
      return std::to_string(integer);
    case Kind::kTag:
      return "{\"tag\":" + JsonQuote(ToString()) + "}";
    case Kind::kReal:
      return JsonReal(real);
    case Kind::kText:
      return JsonQuote(text);
    case Kind::kNull:
      return "null";
    case Kind::kObject:
      return "{\"" + text + "\":" + std::to_string(integer) + "}";
    case Kind::kForeign:
      return "{\"foreign\":true}";
    case Kind::kPosition:
      return "{\"position\":" + JsonTriple(position.x, position.y, position.altitude) + "}";
    case Kind::kOrientation:
      return "{\"orientation\":" +
             JsonTriple(orientation.first, orientation.heading, orientation.third) + "}";
    case Kind::kUserAircraft:
      return "{\"ref\":\"user aircraft\"}";
  }
  return "null";
}

std::string HostEvent::ToString() const {
  std::string out;
  switch (kind) {
    case Kind::kSlot:
      out = "slot " + std::to_string(number) + " ";
      break;
    case Kind::kCallback:
      out = "callback " + std::to_string(number) + " ";
      break;
    case Kind::kExport:
      out = "export ";
      break;
  }
  out += name + "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ", ";
    out += args[i].ToString();
  }
  out += ")";
  if (result) out += " -> " + result->ToString();
  return out;
}

namespace {

// `out` (an object's start) followed by the event's members and the closing
// brace. The trace is written by hand rather than through a JSON library: a
// line is built here in about half the time that building the same object
// with nlohmann's json and dumping it takes, and a long flight writes
// millions of lines. The comparer reads traces with nlohmann's parser, and
// the tests read these lines back with it.
std::string EventJson(const HostEvent& event, std::string out) {
  out += "\"kind\":";
  switch (event.kind) {
    case HostEvent::Kind::kSlot:
      out += "\"slot\",\"slot\":" + std::to_string(event.number);
      break;
    case HostEvent::Kind::kCallback:
      out += "\"callback\",\"entry\":" + std::to_string(event.number);
      break;
    case HostEvent::Kind::kExport:
      out += "\"export\"";
      break;
  }
  out += ",\"name\":" + JsonQuote(event.name) + ",\"args\":[";
  for (std::size_t i = 0; i < event.args.size(); ++i) {
    if (i > 0) out += ",";
    out += event.args[i].ToJson();
  }
  out += "]";
  if (event.result) out += ",\"result\":" + event.result->ToJson();
  return out + "}";
}

}  // namespace

std::string HostEvent::ToJson() const { return EventJson(*this, "{"); }

std::string HostEvent::ToTraceLine(long frame) const {
  return EventJson(*this, "{\"frame\":" + std::to_string(frame) + ",");
}

}  // namespace standin
