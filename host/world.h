// The simulated world that the stand-in host answers the plug-in's questions
// from: the user aircraft, the airports, the terrain.
#pragma once

#include "plugin/host_abi.h"

namespace standin {

// TODO(world): user aircraft, airports, terrain, angle conversion.
struct World {
  vantorel::ObjectRef userAircraftRef{{0x55534552, 0x41435246, 1}};
};

}  // namespace standin
