// Values rounded to the width of their type. On 32-bit x86 the compiler may
// carry a float or double result at the x87 unit's wider precision; where a
// computation is defined at a given width, a trip through memory narrows it.
#pragma once

namespace vantorel {

template <typename T>
T Narrow(T value) {
  volatile T stored = value;
  return stored;
}

}  // namespace vantorel
