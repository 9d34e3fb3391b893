// printf's formatting into a std::string, for the runner's texts: the log,
// the findings, the reports.
#pragma once

#include <string>

// The format checks of the C library the program links: GNU's (MinGW's
// printf archetype would be Microsoft's); clang knows it as printf.
#if defined(__clang__)
#define COMMON_FORMAT_CHECK(text, first) __attribute__((format(printf, text, first)))
#else
#define COMMON_FORMAT_CHECK(text, first) __attribute__((format(gnu_printf, text, first)))
#endif

namespace common {

// The text std::printf(format, ...) would print, however long.
std::string Printf(const char* format, ...) COMMON_FORMAT_CHECK(1, 2);

}  // namespace common
