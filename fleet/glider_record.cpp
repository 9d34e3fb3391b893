#include "fleet/glider_record.h"

#include <cstdlib>
#include <cstring>

#include "kit/host_calls.h"

namespace vantorel {

const char* const GliderModelNames[kGliderModelCount] = {
    "buddy_gglider1.boy",
    "buddy_gglider1.boy",
    "buddy_gglider1.boy",
};

void GliderRecord::CreateHostObject() {
  const char* model = GliderModelNames[std::rand() % kGliderModelCount];
  hostObject = host::CreateModelObject(model, PluginReferenceNumber);
  if (hostObject == nullptr) return;
  objectHandle = static_cast<std::uint8_t*>(hostObject) + kObjectHandleOffset;
  host::AddObjectToWorld(objectHandle);
  PushState();
}

void GliderRecord::PushState() {
  host::SetObjectName(objectHandle, name, name);
  host::SetObjectPosition(objectHandle, &position);
  host::SetObjectOrientation(objectHandle, &orientation);
  host::SetObjectSpeed(objectHandle, &speed);
  needsPush = 0;
}

void GliderRecord::PushReleaseState() {
  host::SetObjectName(objectHandle, name, name);
  host::SetObjectOrientation(objectHandle, &orientation);
  host::SetObjectSpeed(objectHandle, &speed);
  needsPush = 0;
}

void GliderRecord::ReleaseHostObject() {
  if (hostObject == nullptr) return;
  const std::uint32_t zero = 0;
  std::memcpy(hostObject, &zero, sizeof zero);
  host::ReleaseObject(hostObject);
  hostObject = nullptr;
}

}  // namespace vantorel
