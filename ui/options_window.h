// The options window: its pop-up list of glider counts and its OK button.
#pragma once

#include <cstddef>

#include "abi/slots.h"

// Hidden: the plug-in's own names, reached directly, never through the
// dynamic linker's tables.
#pragma GCC visibility push(hidden)

namespace vantorel {

constexpr std::size_t kPopupTextBufferSize = 32;
static_assert(kPopupTextBufferSize == kMaxPopupTextLength + 1,
              "the host's longest pop-up text must fit the buffer with its terminator");

// The chosen pop-up item's text, as the host wrote it on the last OK (slot
// 400, which takes no length). All zero at load.
extern char PopupTextBuffer[kPopupTextBufferSize];

}  // namespace vantorel
#pragma GCC visibility pop
