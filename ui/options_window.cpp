#include "plugin/handlers.h"

namespace vantorel {

// TODO(ui): the "Gliders" menu and the options window.
std::int32_t VANTOREL_CDECL SetUpMenus() { return 0; }

void VANTOREL_CDECL CreateWindowObject(Tag, Tag, void**) {}

void VANTOREL_CDECL HandleUiEvent(std::uint32_t, Tag, Tag, Tag, Tag) {}

}  // namespace vantorel
