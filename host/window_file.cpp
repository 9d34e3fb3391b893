// Window description files.
//
// A window file is a text file, one statement a line:
//
//   # The options window of the plug-in.
//   window "Glider options"
//   popup  npop "Number of gliders"
//   button okbt "OK"
//
// - Blank lines and lines whose first non-blank character is '#' are ignored.
//   Line ends may be LF or CR LF.
// - A statement is a keyword, a tag (except for `window`) and a caption in
//   double quotes, separated by blanks (spaces or tabs). A caption runs to
//   the next double quote; it holds no double quote and no escapes. Nothing
//   but blanks may follow it.
// - A tag is exactly four printable characters, none of them a blank or a
//   double quote, first character in the most significant byte ("npop").
// - `window "caption"`: the window itself. It comes first, exactly once; the
//   window's tag is the one the plug-in opens it under.
// - `popup TAG "caption"`: a pop-up list.
// - `item TAG "text"`: an item the file puts into a pop-up, which starts
//   with it; item lines follow their popup line directly. Its text is at most 31 characters, what a
//   plug-in's 32-byte buffer holds with its terminator.
// - `button TAG "caption"`: a button; pressing it sends the window's tag,
//   the button's tag and the event tag "clck" to the plug-in.
// - Control tags are unique within a window.
//
// Any other keyword is an unknown control. Every error names the file and
// the line.
#include "host/window_file.h"

#include <fstream>
#include <sstream>

#include "host/host_event.h"
#include "plugin/host_slots.h"

namespace standin {

namespace {

std::string Located(const std::string& file, int line, const std::string& message) {
  if (line <= 0) return file + ": " + message;
  return file + ":" + std::to_string(line) + ": " + message;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits one line into its fields: words, and captions without their
// quotes. Throws on an unterminated caption or text after one.
class LineReader {
 public:
  LineReader(const std::string& file, int line, const std::string& text)
      : file_(file), line_(line), text_(text) {}

  [[noreturn]] void Fail(const std::string& message) const {
    throw WindowFileError(file_, line_, message);
  }

  bool AtEnd() {
    SkipBlanks();
    return pos_ == text_.size();
  }

  std::string Word(const char* what) {
    SkipBlanks();
    if (pos_ == text_.size()) Fail(std::string("missing ") + what);
    if (text_[pos_] == '"') Fail(std::string("expected ") + what + ", found a caption");
    std::size_t start = pos_;
    while (pos_ < text_.size() && !IsBlank(text_[pos_]) && text_[pos_] != '"') ++pos_;
    return text_.substr(start, pos_ - start);
  }

  vantorel::Tag TagField() {
    std::string word = Word("a control tag");
    if (word.size() != 4) Fail("the tag \"" + word + "\" is not four characters");
    for (char c : word) {
      if (c < 0x21 || c > 0x7E)
        Fail("the tag \"" + word + "\" holds a character that is not printable");
    }
    char chars[5] = {word[0], word[1], word[2], word[3], 0};
    return vantorel::MakeTag(chars);
  }

  std::string Caption(const char* what) {
    SkipBlanks();
    if (pos_ == text_.size() || text_[pos_] != '"') {
      Fail(std::string("expected ") + what + " in double quotes");
    }
    std::size_t end = text_.find('"', pos_ + 1);
    if (end == std::string::npos) Fail(std::string(what) + " has no closing double quote");
    std::string caption = text_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    return caption;
  }

  void End() {
    if (!AtEnd()) Fail("unexpected text after the statement: \"" + text_.substr(pos_) + "\"");
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }

  const std::string& file_;
  int line_;
  const std::string& text_;
  std::size_t pos_ = 0;
};

}  // namespace

WindowFileError::WindowFileError(std::string file, int line, const std::string& message)
    : std::runtime_error(Located(file, line, message)), file_(std::move(file)), line_(line) {}

WindowDescription ReadWindowFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw WindowFileError(path, 0, "no such window file, or it cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseWindowFile(text.str(), path);
}

WindowDescription ParseWindowFile(const std::string& text, const std::string& file) {
  WindowDescription window;
  window.file = file;
  bool haveWindow = false;
  int itemsGoTo = -1;  // the popup whose item lines may follow, by index

  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    LineReader reader(file, number, line);
    if (reader.AtEnd()) continue;
    if (line[line.find_first_not_of(" \t")] == '#') continue;

    std::string keyword = reader.Word("a keyword");
    if (keyword == "window") {
      itemsGoTo = -1;
      if (haveWindow) reader.Fail("a second window statement; a file describes one window");
      window.caption = reader.Caption("the window's caption");
      reader.End();
      haveWindow = true;
      continue;
    }
    if (keyword != "popup" && keyword != "button" && keyword != "item") {
      reader.Fail("unknown control \"" + keyword + "\" (known: popup, item, button)");
    }
    if (!haveWindow) reader.Fail("\"" + keyword + "\" before the window statement");

    vantorel::Tag tag = reader.TagField();
    if (keyword == "item") {
      std::string itemText = reader.Caption("the item's text");
      reader.End();
      if (itemsGoTo < 0) reader.Fail("an item that does not follow a popup line");
      if (itemText.size() > std::size_t(vantorel::kMaxPopupTextLength)) {
        reader.Fail("the item text \"" + itemText + "\" is " + std::to_string(itemText.size()) +
                    " characters; a pop-up item holds at most " +
                    std::to_string(vantorel::kMaxPopupTextLength));
      }
      window.controls[std::size_t(itemsGoTo)].items.push_back(PopupItem{tag, itemText});
      continue;
    }

    WindowControl control;
    control.kind = keyword == "popup" ? WindowControl::Kind::kPopup : WindowControl::Kind::kButton;
    control.tag = tag;
    control.caption = reader.Caption("the control's caption");
    control.line = number;
    reader.End();
    for (const WindowControl& other : window.controls) {
      if (other.tag == tag) {
        reader.Fail("the control tag " + TagText(tag) + " is taken by line " +
                    std::to_string(other.line));
      }
    }
    window.controls.push_back(std::move(control));
    itemsGoTo = keyword == "popup" ? int(window.controls.size()) - 1 : -1;
  }
  if (!haveWindow) throw WindowFileError(file, 0, "describes no window (no window statement)");
  return window;
}

}  // namespace standin
