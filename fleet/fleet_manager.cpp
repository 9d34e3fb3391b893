#include "fleet/fleet_manager.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "kit/host_calls.h"
#include "placement/float_width.h"

namespace vantorel {

namespace {

// On-screen status lines and how long the host shows them.
constexpr char kAttachedFormat[] = "GLIDER #%d ATTACHED";
constexpr char kDetachedText[] = "GLIDER DETACHED";
constexpr char kNoGlidersText[] = "NO GLIDERS : PLEASE DETACH";
constexpr std::int32_t kStatusDuration = 10;
constexpr std::int32_t kNoGlidersDuration = 1;
constexpr std::size_t kStatusBufferSize = 32;

// A released glider must be more than this above the ground under it.
constexpr double kReleaseHeight = 10.0;

// What a released glider is handed: its first and third angles, its speed.
constexpr double kReleaseFirstAngle = 0.015;
constexpr double kReleaseThirdAngle = 0.0;
constexpr float kReleaseSpeed = 110.0f;

}  // namespace

FleetManager Fleet;

FleetManager::FleetManager() : towFree(1), towedIndex(-1) {}

FleetManager::~FleetManager() = default;

void FleetManager::ApplyNewCount(std::uint16_t count) {
  std::srand(unsigned(std::time(nullptr)));
  appliedCount = count;
  if (count != 0) FindLineupOrigin();
  Rebuild();
}

void FleetManager::Rebuild() {
  RecreateRecords();
  // Every glider of the old fleet is gone, the hooked one with them: a tow
  // cycle left hooked would tow a fresh glider unannounced, or wait for an
  // index the new fleet does not have.
  towFree = 1;
  towedIndex = -1;
  if (gliderCount != 0) PlaceAll();
}

void FleetManager::PlaceAll() {
  for (std::int32_t i = 0; i < gliderCount; ++i) {
    gliders[i].PlaceInLineup(i);
    gliders[i].CreateHostObject();
  }
}

void FleetManager::PushChanged() {
  for (std::int32_t i = 0; i < gliderCount; ++i) {
    GliderRecord& glider = gliders[i];
    if (glider.needsPush != 0 && glider.hostObject != nullptr) glider.PushState();
  }
}

void FleetManager::Seek() {
  for (std::int32_t i = 0; i < gliderCount; ++i) {
    GliderRecord& glider = gliders[i];
    if (glider.hostObject == nullptr) continue;
    if (towFree == 1) {
      char status[kStatusBufferSize] = {};
      std::snprintf(status, sizeof status, "%s", kNoGlidersText);
      std::int32_t duration = kNoGlidersDuration;
      if (glider.used == 0) {
        glider.used = 1;
        towFree = 0;
        towedIndex = i;
        std::snprintf(status, sizeof status, kAttachedFormat, int(i));
        duration = kStatusDuration;
      }
      host::ShowMessage(status, duration);
    }
    if (glider.needsPush != 0) glider.PushState();
  }
}

void FleetManager::Tow() {
  GliderRecord& glider = gliders[towedIndex];
  TowStep(towedIndex);
  glider.PushState();
}

void FleetManager::Hold() {
  GliderRecord& glider = gliders[towedIndex];
  // The host's result is a double, and so is the sum: on the x87 unit both
  // are rounded to double before the comparison, as a host computing in
  // double precision would see them.
  const double ground = Narrow(host::GroundElevation(&glider.position));
  if (!(Narrow(ground + kReleaseHeight) < glider.position.altitude)) return;
  host::ShowMessage(kDetachedText, kStatusDuration);
  towFree = 1;
  // The release state is pushed in the frame of the release; the flag marks
  // it due for as long as that takes.
  glider.releasePending = 1;
  glider.orientation.first = kReleaseFirstAngle;
  glider.orientation.third = kReleaseThirdAngle;
  glider.speed = kReleaseSpeed;
  glider.PushReleaseState();
  glider.releasePending = 0;
}

}  // namespace vantorel
