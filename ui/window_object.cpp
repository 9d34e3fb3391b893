#include "ui/window_object.h"

#include <cstdint>

#include "kit/host_calls.h"
#include "ui/handlers.h"
#include "ui/tags.h"

namespace vantorel {

void* TakeWindowObject() {
  void* object = host::NewObject(PluginReferenceNumber);
  if (object != nullptr) *static_cast<std::uint32_t*>(object) = 0;
  return object;
}

// The host asks for the object of a window kind and tag that the plug-in
// announced. Only the options window has one; any other request leaves out
// as it was. When the host gives no object, null is stored through out.
void VANTOREL_CDECL CreateWindowObject(Tag kind, Tag tag, void** out) {
  if (kind != kWindowKindTag || tag != kOptionsWindowTag) return;
  *out = TakeWindowObject();
}

}  // namespace vantorel
