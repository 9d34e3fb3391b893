#include "runner/report/markup.h"

#include "common/shown_text.h"

namespace runner {

std::string EscapeMarkup(const std::string& bytes) {
  // Markup is UTF-8: a byte of no UTF-8 character (a file name in another
  // encoding) is shown as ShownText shows it.
  std::string text = common::WellFormedText(bytes);
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        if (c < 0x20 && c != '\n' && c != '\t')
          out += ' ';
        else
          out += char(c);
    }
  }
  return out;
}

}  // namespace runner
