// Text that comes from outside the runner (a plug-in's information record,
// the texts it shows on screen, the names it gives its objects), made safe to
// print anywhere: the log, the terminal, the JSON, the SVG and the HTML.
#pragma once

#include <string>
#include <string_view>

namespace common {

// `bytes` as it may be printed: well-formed UTF-8 kept as it is; a control
// byte (below 0x20, and 0x7F), a backslash, and every byte that is not part
// of well-formed UTF-8 written as \xNN, so that the text reads the same
// everywhere and no two texts read alike.
std::string ShownText(std::string_view bytes);

// `bytes` with only its bytes that are not part of well-formed UTF-8
// written as \xNN: for text that may hold control bytes and backslashes
// (a file name, a path on Windows) but must be UTF-8, as markup must.
std::string WellFormedText(std::string_view bytes);

// `text` between double quotes, as the log and the messages name a text.
std::string Quoted(std::string_view text);

}  // namespace common
