#include <cstring>

#include "kit/host_calls.h"
#include "plugin/handlers.h"

namespace vantorel {

void VANTOREL_CDECL ForwardObjectWord(void* object) {
  if (object == nullptr) return;
  std::uint32_t word;
  std::memcpy(&word, object, sizeof word);
  host::TakeObjectWord(word);
}

}  // namespace vantorel
