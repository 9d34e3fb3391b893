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
//   Line ends may be LF or CR LF; a UTF-8 byte order mark at the start is
//   skipped. No line may hold a control character other than tab.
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
// Any other keyword is an unknown control. The file holds no numbers. Every
// mistake is reported, with the file, the line and the column of the word
// at fault; a line with a mistake is not read further.
#include "host/world/window_file.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "abi/slots.h"
#include "common/file_access.h"
#include "host/core/host_event.h"

namespace standin {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A mistake in the line being read, at a column.
struct LineMistake {
  int column;
  std::string message;
};

// Splits one line into its fields: words, and captions without their
// quotes. Throws LineMistake on an unterminated caption or text after one.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  [[noreturn]] void Fail(const std::string& message) const { FailAt(pos_, message); }
  [[noreturn]] void FailAt(std::size_t offset, const std::string& message) const {
    throw LineMistake{common::ColumnAt(text_, offset), message};
  }

  bool AtEnd() {
    SkipBlanks();
    return pos_ == text_.size();
  }
  // Where the next word starts.
  std::size_t Next() {
    SkipBlanks();
    return pos_;
  }

  std::string Word(const char* what) {
    SkipBlanks();
    if (pos_ == text_.size()) Fail(std::string("missing ") + what);
    if (text_[pos_] == '"') Fail(std::string("expected ") + what + ", found a caption");
    std::size_t start = pos_;
    while (pos_ < text_.size() && !IsBlank(text_[pos_]) && text_[pos_] != '"') ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  vantorel::Tag TagField() {
    std::size_t start = Next();
    std::string word = Word("a control tag");
    if (word.size() != 4) FailAt(start, "the tag \"" + word + "\" is not four characters");
    for (char c : word) {
      if (c < 0x21 || c > 0x7E)
        FailAt(start, "the tag \"" + word + "\" holds a character that is not printable");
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
    std::string caption(text_.substr(pos_ + 1, end - pos_ - 1));
    pos_ = end + 1;
    return caption;
  }

  void End() {
    if (!AtEnd()) {
      Fail("unexpected text after the statement: \"" + std::string(text_.substr(pos_)) + "\"");
    }
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Reads a window file line by line, each mistake noted and the next line
// read, so that one run shows them all.
class WindowFileReader {
 public:
  explicit WindowFileReader(const std::string& file) { window_.file = file; }

  void Line(int number, std::string_view text) {
    try {
      if (std::optional<common::ForbiddenCharacter> bad = common::FindForbiddenCharacter(text)) {
        throw LineMistake{common::ColumnAt(text, bad->offset),
                          "the line holds " + bad->description};
      }
      Statement(number, text);
    } catch (const LineMistake& mistake) {
      mistakes_.push_back(common::TextMistake{number, mistake.column, mistake.message});
      // The lines that follow are read as if this one had been right, so
      // that it is not reported again through them.
      std::string_view keyword = common::FirstWord(text);
      if (keyword == "window") haveWindow_ = true;
      if (keyword == "window" || keyword == "button") itemsGoTo_ = kNoPopup;
      if (keyword == "popup") itemsGoTo_ = kBrokenPopup;
    }
  }

  WindowDescription Finish() {
    if (!haveWindow_) mistakes_.push_back({0, 0, "describes no window (no window statement)"});
    if (!mistakes_.empty()) throw WindowFileError(window_.file, std::move(mistakes_));
    return std::move(window_);
  }

 private:
  void Statement(int number, std::string_view text) {
    LineReader reader(text);
    if (reader.AtEnd()) return;
    std::size_t keywordAt = reader.Next();
    if (text[keywordAt] == '#') return;

    std::string keyword = reader.Word("a keyword");
    if (keyword == "window") {
      itemsGoTo_ = kNoPopup;
      if (haveWindow_) {
        reader.FailAt(keywordAt, "a second window statement; a file describes one window");
      }
      haveWindow_ = true;
      window_.caption = reader.Caption("the window's caption");
      reader.End();
      return;
    }
    if (keyword != "popup" && keyword != "button" && keyword != "item") {
      reader.FailAt(keywordAt, "unknown control \"" + keyword + "\" (known: popup, item, button)");
    }
    if (!haveWindow_) reader.FailAt(keywordAt, "\"" + keyword + "\" before the window statement");

    if (keyword == "item") {
      vantorel::Tag tag = reader.TagField();
      std::size_t textAt = reader.Next();
      std::string itemText = reader.Caption("the item's text");
      reader.End();
      if (itemsGoTo_ == kBrokenPopup) return;  // its popup line is reported already
      if (itemsGoTo_ < 0) reader.FailAt(keywordAt, "an item that does not follow a popup line");
      if (itemText.size() > std::size_t(vantorel::kMaxPopupTextLength)) {
        reader.FailAt(textAt, "the item text \"" + itemText + "\" is " +
                                  std::to_string(itemText.size()) +
                                  " characters; a pop-up item holds at most " +
                                  std::to_string(vantorel::kMaxPopupTextLength));
      }
      window_.controls[std::size_t(itemsGoTo_)].items.push_back(PopupItem{tag, itemText});
      return;
    }

    // Items that follow a popup line with a mistake go nowhere, unreported.
    itemsGoTo_ = keyword == "popup" ? kBrokenPopup : kNoPopup;
    std::size_t tagAt = reader.Next();
    WindowControl control;
    control.kind = keyword == "popup" ? WindowControl::Kind::kPopup : WindowControl::Kind::kButton;
    control.tag = reader.TagField();
    control.caption = reader.Caption("the control's caption");
    control.line = number;
    reader.End();
    for (const WindowControl& other : window_.controls) {
      if (other.tag == control.tag) {
        reader.FailAt(tagAt, "the control tag " + TagText(control.tag) + " is taken by line " +
                                 std::to_string(other.line));
      }
    }
    window_.controls.push_back(std::move(control));
    if (keyword == "popup") itemsGoTo_ = int(window_.controls.size()) - 1;
  }

  static constexpr int kNoPopup = -1;
  static constexpr int kBrokenPopup = -2;

  WindowDescription window_;
  std::vector<common::TextMistake> mistakes_;
  bool haveWindow_ = false;
  int itemsGoTo_ = kNoPopup;  // the popup whose item lines may follow, by index
};

}  // namespace

WindowFileError::WindowFileError(std::string file, int line, const std::string& message)
    : common::TextFileError(std::move(file), {common::TextMistake{line, 0, message}}) {}

WindowFileError::WindowFileError(std::string file, std::vector<common::TextMistake> mistakes)
    : common::TextFileError(std::move(file), std::move(mistakes)) {}

namespace {

// The window files read so far, each with its text as it was then: a host
// that opens the same window again and again (the validator's thousand
// loads, each opening the options window) reads a file again only when its
// size or time has changed. Under wine a read costs three round trips to its
// server.
class ReadFiles {
 public:
  bool Find(const std::string& path, const common::FileStamp& stamp, std::string* text) {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = files_.find(path);
    if (found == files_.end() || !(found->second.stamp == stamp)) return false;
    *text = found->second.text;
    return true;
  }
  void Remember(const std::string& path, const common::FileStamp& stamp, const std::string& text) {
    std::lock_guard<std::mutex> hold(lock_);
    files_[path] = {stamp, text};
  }

 private:
  struct Read {
    common::FileStamp stamp;
    std::string text;
  };
  std::mutex lock_;
  std::map<std::string, Read> files_;
};
ReadFiles& Known() {
  static ReadFiles& known = *new ReadFiles;  // never destroyed: windows may open late
  return known;
}

}  // namespace

WindowDescription ReadWindowFile(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    throw WindowFileError(path, 0, "a folder, not a window file");
  }
  std::string text, reason;
  common::FileStamp stamp;
  const bool stamped = common::StampOf(path, &stamp);
  if (!stamped || !Known().Find(path, stamp, &text)) {
    if (!common::ReadWholeFile(path, &text, &reason)) {
      throw WindowFileError(path, 0, "cannot read the window file: " + reason);
    }
    if (stamped) Known().Remember(path, stamp, text);
  }
  return ParseWindowFile(text, path);
}

WindowDescription ParseWindowFile(const std::string& text, const std::string& file) {
  WindowFileReader reader(file);
  for (const common::TextLine& line : common::SplitLines(text)) reader.Line(line.number, line.text);
  return reader.Finish();
}

}  // namespace standin
