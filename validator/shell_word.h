// A text as one word of a shell's command line, for the commands the
// validator prints for a reader to run again.
#pragma once

#include <string>
#include <string_view>

namespace validator {

// `text` as it is, when every byte of it means itself to a POSIX shell;
// otherwise between single quotes, each single quote of it closed, escaped
// and opened again. Never empty: "" becomes ''.
inline std::string ShellWord(std::string_view text) {
  constexpr std::string_view kPlain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@%+=:,./_-";
  if (!text.empty() && text.find_first_not_of(kPlain) == std::string_view::npos) {
    return std::string(text);
  }
  std::string word = "'";
  for (char c : text) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

}  // namespace validator
