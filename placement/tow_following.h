// Tow following: the hooked glider's place behind the tow plane (the user
// aircraft), and its orientation eased toward the tow plane's.
#pragma once

#include "abi/records.h"

// Hidden: the plug-in's own names, reached directly, never through the
// dynamic linker's tables.
#pragma GCC visibility push(hidden)

namespace vantorel {

// The tow distance along the tow plane's heading is this × TowDistanceScale,
// a product of two 32-bit floats: behind the tow plane for a positive scale.
constexpr float kTowDistanceFactor = -20.0f;
// Each step moves every angle this fraction of the way to the tow plane's.
constexpr double kTowEasing = 0.025;
// A tow plane heading beyond ±kTowHeadingLimit (a 32-bit float, just below
// the double 3.1) makes the glider take the tow plane's angles at once.
constexpr float kTowHeadingLimit = 3.1f;
constexpr double kTowEasingBeyondLimit = 1.0;

// The eased orientation handed to the hooked glider. Zero at load; nothing
// resets it, so a later tow eases on from where the last one left off.
extern HostOrientation TowSmoothedOrientation;
// The tow point of the current step; rewritten before every read.
extern HostPosition TowTargetPosition;

}  // namespace vantorel
#pragma GCC visibility pop
