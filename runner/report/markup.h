// Text set into the runner's markup: the report's HTML, the picture's SVG and
// the validator's JUnit XML.
#pragma once

#include <string>

namespace runner {

// `text` with &, <, > and " written as entities, fit for an element's text
// or a quoted attribute. Control characters other than tab and newline,
// which XML 1.0 has no place for, become spaces; a byte that is not part of
// well-formed UTF-8 becomes \xNN (WellFormedText, common/shown_text.h).
std::string EscapeMarkup(const std::string& text);

}  // namespace runner
