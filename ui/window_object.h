// The host object behind the options window.
#pragma once

namespace vantorel {

// Takes a new object from the host (slot 0) and zeroes its first 32-bit word.
// Returns null, and writes nothing, when the host gives no object.
// The host owns the object; the plug-in hands it on and never releases it.
void* TakeWindowObject();

}  // namespace vantorel
