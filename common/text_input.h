// Reading the text files that users write for the stand-in host and its
// runner (window files, scenarios): the file split into lines, columns as an
// editor counts them, the characters no line may hold, and the error that
// lists every mistake found in a file.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/bad_input.h"

namespace common {

// One mistake in a text file. line and column count from 1; line 0 when the
// file as a whole is at fault (it cannot be read, or a statement it needs is
// missing), column 0 when no one place in the line is.
struct TextMistake {
  int line = 0;
  int column = 0;
  std::string message;
  friend bool operator==(const TextMistake&, const TextMistake&) = default;
};

// An error lists at most this many mistakes; a last line says how many more
// there are. A reader may stop reading once it has found this many: a file of
// another kind, given by mistake, would otherwise be reported line by line.
inline constexpr std::size_t kMistakesListed = 20;

// "file:line:column: message", "file:line: message" without a column, or
// "file: message" without a line.
std::string LocatedMistake(const std::string& file, const TextMistake& mistake);

// A text file that cannot be read or holds mistakes. what() lists them in
// file order, one a line (the first kMistakesListed, then "file: and N more
// mistakes"), so its first line is the first mistake. When the reader stopped
// before the end of the file, stoppedAtLine is the first line it did not
// read, and a last line says so: "file:LINE: reading stopped here, after N
// mistakes".
// REQUIRES: mistakes is not empty.
class TextFileError : public BadInputError {
 public:
  TextFileError(std::string file, std::vector<TextMistake> mistakes, int stoppedAtLine = 0);

  const std::string& file() const { return file_; }
  // The first mistake's line, 0 when the file as a whole is at fault.
  int line() const { return mistakes_.front().line; }
  const std::vector<TextMistake>& mistakes() const { return mistakes_; }
  // The first mistake, located, and how many more there are, in one line.
  std::string Summary() const;

 private:
  std::string file_;
  std::vector<TextMistake> mistakes_;
};

// A line of a text file, without its line end.
struct TextLine {
  int number = 0;  // from 1
  std::string_view text;
};

// Splits a text into lines at LF, dropping the CR of a CR LF line end, after
// skipping a UTF-8 byte order mark at the start (Windows editors write one).
// A last line without a line end is a line too. The lines view the text.
std::vector<TextLine> SplitLines(std::string_view text);

// The column, from 1, of the byte at offset in a line: characters counted,
// not bytes, so a letter written in two UTF-8 bytes moves it by 1.
int ColumnAt(std::string_view line, std::size_t offset);

// The first word of a line: after any blanks, up to a blank, '#' or '"'.
// What a line was meant to be, when it cannot be read.
std::string_view FirstWord(std::string_view line);

// A character no line may hold: a control character other than tab (so
// also a CR that does not end the line), DEL, a C1 control character, or a
// byte order mark after the start of the file. Each is invisible, or shows
// as something else, in an editor.
struct ForbiddenCharacter {
  std::size_t offset = 0;   // in the line
  std::string description;  // e.g. "a control character U+0000 (NUL)"
};
std::optional<ForbiddenCharacter> FindForbiddenCharacter(std::string_view line);

// The length in bytes of the well-formed UTF-8 character at the start of
// `text` (1 for ASCII), or 0 when it holds none there: a stray continuation
// byte, a sequence cut short, an overlong form, a surrogate, or a value past
// U+10FFFF.
std::size_t Utf8CharacterLength(std::string_view text);

// The first byte of a line that does not begin a well-formed UTF-8
// character: a stray continuation byte, a sequence cut short, an overlong
// form, a surrogate, or a value past U+10FFFF. Such a byte, copied into a
// text the host writes (a picture, a JSON file), would make that file
// unreadable too.
std::optional<ForbiddenCharacter> FindInvalidUtf8(std::string_view line);

}  // namespace common
