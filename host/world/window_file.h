// Window description files: the text files from which the host builds a
// window when a plug-in opens one through OpenWindow. The format is described
// at the top of window_file.cpp and in data/README.md.
#pragma once

#include <string>
#include <vector>

#include "abi/records.h"
#include "common/text_input.h"

namespace standin {

// A pop-up item: its tag and the text the pop-up shows and GetPopupText copies.
struct PopupItem {
  vantorel::Tag tag{};
  std::string text;
  friend bool operator==(const PopupItem&, const PopupItem&) = default;
};

// A control of a window: a pop-up list or a button.
struct WindowControl {
  enum class Kind { kPopup, kButton };
  Kind kind = Kind::kPopup;
  vantorel::Tag tag{};
  std::string caption;
  std::vector<PopupItem> items;  // a pop-up's items, in order
  int chosen = -1;               // a pop-up's chosen item; -1 when none is
  int line = 0;                  // where the window file declares it
};

// What a window file describes.
struct WindowDescription {
  std::string file;     // the path it was read from
  std::string caption;  // the window's title
  std::vector<WindowControl> controls;
};

// A window file that cannot be read or does not follow the format. It lists
// every mistake of the file (common/text_input.h); what() reads
// "<file>:<line>:<column>: <message>" a mistake a line, or "<file>: <message>"
// when no line is to blame (a missing file, or one that describes no
// window).
class WindowFileError : public common::TextFileError {
 public:
  WindowFileError(std::string file, int line, const std::string& message);
  WindowFileError(std::string file, std::vector<common::TextMistake> mistakes);
};

// Reads and parses the window file at path. Throws WindowFileError.
WindowDescription ReadWindowFile(const std::string& path);

// Parses the text of a window file; file names it in errors.
// Throws WindowFileError.
WindowDescription ParseWindowFile(const std::string& text, const std::string& file);

}  // namespace standin
