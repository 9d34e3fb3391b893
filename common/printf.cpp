#include "common/printf.h"

#include <cstdarg>
#include <cstdio>

namespace common {

std::string Printf(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  std::string text;
  if (length < 0) {
    text.clear();
  } else if (std::size_t(length) < sizeof buffer) {
    text.assign(buffer, std::size_t(length));
  } else {
    text.resize(std::size_t(length));
    std::vsnprintf(text.data(), text.size() + 1, format, again);
  }
  va_end(again);
  return text;
}

}  // namespace common
