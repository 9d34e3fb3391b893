#include "host/text_input.h"

#include <algorithm>
#include <cstdio>

namespace standin {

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
    : std::runtime_error(JoinMistakes(file, mistakes, stoppedAtLine)),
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

std::optional<ForbiddenCharacter> FindInvalidUtf8(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size()) {
    unsigned lead = static_cast<unsigned char>(line[i]);
    std::size_t length = 1;
    // The range of the second byte, which also rules out the overlong forms,
    // the surrogates and the values past U+10FFFF.
    unsigned low = 0x80, high = 0xBF;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      length = 0;
    }
    bool wellFormed = length > 0 && i + length <= line.size();
    for (std::size_t k = 1; wellFormed && k < length; ++k) {
      unsigned next = static_cast<unsigned char>(line[i + k]);
      wellFormed = k == 1 ? next >= low && next <= high : (next & 0xC0) == 0x80;
    }
    if (!wellFormed) {
      char text[64];
      std::snprintf(text, sizeof text, "the byte 0x%02X, which is not UTF-8 text", lead);
      return ForbiddenCharacter{i, text};
    }
    i += length;
  }
  return std::nullopt;
}

}  // namespace standin
