// Host slots that create, change and take back host objects.
#include "host/stand_in_host.h"

namespace standin {

using vantorel::HostOrientation;
using vantorel::HostPosition;

void* StandInHost::NewObject(std::int32_t reference) {
  if (reference != kReferenceNumber) {
    Violation("slot 0: reference number " + std::to_string(reference) + " is not the plug-in's");
  }
  if (objects_.TakeWindowObjectFailure()) return nullptr;
  return objects_.Create(HostObject::Kind::kWindow, "").address();
}

// TODO(objects): glider objects.
void* StandInHost::CreateModelObject(const char*, std::int32_t) {
  Violation("host slot 2 is not answered yet");
  return nullptr;
}
void StandInHost::ReleaseObject(void*) { Violation("host slot 4 is not answered yet"); }
void StandInHost::SetObjectPosition(void*, const HostPosition*) {
  Violation("host slot 119 is not answered yet");
}
void StandInHost::SetObjectOrientation(void*, const HostOrientation*) {
  Violation("host slot 121 is not answered yet");
}
void StandInHost::SetObjectSpeed(void*, const float*) {
  Violation("host slot 129 is not answered yet");
}
void StandInHost::SetObjectName(void*, const char*, const char*) {
  Violation("host slot 147 is not answered yet");
}
void StandInHost::AddObjectToWorld(void*) { Violation("host slot 177 is not answered yet"); }

void StandInHost::TakeObjectWord(std::uint32_t) {}

}  // namespace standin
