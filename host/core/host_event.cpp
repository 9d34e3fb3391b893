#include "host/core/host_event.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "common/real_text.h"

namespace standin {

void BoundedText::Add(std::string_view text) {
  std::size_t room = size_ - 1 - used_;
  std::size_t n = text.size() < room ? text.size() : room;
  for (std::size_t i = 0; i < n; ++i) buffer_[used_ + i] = text[i];
  used_ += n;
  buffer_[used_] = '\0';
}

namespace {

// Texts are built by adding pieces to a std::string or a BoundedText, the
// same pieces to either.
void Put(std::string& out, std::string_view text) { out.append(text); }
void Put(BoundedText& out, std::string_view text) { out.Add(text); }

template <typename Out>
void PutInteger(Out& out, std::int64_t value) {
  char buffer[24];
  // Most values fit in 32 bits, whose digits take no 64-bit division.
  std::to_chars_result end =
      value == std::int32_t(value)
          ? std::to_chars(buffer, buffer + sizeof buffer, std::int32_t(value))
          : std::to_chars(buffer, buffer + sizeof buffer, value);
  Put(out, std::string_view(buffer, std::size_t(end.ptr - buffer)));
}

// Shortest text that reads back as the same double, in the style of "%g"
// (common/real_text.h). It is computed, not asked of the C library, so the
// text is the same with every one: MinGW's sscanf does not always read back
// the double it is given (it reads "268.5584977472557" one unit in the last
// place too high), which made the Windows host write some values with a
// digit too few.
template <typename Out>
void PutReal(Out& out, double value) {
  char buffer[common::kRealTextRoom];
  Put(out, std::string_view(buffer, std::size_t(common::WriteReal(buffer, value) - buffer)));
}

// Into a std::string (a trace line, a log's text), the texts of the reals
// made last are kept by their bits and used again: a trace writes the same
// values frame after frame (a height, a heading, a speed, zeros), and making
// the shortest text costs some hundreds of instructions on 32-bit x86. (Not
// into a BoundedText: a crash report's text is made inside a signal handler.)
void PutReal(std::string& out, double value) {
  struct Kept {
    std::uint64_t bits;
    std::uint8_t length;  // 0: none kept
    char text[common::kRealTextRoom];
  };
  thread_local Kept kept[64] = {};
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  std::uint32_t mixed = (std::uint32_t(bits) ^ std::uint32_t(bits >> 32)) * 0x9E3779B1u;
  Kept& entry = kept[mixed >> 26];
  if (entry.length == 0 || entry.bits != bits) {
    entry.length = std::uint8_t(common::WriteReal(entry.text, value) - entry.text);
    entry.bits = bits;
  }
  out.append(entry.text, entry.length);
}

void PutJsonReal(std::string& out, double value) {
  if (value != value) {
    out += "\"nan\"";
  } else if (value > 1.7976931348623157e308) {
    out += "\"inf\"";
  } else if (value < -1.7976931348623157e308) {
    out += "\"-inf\"";
  } else {
    PutReal(out, value);
  }
}

template <typename Out>
void PutTriple(Out& out, double a, double b, double c) {
  Put(out, "(");
  PutReal(out, a);
  Put(out, ", ");
  PutReal(out, b);
  Put(out, ", ");
  PutReal(out, c);
  Put(out, ")");
}

void PutJsonTriple(std::string& out, double a, double b, double c) {
  out += '[';
  PutJsonReal(out, a);
  out += ',';
  PutJsonReal(out, b);
  out += ',';
  PutJsonReal(out, c);
  out += ']';
}

// "'gldw'" for a printable tag, else "0x676C6477".
template <typename Out>
void PutTag(Out& out, std::uint32_t value) {
  char text[11];
  bool printable = true;
  for (int i = 0; i < 4; ++i) {
    char c = char((value >> (24 - 8 * i)) & 0xFF);
    printable = printable && c >= 0x20 && c <= 0x7E;
    text[1 + i] = c;
  }
  if (printable) {
    text[0] = text[5] = '\'';
    Put(out, std::string_view(text, 6));
    return;
  }
  text[0] = '0';
  text[1] = 'x';
  for (int i = 0; i < 8; ++i) text[2 + i] = "0123456789ABCDEF"[(value >> (28 - 4 * i)) & 0xF];
  Put(out, std::string_view(text, 10));
}

template <typename Out>
void PutArg(Out& out, const ArgValue& arg) {
  switch (arg.kind) {
    case Arg::Kind::kInteger:
      PutInteger(out, arg.integer);
      return;
    case Arg::Kind::kTag:
      PutTag(out, std::uint32_t(arg.integer));
      return;
    case Arg::Kind::kReal:
      PutReal(out, arg.real);
      return;
    case Arg::Kind::kText:
      Put(out, "\"");
      Put(out, arg.text);
      Put(out, "\"");
      return;
    case Arg::Kind::kNull:
      Put(out, "null");
      return;
    case Arg::Kind::kObject:
      Put(out, arg.text);
      Put(out, "#");
      PutInteger(out, arg.integer);
      return;
    case Arg::Kind::kForeign:
      Put(out, "foreign pointer");
      return;
    case Arg::Kind::kPosition:
      PutTriple(out, arg.position.x, arg.position.y, arg.position.altitude);
      return;
    case Arg::Kind::kOrientation:
      PutTriple(out, arg.orientation.first, arg.orientation.heading, arg.orientation.third);
      return;
    case Arg::Kind::kUserAircraft:
      Put(out, "user aircraft");
      return;
  }
  Put(out, "?");
}

template <typename Out>
void PutCallStart(Out& out, HostEvent::Kind kind, int number, std::string_view name) {
  switch (kind) {
    case HostEvent::Kind::kSlot:
      Put(out, "slot ");
      PutInteger(out, number);
      Put(out, " ");
      break;
    case HostEvent::Kind::kCallback:
      Put(out, "callback ");
      PutInteger(out, number);
      Put(out, " ");
      break;
    case HostEvent::Kind::kExport:
      Put(out, "export ");
      break;
  }
  Put(out, name);
  Put(out, "(");
}

// The bytes a JSON text takes as they are: printable ASCII but the quote
// and the backslash.
constexpr struct PlainBytes {
  bool plain[256] = {};
  constexpr PlainBytes() {
    for (int c = 0x20; c < 0x7F; ++c) plain[c] = c != '"' && c != '\\';
  }
} kPlain;

void PutJsonQuoted(std::string& out, std::string_view text) {
  std::size_t run = 0;  // the plain bytes at the start: most often the whole text
  while (run < text.size() && kPlain.plain[static_cast<unsigned char>(text[run])]) ++run;
  if (run == text.size()) {
    std::size_t at = out.size();
    out.resize(at + run + 2);
    char* to = out.data() + at;
    to[0] = '"';
    if (run > 0) std::memcpy(to + 1, text.data(), run);
    to[run + 1] = '"';
    return;
  }
  out += '"';
  std::size_t plain = 0;  // the start of the bytes not yet added that need no escape
  for (std::size_t i = run; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (kPlain.plain[c]) continue;
    out.append(text.data() + plain, i - plain);
    plain = i + 1;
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
      default: {
        const char code[6] = {
            '\\', 'u', '0', '0', "0123456789abcdef"[c >> 4], "0123456789abcdef"[c & 0xF]};
        out.append(code, sizeof code);
      }
    }
  }
  out.append(text.data() + plain, text.size() - plain);
  out += '"';
}

void PutArgJson(std::string& out, const Arg& arg) {
  switch (arg.kind) {
    case Arg::Kind::kInteger:
      PutInteger(out, arg.integer);
      return;
    case Arg::Kind::kTag:
      // Quoted as a text: a printable tag may hold a quote or a backslash.
      {
        char text[16];
        BoundedText tag(text, sizeof text);
        PutTag(tag, std::uint32_t(arg.integer));
        out += "{\"tag\":";
        PutJsonQuoted(out, std::string_view(tag.c_str(), tag.size()));
        out += '}';
      }
      return;
    case Arg::Kind::kReal:
      PutJsonReal(out, arg.real);
      return;
    case Arg::Kind::kText:
      PutJsonQuoted(out, arg.text);
      return;
    case Arg::Kind::kNull:
      out += "null";
      return;
    case Arg::Kind::kObject:
      out += "{\"";
      out += arg.text;
      out += "\":";
      PutInteger(out, arg.integer);
      out += '}';
      return;
    case Arg::Kind::kForeign:
      out += "{\"foreign\":true}";
      return;
    case Arg::Kind::kPosition:
      out += "{\"position\":";
      PutJsonTriple(out, arg.position.x, arg.position.y, arg.position.altitude);
      out += '}';
      return;
    case Arg::Kind::kOrientation:
      out += "{\"orientation\":";
      PutJsonTriple(out, arg.orientation.first, arg.orientation.heading, arg.orientation.third);
      out += '}';
      return;
    case Arg::Kind::kUserAircraft:
      out += "{\"ref\":\"user aircraft\"}";
      return;
  }
  out += "null";
}

// The event's members after `out` (an object's start) and the closing
// brace. The trace is written by hand rather than through a JSON library: a
// line is built here in a fraction of the time that building the same
// object with nlohmann's json and dumping it takes, and a long flight writes
// millions of lines. The comparer reads traces with nlohmann's parser, and
// the tests read these lines back with it.
void PutEventJson(std::string& out, const HostEvent& event) {
  out += "\"kind\":";
  switch (event.kind) {
    case HostEvent::Kind::kSlot:
      out += "\"slot\",\"slot\":";
      PutInteger(out, event.number);
      break;
    case HostEvent::Kind::kCallback:
      out += "\"callback\",\"entry\":";
      PutInteger(out, event.number);
      break;
    case HostEvent::Kind::kExport:
      out += "\"export\"";
      break;
  }
  out += ",\"name\":";
  PutJsonQuoted(out, event.name);
  out += ",\"args\":[";
  for (std::size_t i = 0; i < event.args.size(); ++i) {
    if (i > 0) out += ',';
    PutArgJson(out, event.args[i]);
  }
  out += ']';
  if (event.result) {
    out += ",\"result\":";
    PutArgJson(out, *event.result);
  }
  out += '}';
}

}  // namespace

void AppendArgText(std::string& out, const ArgValue& arg) { PutArg(out, arg); }
void AppendArgText(BoundedText& out, const ArgValue& arg) { PutArg(out, arg); }

void AppendCallStart(BoundedText& out, HostEvent::Kind kind, int number, std::string_view name) {
  PutCallStart(out, kind, number, name);
}

std::string SlotText(int slot) {
  std::string text = "slot ";
  PutInteger(text, slot);
  return text + ": ";
}

std::string TagText(vantorel::Tag tag) {
  std::string text;
  PutTag(text, std::uint32_t(tag));
  return text;
}

std::string JsonQuote(std::string_view text) {
  std::string out;
  PutJsonQuoted(out, text);
  return out;
}

std::string Arg::ToString() const {
  std::string out;
  PutArg(out, ArgValue::Of(*this));
  return out;
}

std::string Arg::ToJson() const {
  std::string out;
  PutArgJson(out, *this);
  return out;
}

std::ostream& operator<<(std::ostream& os, const Arg& arg) { return os << arg.ToString(); }

std::ostream& operator<<(std::ostream& os, const HostEvent& event) {
  return os << event.ToString();
}

std::string HostEvent::ToString() const {
  std::string out;
  PutCallStart(out, kind, number, name);
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ", ";
    PutArg(out, ArgValue::Of(args[i]));
  }
  out += ")";
  if (result) {
    out += " -> ";
    PutArg(out, ArgValue::Of(*result));
  }
  return out;
}

std::string HostEvent::ToJson() const {
  std::string out = "{";
  PutEventJson(out, *this);
  return out;
}

std::string HostEvent::ToTraceLine(long frame) const {
  std::string out;
  AppendTraceLine(out, frame);
  return out;
}

void HostEvent::AppendTraceLine(std::string& out, long frame) const {
  out += "{\"frame\":";
  PutInteger(out, frame);
  out += ',';
  PutEventJson(out, *this);
}

}  // namespace standin
