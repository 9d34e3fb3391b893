// The plug-in's tags: the menu, window and control tags the plug-in names its
// user interface by, the pop-up items and the key commands. Written here once
// and used by every plug-in file; the stand-in host keeps its own copy
// (runner/flight/ui_driver.h), so that a wrong tag here is caught rather than shared.
// The host's own tags (its menu bar, window kinds and events) are the
// boundary's, abi/host_tags.h.
#pragma once

#include "abi/host_tags.h"

namespace vantorel {

// --- The menu ------------------------------------------------------------------
inline constexpr Tag kPluginsMenuTag = MakeTag("plug");
// The "Gliders" entry, which shares its tag with the window it opens.
inline constexpr Tag kGlidersEntryTag = MakeTag("gldw");

// --- The options window --------------------------------------------------------
inline constexpr Tag kOptionsWindowTag = MakeTag("gldw");
inline constexpr Tag kCountPopupTag = MakeTag("npop");
inline constexpr Tag kOkButtonTag = MakeTag("okbt");
// The pop-up items, one per glider count.
inline constexpr Tag kNoGlidersItemTag = MakeTag("gld0");
inline constexpr Tag kOneGliderItemTag = MakeTag("gld1");
inline constexpr Tag kTwoGlidersItemTag = MakeTag("gld2");
inline constexpr Tag kThreeGlidersItemTag = MakeTag("gld3");

// --- The key commands ----------------------------------------------------------
inline constexpr Tag kAttachCommandTag = MakeTag("atch");
inline constexpr Tag kDetachCommandTag = MakeTag("dtch");

}  // namespace vantorel
