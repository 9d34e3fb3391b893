#include "fleet/glider_fleet.h"

#include <cstdio>

namespace vantorel {

namespace {

// The glider's name, bounded by the 8-byte field: numbers up to 9999 fit, and a
// larger one (no count offers it) would be cut short, never overrun.
void WriteName(char (&name)[sizeof GliderRecord::name], std::int32_t number) {
  int length = std::snprintf(name, sizeof name, kGliderNameFormat, int(number));
  if (length < 0) name[0] = '\0';
}

}  // namespace

GliderRecord* GliderFleet::gliders;
std::int32_t GliderFleet::gliderCount;
std::uint16_t GliderFleet::appliedCount;

GliderFleet::GliderFleet() {
  if (gliders != nullptr) {
    Free(gliders);
    gliders = nullptr;
  }
  gliderCount = 0;
}

GliderFleet::~GliderFleet() = default;

void GliderFleet::ReleaseAll() {
  if (gliders == nullptr) return;
  for (std::int32_t i = 0; i < gliderCount; ++i) gliders[i].ReleaseHostObject();
  Free(gliders);
  gliders = nullptr;
}

void GliderFleet::RecreateRecords() {
  ReleaseAll();
  gliderCount = 0;
  if (appliedCount != 0) AllocateRecords();
}

void GliderFleet::AllocateRecords() {
  const std::int32_t count = std::int32_t(appliedCount);
  gliders = static_cast<GliderRecord*>(Allocate(sizeof(GliderRecord) * std::size_t(count)));
  gliderCount = count;
  for (std::int32_t i = 0; i < gliderCount; ++i) {
    GliderRecord& glider = gliders[i];
    glider.objectHandle = nullptr;
    glider.hostObject = nullptr;
    glider.needsPush = 0;
    glider.used = 0;
    WriteName(glider.name, i + 1);
    glider.releasePending = 0;
  }
}

}  // namespace vantorel
