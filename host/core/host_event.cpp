#include "host/core/host_event.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "common/digit_pairs.h"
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

// A JSON text is written into a buffer of the caller's, made big enough
// beforehand (JsonRoom), with no check of its size at each piece.
struct RawText {
  char* at;
};
void Put(RawText& out, std::string_view text) {
  if (text.empty()) return;  // an empty view may point nowhere
  std::memcpy(out.at, text.data(), text.size());
  out.at += text.size();
}
void Put(RawText& out, char c) { *out.at++ = c; }

// The integer's decimal text at `out` (room for 20 bytes), two digits at a
// time; its end. Most values fit in 32 bits, whose digits take no 64-bit
// division.
char* WriteInteger(char* out, std::int64_t value) {
  if (value != std::int32_t(value)) return std::to_chars(out, out + 20, value).ptr;
  std::uint32_t magnitude = std::uint32_t(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0u - magnitude;
  }
  if (magnitude < 10) {
    *out = char('0' + magnitude);
    return out + 1;
  }
  if (magnitude < 100) {
    std::memcpy(out, common::kDigitPairs.text + 2 * magnitude, 2);
    return out + 2;
  }
  int count = magnitude < 1000 ? 3 : magnitude < 10000 ? 4 : 5;
  for (std::uint32_t ten = 100000; count < 10 && magnitude >= ten; ten *= 10) ++count;
  char* end = out + count;
  char* at = end;
  while (magnitude >= 100) {
    at -= 2;
    std::memcpy(at, common::kDigitPairs.text + 2 * (magnitude % 100), 2);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    std::memcpy(at - 2, common::kDigitPairs.text + 2 * magnitude, 2);
  } else {
    at[-1] = char('0' + magnitude);
  }
  return end;
}

template <typename Out>
void PutInteger(Out& out, std::int64_t value) {
  char buffer[20];
  Put(out, std::string_view(buffer, std::size_t(WriteInteger(buffer, value) - buffer)));
}
void PutInteger(RawText& out, std::int64_t value) { out.at = WriteInteger(out.at, value); }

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
struct KeptReal {
  std::uint64_t bits;
  std::uint8_t length;  // 0: none kept
  char text[common::kRealTextRoom];
};

const KeptReal& Kept(double value) {
  thread_local KeptReal kept[64] = {};
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  std::uint32_t mixed = (std::uint32_t(bits) ^ std::uint32_t(bits >> 32)) * 0x9E3779B1u;
  KeptReal& entry = kept[mixed >> 26];
  if (entry.length == 0 || entry.bits != bits) {
    entry.length = std::uint8_t(common::WriteReal(entry.text, value) - entry.text);
    entry.bits = bits;
  }
  return entry;
}

void PutReal(std::string& out, double value) {
  const KeptReal& kept = Kept(value);
  out.append(kept.text, kept.length);
}

// The whole room a real takes is copied: a copy of a size known here is a
// few moves.
void PutReal(RawText& out, double value) {
  const KeptReal& kept = Kept(value);
  std::memcpy(out.at, kept.text, sizeof kept.text);
  out.at += kept.length;
}

void PutJsonReal(RawText& out, double value) {
  if (value != value) {
    Put(out, "\"nan\"");
  } else if (value > 1.7976931348623157e308) {
    Put(out, "\"inf\"");
  } else if (value < -1.7976931348623157e308) {
    Put(out, "\"-inf\"");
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

void PutJsonTriple(RawText& out, double a, double b, double c) {
  Put(out, '[');
  PutJsonReal(out, a);
  Put(out, ',');
  PutJsonReal(out, b);
  Put(out, ',');
  PutJsonReal(out, c);
  Put(out, ']');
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

// Room for a text quoted: each byte takes six at most.
std::size_t QuotedRoom(std::string_view text) { return 6 * text.size() + 2; }

void PutJsonQuoted(RawText& out, std::string_view text) {
  char* to = out.at;
  *to++ = '"';
  for (char byte : text) {
    unsigned char c = static_cast<unsigned char>(byte);
    if (kPlain.plain[c]) {
      *to++ = byte;
      continue;
    }
    *to++ = '\\';
    switch (c) {
      case '"':
      case '\\':
        *to++ = byte;
        break;
      case '\n':
        *to++ = 'n';
        break;
      case '\t':
        *to++ = 't';
        break;
      default:
        to[0] = 'u';
        to[1] = to[2] = '0';
        to[3] = "0123456789abcdef"[c >> 4];
        to[4] = "0123456789abcdef"[c & 0xF];
        to += 5;
    }
  }
  *to++ = '"';
  out.at = to;
}

// The members of an event's JSON before its arguments,
// "kind":"slot","slot":119,"name":"SetObjectPosition","args":[ : one of a
// few hundred, written on every line. The texts written last are kept with
// the kind, number and name they are made of, by where the name is, and used
// again when those are the same.
void PutEventHead(RawText& out, const HostEvent& event) {
  struct KeptHead {
    const char* at = nullptr;
    std::uint8_t size = 0;
    HostEvent::Kind kind = HostEvent::Kind::kSlot;
    int number = 0;
    std::uint16_t headSize = 0;
    char name[32];
    char head[64 + 6 * sizeof name + 2 + 16];  // and room for the last copy's
  };
  const std::string_view name = event.name;
  auto make = [&](RawText& to) {
    Put(to, "\"kind\":");
    switch (event.kind) {
      case HostEvent::Kind::kSlot:
        Put(to, "\"slot\",\"slot\":");
        PutInteger(to, event.number);
        break;
      case HostEvent::Kind::kCallback:
        Put(to, "\"callback\",\"entry\":");
        PutInteger(to, event.number);
        break;
      case HostEvent::Kind::kExport:
        Put(to, "\"export\"");
        break;
    }
    Put(to, ",\"name\":");
    PutJsonQuoted(to, name);
    Put(to, ",\"args\":[");
  };
  if (name.empty() || name.size() > sizeof KeptHead::name) return make(out);
  thread_local KeptHead kept[32];
  KeptHead& entry = kept[(std::uintptr_t(name.data()) >> 2) % 32];
  if (entry.at != name.data() || entry.size != name.size() || entry.kind != event.kind ||
      entry.number != event.number || std::memcmp(entry.name, name.data(), name.size()) != 0) {
    RawText head{entry.head};
    make(head);
    entry.at = name.data();
    entry.size = std::uint8_t(name.size());
    entry.kind = event.kind;
    entry.number = event.number;
    entry.headSize = std::uint16_t(head.at - entry.head);
    std::memcpy(entry.name, name.data(), name.size());
  }
  // Copied 16 bytes at a time, copies of a size known here: the line's
  // room has more than 15 bytes after the head.
  for (std::size_t at = 0; at < entry.headSize; at += 16)
    std::memcpy(out.at + at, entry.head + at, 16);
  out.at += entry.headSize;
}

// The most bytes an argument's JSON takes: a text's bytes escaped, an
// object's kind, and for the others the longest of them, an orientation of
// three reals ({"orientation":[r,r,r]}).
std::size_t JsonRoom(const Arg& arg) {
  switch (arg.kind) {
    case Arg::Kind::kText:
      return QuotedRoom(arg.text);
    case Arg::Kind::kObject:
      return arg.text.size() + 32;
    default:
      return 24 + 3 * common::kRealTextRoom;
  }
}

// The most bytes an event's JSON takes, with the frame before it: its
// members' names and numbers, its name escaped, its arguments and result.
std::size_t JsonRoom(const HostEvent& event) {
  std::size_t room = 128 + QuotedRoom(event.name);
  for (const Arg& arg : event.args) room += JsonRoom(arg) + 1;
  if (event.result) room += JsonRoom(*event.result);
  return room;
}

// Adds to `out` what `write` writes into room for `room` bytes.
template <typename Write>
void AppendJson(std::string& out, std::size_t room, Write write) {
  std::size_t at = out.size();
  out.resize(at + room);
  RawText raw{out.data() + at};
  write(raw);
  out.resize(std::size_t(raw.at - out.data()));
}

void PutArgJson(RawText& out, const Arg& arg) {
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
        Put(out, "{\"tag\":");
        PutJsonQuoted(out, std::string_view(tag.c_str(), tag.size()));
        Put(out, '}');
      }
      return;
    case Arg::Kind::kReal:
      PutJsonReal(out, arg.real);
      return;
    case Arg::Kind::kText:
      PutJsonQuoted(out, arg.text);
      return;
    case Arg::Kind::kNull:
      Put(out, "null");
      return;
    case Arg::Kind::kObject:
      Put(out, "{\"");
      Put(out, arg.text);
      Put(out, "\":");
      PutInteger(out, arg.integer);
      Put(out, '}');
      return;
    case Arg::Kind::kForeign:
      Put(out, "{\"foreign\":true}");
      return;
    case Arg::Kind::kPosition:
      Put(out, "{\"position\":");
      PutJsonTriple(out, arg.position.x, arg.position.y, arg.position.altitude);
      Put(out, '}');
      return;
    case Arg::Kind::kOrientation:
      Put(out, "{\"orientation\":");
      PutJsonTriple(out, arg.orientation.first, arg.orientation.heading, arg.orientation.third);
      Put(out, '}');
      return;
    case Arg::Kind::kUserAircraft:
      Put(out, "{\"ref\":\"user aircraft\"}");
      return;
  }
  Put(out, "null");
}

// The event's members after `out` (an object's start) and the closing
// brace. The trace is written by hand rather than through a JSON library: a
// line is built here in a fraction of the time that building the same
// object with nlohmann's json and dumping it takes, and a long flight writes
// millions of lines. The comparer reads traces with nlohmann's parser, and
// the tests read these lines back with it.
void PutEventJson(RawText& out, const HostEvent& event) {
  PutEventHead(out, event);
  for (std::size_t i = 0; i < event.args.size(); ++i) {
    if (i > 0) Put(out, ',');
    PutArgJson(out, event.args[i]);
  }
  Put(out, ']');
  if (event.result) {
    Put(out, ",\"result\":");
    PutArgJson(out, *event.result);
  }
  Put(out, '}');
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
  AppendJson(out, QuotedRoom(text), [&](RawText& raw) { PutJsonQuoted(raw, text); });
  return out;
}

std::string Arg::ToString() const {
  std::string out;
  PutArg(out, ArgValue::Of(*this));
  return out;
}

std::string Arg::ToJson() const {
  std::string out;
  AppendJson(out, JsonRoom(*this), [&](RawText& raw) { PutArgJson(raw, *this); });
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
  std::string out;
  AppendJson(out, JsonRoom(*this), [&](RawText& raw) {
    Put(raw, '{');
    PutEventJson(raw, *this);
  });
  return out;
}

std::string HostEvent::ToTraceLine(long frame) const {
  std::string out;
  AppendTraceLine(out, frame);
  return out;
}

void HostEvent::AppendTraceLine(std::string& out, long frame) const {
  AppendJson(out, TraceLineRoom(), [&](RawText& raw) { raw.at = WriteTraceLine(raw.at, frame); });
}

std::size_t HostEvent::TraceLineRoom() const { return JsonRoom(*this); }

// A frame's lines begin alike: the text of the frame written last is kept,
// and copied whole, a copy of a size known here being a few moves (the
// line's room is more than its 32 bytes).
char* HostEvent::WriteTraceLine(char* out, long frame) const {
  struct KeptFrame {
    long frame = -1;
    std::uint8_t size = 0;
    char text[32];  // {"frame":N,
  };
  thread_local KeptFrame kept;
  if (kept.frame != frame || kept.size == 0) {
    RawText text{kept.text};
    Put(text, "{\"frame\":");
    PutInteger(text, frame);
    Put(text, ',');
    kept.frame = frame;
    kept.size = std::uint8_t(text.at - kept.text);
  }
  std::memcpy(out, kept.text, sizeof kept.text);
  RawText raw{out + kept.size};
  PutEventJson(raw, *this);
  return raw.at;
}

}  // namespace standin
