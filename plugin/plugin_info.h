// What the plug-in tells the host about itself in the information record.
#pragma once

#include <cstdint>

namespace vantorel {

inline constexpr char kPluginName[] = "Vantorel";
inline constexpr char kPluginCopyright[] = "Copyright (c) 2003 the Vantorel authors";
inline constexpr char kPluginAuthor[] = "The Vantorel team";
inline constexpr char kPluginVersion[] = "1.00, 15/08/03 2000Z";
inline constexpr char kPluginEmail[] = "gliders@vantorel.example.org";
inline constexpr std::int32_t kPluginNumber = 100;

}  // namespace vantorel
