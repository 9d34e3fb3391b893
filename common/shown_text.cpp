#include "common/shown_text.h"

#include <cstdio>

#include "common/text_input.h"

namespace common {

namespace {

// Bytes of well-formed UTF-8 kept, every other byte as \xNN; with `all`,
// control bytes and backslashes too.
std::string Escaped(std::string_view bytes, bool all) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80 && (!all || (c >= 0x20 && c < 0x7F && c != '\\'))) {
      out += char(c);
      ++i;
      continue;
    }
    if (std::size_t n = c >= 0x80 ? common::Utf8CharacterLength(bytes.substr(i)) : 0; n > 0) {
      out.append(bytes.substr(i, n));
      i += n;
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
    out += escaped;
    ++i;
  }
  return out;
}

}  // namespace

std::string ShownText(std::string_view bytes) { return Escaped(bytes, true); }

std::string WellFormedText(std::string_view bytes) { return Escaped(bytes, false); }

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  quoted += text;
  quoted += '"';
  return quoted;
}

}  // namespace common
