#include <cstring>

#include "plugin/handlers.h"
#include "plugin/host_calls.h"

namespace vantorel {

void VANTOREL_CDECL ForwardObjectWord(void* object) {
  if (object == nullptr) return;
  std::uint32_t word;
  std::memcpy(&word, object, sizeof word);
  host::TakeObjectWord(word);
}

}  // namespace vantorel
