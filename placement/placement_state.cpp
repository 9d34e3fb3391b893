#include "placement/placement_state.h"

namespace vantorel {

HostPosition UserPosition;
HostOrientation UserOrientation;
HostPosition LineupOrigin;
HostOrientation LineupOrientation;
float TowDistanceScale;

}  // namespace vantorel
