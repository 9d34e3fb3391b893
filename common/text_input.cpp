#include "common/text_input.h"

#include <algorithm>
#include <cstdio>

namespace common {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The names of the C0 control characters, U+0000 to U+001F.
constexpr const char* kControlNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                           "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                           "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                           "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

std::string CodePoint(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", value);
  return text;
}

std::string JoinMistakes(const std::string& file, const std::vector<TextMistake>& mistakes,
                         int stoppedAtLine) {
  std::string all;
  std::size_t listed = std::min(mistakes.size(), kMistakesListed);
  for (std::size_t i = 0; i < listed; ++i) {
    if (i > 0) all += '\n';
    all += LocatedMistake(file, mistakes[i]);
  }
  if (mistakes.size() > listed) {
    std::size_t more = mistakes.size() - listed;
    all += "\n" + file + ": and " + std::to_string(more) + " more mistake" + (more == 1 ? "" : "s");
  }
  if (stoppedAtLine > 0) {
    all +=
        "\n" + LocatedMistake(file, TextMistake{stoppedAtLine, 0,
                                                "reading stopped here, after " +
                                                    std::to_string(mistakes.size()) + " mistakes"});
  }
  return all;
}

}  // namespace

std::string LocatedMistake(const std::string& file, const TextMistake& mistake) {
  if (mistake.line <= 0) return file + ": " + mistake.message;
  std::string where = file + ":" + std::to_string(mistake.line);
  if (mistake.column > 0) where += ":" + std::to_string(mistake.column);
  return where + ": " + mistake.message;
}

TextFileError::TextFileError(std::string file, std::vector<TextMistake> mistakes, int stoppedAtLine)
    : BadInputError(JoinMistakes(file, mistakes, stoppedAtLine)),
      file_(std::move(file)),
      mistakes_(std::move(mistakes)) {}

std::string TextFileError::Summary() const {
  std::string text = LocatedMistake(file_, mistakes_.front());
  std::size_t more = mistakes_.size() - 1;
  if (more > 0) {
    text += " (and " + std::to_string(more) + " more mistake" + (more == 1 ? "" : "s") + ")";
  }
  return text;
}

std::vector<TextLine> SplitLines(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<TextLine> lines;
  int number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(TextLine{++number, line});
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

int ColumnAt(std::string_view line, std::size_t offset) {
  offset = std::min(offset, line.size());
  int column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
  }
  return column;
}

std::string_view FirstWord(std::string_view line) {
  std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  std::size_t end = line.find_first_of(" \t#\"", start);
  return line.substr(start, end == std::string_view::npos ? end : end - start);
}

std::optional<ForbiddenCharacter> FindForbiddenCharacter(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    unsigned c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 && c != '\t') {
      std::string description =
          "a control character " + CodePoint(c) + " (" + kControlNames[c] + ")";
      if (c == '\r') description += " that does not end the line";
      return ForbiddenCharacter{i, description};
    }
    if (c == 0x7F) return ForbiddenCharacter{i, "a control character U+007F (DEL)"};
    if (c == 0xC2 && i + 1 < line.size()) {
      unsigned next = static_cast<unsigned char>(line[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        return ForbiddenCharacter{i, "a control character " + CodePoint(next)};
      }
    }
    if (line.substr(i).starts_with(kByteOrderMark)) {
      return ForbiddenCharacter{i, "a byte order mark U+FEFF after the start of the file"};
    }
  }
  return std::nullopt;
}

std::size_t Utf8CharacterLength(std::string_view text) {
  if (text.empty()) return 0;
  auto follows = [&](std::size_t i, unsigned low, unsigned high) {
    return i < text.size() && static_cast<unsigned char>(text[i]) >= low &&
           static_cast<unsigned char>(text[i]) <= high;
  };
  // The range of the second byte rules out the overlong forms, the
  // surrogates and the values past U+10FFFF.
  unsigned lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return follows(1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    return follows(1, low, high) && follows(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    return follows(1, low, high) && follows(2, 0x80, 0xBF) && follows(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

std::optional<ForbiddenCharacter> FindInvalidUtf8(std::string_view line) {
  for (std::size_t i = 0; i < line.size();) {
    std::size_t length = Utf8CharacterLength(line.substr(i));
    if (length == 0) {
      char text[64];
      std::snprintf(text, sizeof text, "the byte 0x%02X, which is not UTF-8 text",
                    static_cast<unsigned char>(line[i]));
      return ForbiddenCharacter{i, text};
    }
    i += length;
  }
  return std::nullopt;
}

}  // namespace common
