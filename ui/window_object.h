// The host object behind the options window.
#pragma once

// Hidden: the plug-in's own names, reached directly, never through the
// dynamic linker's tables.
#pragma GCC visibility push(hidden)

namespace vantorel {

// Takes a new object from the host (NewObject) and zeroes its first 32-bit word.
// Returns null, and writes nothing, when the host gives no object.
// The host owns the object; the plug-in hands it on and never releases it.
void* TakeWindowObject();

}  // namespace vantorel
#pragma GCC visibility pop
