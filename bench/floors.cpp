#include "bench/floors.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "abi/host_tags.h"
#include "abi/slots.h"
#include "os/process_heap.h"

namespace floors {

using vantorel::HostOrientation;
using vantorel::HostPosition;
using vantorel::MakeTag;
using vantorel::Tag;

std::uint16_t requestedCount;

namespace {

// The floor's copy of the host's call table, and its typed callers.
vantorel::HostCallTable api;
std::int32_t referenceNumber;

template <int Slot, typename Signature>
struct Caller;

template <int Slot, typename Result, typename... Args>
struct Caller<Slot, Result(Args...)> {
  static Result Call(Args... args) {
    return reinterpret_cast<Result(VANTOREL_CDECL*)(Args...)>(api.slot[Slot])(args...);
  }
};

namespace host {
#define VANTOREL_FLOOR_CALLER(slot, Name, Result, ...) \
  inline constexpr auto Name = &Caller<slot, Result(__VA_ARGS__)>::Call;
VANTOREL_HOST_SLOTS(VANTOREL_FLOOR_CALLER)
#undef VANTOREL_FLOOR_CALLER
}  // namespace host

constexpr Tag kMenuBar = vantorel::kMenuBarTag;
constexpr Tag kPluginsMenu = MakeTag("plug");
constexpr Tag kWindow = MakeTag("gldw");
constexpr Tag kPopup = MakeTag("npop");
constexpr Tag kOkButton = MakeTag("okbt");
constexpr Tag kSelect = vantorel::kSelectEventTag;
constexpr Tag kAttach = MakeTag("atch");
constexpr Tag kDetach = MakeTag("dtch");

struct Glider {
  std::uint8_t needsPush;
  std::uint8_t used;
  std::uint8_t releasePending;
  char name[8];
  float speed;
  HostPosition position;
  HostOrientation orientation;
  void* hostObject;
  void* objectHandle;
};

const char* const kModelNames[3] = {"buddy_gglider1.boy", "buddy_gglider1.boy",
                                    "buddy_gglider1.boy"};

std::uint8_t attachRequest;
std::uint16_t appliedCount;
Glider* gliders;
std::int32_t gliderCount;
std::uint8_t towFree;
std::int32_t towedIndex;
HostPosition userPosition;
HostOrientation userOrientation;
HostPosition lineupOrigin;
HostOrientation lineupOrientation;
float towDistanceScale;
HostOrientation towSmoothed;
char popupText[32];

// A value rounded to its type's width: on the x87 unit a float or double
// result may be carried wider, and the tow distance and the release test are
// defined at their widths.
template <typename T>
T Stored(T value) {
  volatile T stored = value;
  return stored;
}

void ReadUserState(vantorel::ObjectRef* ref) {
  host::GetUserAircraft(ref);
  host::GetAircraftOrientation(ref, &userOrientation);
  host::GetAircraftPosition(ref, &userPosition);
}

void FindLineupOrigin() {
  vantorel::ObjectRef ref;
  ReadUserState(&ref);
  host::GetTowDistanceScale(&ref, &towDistanceScale);
  vantorel::RunwayQueryResult result;
  std::memset(&result, 0, sizeof result);
  std::int32_t unused = 0;
  if (host::QueryRunways(&userPosition, &result, &unused) == 0) return;
  for (const vantorel::RunwayEntry* entry = result.first; entry != nullptr; entry = entry->next) {
    vantorel::DirectionRecord direction;
    host::GetReferenceDirection(&direction);
    bool first = std::fabs(std::trunc(double(direction.referenceDirection) -
                                      double(entry->firstHeadingDegrees))) > 90;
    float degrees = first ? entry->firstHeadingDegrees : entry->secondHeadingDegrees;
    lineupOrigin = first ? entry->firstPosition : entry->secondPosition;
    lineupOrientation.heading =
        host::ConvertLineupHeading(float(Stored(double(degrees) * 3.141592653589793 / 180)));
    lineupOrigin.altitude += 3.0;
  }
}

void Push(Glider& glider) {
  host::SetObjectName(glider.objectHandle, glider.name, glider.name);
  host::SetObjectPosition(glider.objectHandle, &glider.position);
  host::SetObjectOrientation(glider.objectHandle, &glider.orientation);
  host::SetObjectSpeed(glider.objectHandle, &glider.speed);
  glider.needsPush = 0;
}

void Rebuild() {
  if (gliders != nullptr) {
    for (std::int32_t i = 0; i < gliderCount; ++i) {
      if (gliders[i].hostObject == nullptr) continue;
      *static_cast<std::uint32_t*>(gliders[i].hostObject) = 0;
      host::ReleaseObject(gliders[i].hostObject);
    }
    ProcessHeapFree(gliders);
    gliders = nullptr;
  }
  gliderCount = appliedCount;
  // The plug-in frees the tow cycle with the old fleet.
  towFree = 1;
  towedIndex = -1;
  if (gliderCount == 0) return;
  gliders = static_cast<Glider*>(ProcessHeapAllocate(sizeof(Glider) * gliderCount));
  double cosHeading = std::cos(lineupOrientation.heading);
  double sinHeading = std::sin(lineupOrientation.heading);
  for (std::int32_t i = 0; i < gliderCount; ++i) {
    Glider& glider = gliders[i];
    // Fleets stop at 9999 gliders, whose names fit the field.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
    std::snprintf(glider.name, sizeof glider.name, "GLD%d", i + 1);
#pragma GCC diagnostic pop
    glider.position = {lineupOrigin.x - i * cosHeading, lineupOrigin.y - i * sinHeading,
                       lineupOrigin.altitude + 0.5};
    glider.orientation = lineupOrientation;
    glider.hostObject = host::CreateModelObject(kModelNames[std::rand() % 3], referenceNumber);
    if (glider.hostObject == nullptr) continue;
    glider.objectHandle = static_cast<char*>(glider.hostObject) + vantorel::kObjectHandleOffset;
    host::AddObjectToWorld(glider.objectHandle);
    Push(glider);
  }
}

void TowStep(Glider& glider) {
  vantorel::ObjectRef ref;
  ReadUserState(&ref);
  double distance = Stored(-20.0f * towDistanceScale);
  double heading = userOrientation.heading;
  double theta = host::ConvertTowHeading(float(heading));
  glider.position = {userPosition.x + distance * std::cos(theta),
                     userPosition.y + distance * std::sin(theta), userPosition.altitude};
  double easing = heading >= -3.1f && heading <= 3.1f ? 0.025 : 1.0;
  towSmoothed.first += easing * (userOrientation.first - towSmoothed.first);
  towSmoothed.heading += easing * (userOrientation.heading - towSmoothed.heading);
  towSmoothed.third += easing * (userOrientation.third - towSmoothed.third);
  glider.orientation = towSmoothed;
}

// The tow cycle's four states, each a function of its own, so that the frame
// itself is only its tests and a jump: the least code for a frame with
// nothing to do, for a jump more in the others.
[[gnu::noinline]] void PushChanged() {
  for (std::int32_t i = 0; i < gliderCount; ++i) {
    if (gliders[i].needsPush != 0 && gliders[i].hostObject != nullptr) Push(gliders[i]);
  }
}

[[gnu::noinline]] void Seek() {
  for (std::int32_t i = 0; i < gliderCount; ++i) {
    Glider& glider = gliders[i];
    if (glider.hostObject == nullptr) continue;
    if (towFree != 0) {
      if (glider.used == 0) {
        glider.used = 1;
        towFree = 0;
        towedIndex = i;
        char text[32] = {};
        std::snprintf(text, sizeof text, "GLIDER #%d ATTACHED", i);
        host::ShowMessage(text, 10);
      } else {
        host::ShowMessage("NO GLIDERS : PLEASE DETACH", 1);
      }
    }
    if (glider.needsPush != 0) Push(glider);
  }
}

[[gnu::noinline]] void Tow() {
  Glider& glider = gliders[towedIndex];
  TowStep(glider);
  Push(glider);
}

[[gnu::noinline]] void Hold() {
  Glider& glider = gliders[towedIndex];
  double ground = Stored(host::GroundElevation(&glider.position));
  if (Stored(ground + 10) < glider.position.altitude) {
    host::ShowMessage("GLIDER DETACHED", 10);
    towFree = 1;
    glider.orientation.first = 0.015;
    glider.orientation.third = 0;
    glider.speed = 110;
    host::SetObjectName(glider.objectHandle, glider.name, glider.name);
    host::SetObjectOrientation(glider.objectHandle, &glider.orientation);
    host::SetObjectSpeed(glider.objectHandle, &glider.speed);
    glider.needsPush = 0;
  }
}

void Update(std::uint8_t attach) {
  if (towFree != 0) {
    if (attach != 0) return Seek();
    if (gliderCount != 0) PushChanged();
  } else if (attach != 0) {
    Tow();
  } else {
    Hold();
  }
}

// A frame with a new count.
[[gnu::noinline]] void FrameWithNewCount(std::uint16_t count) {
  std::srand(unsigned(std::time(nullptr)));
  appliedCount = count;
  if (count != 0) FindLineupOrigin();
  Rebuild();
  Update(attachRequest);
}

void AppendCountItems() {
  host::AppendPopupItem(kWindow, kPopup, MakeTag("gld1"), "- 1 glider ");
  host::AppendPopupItem(kWindow, kPopup, MakeTag("gld2"), "- 2 gliders");
  host::AppendPopupItem(kWindow, kPopup, MakeTag("gld3"), "- 3 gliders");
}

}  // namespace

void Reset() {
  requestedCount = 0;
  attachRequest = 0;
  appliedCount = 0;
  gliders = nullptr;
  gliderCount = 0;
  towFree = 1;
  towedIndex = -1;
  userPosition = {};
  userOrientation = {};
  lineupOrigin = {};
  lineupOrientation = {};
  towDistanceScale = 0;
  towSmoothed = {};
  std::memset(popupText, 0, sizeof popupText);
}

void InitPrivate(const vantorel::HostCallTable* table, std::int32_t reference) {
  std::memcpy(&api, table, sizeof api);
  referenceNumber = reference;
}

void VANTOREL_CDECL HandleTimeSlice() {
  if (requestedCount != appliedCount) return FrameWithNewCount(requestedCount);
  Update(attachRequest);
}

void VANTOREL_CDECL HandleUiEvent(std::uint32_t, Tag window, Tag control, Tag event, Tag item) {
  if (event == kSelect) {
    if (control != kPluginsMenu) return;
    if (requestedCount == 0) {
      if (item != kWindow) return;
      if (host::WindowExists(kWindow) == 0) {
        void* object = host::NewObject(referenceNumber);
        if (object == nullptr) return;  // no window without the host's object
        *static_cast<std::uint32_t*>(object) = 0;
        host::OpenWindow(kWindow, "Vantorel_Options.win", object);
        host::SetMenuEntryFlag(0, kMenuBar, kPluginsMenu, kWindow, 1);
      } else {
        host::SetMenuEntryFlag(0, kMenuBar, kPluginsMenu, kWindow, 1);
        host::ShowWindow(kWindow);
        host::ClearPopup(kWindow, kPopup);
      }
      AppendCountItems();
    } else if (host::WindowExists(kWindow) != 0) {
      host::ShowWindow(kWindow);
      host::ClearPopup(kWindow, kPopup);
      host::AppendPopupItem(kWindow, kPopup, MakeTag("gld0"), "-NO gliders");
    }
    return;
  }
  if (window != kWindow || control != kOkButton) return;
  host::GetPopupText(kWindow, kPopup, popupText);
  if (std::strcmp(popupText, "-NO gliders") == 0) {
    requestedCount = 0;
    host::SetMenuEntryFlag(0, kMenuBar, kPluginsMenu, kWindow, 0);
  } else if (std::strcmp(popupText, "- 1 glider ") == 0) {
    requestedCount = 1;
  } else if (std::strcmp(popupText, "- 2 gliders") == 0) {
    requestedCount = 2;
  } else if (std::strcmp(popupText, "- 3 gliders") == 0) {
    requestedCount = 3;
  }
  if (host::WindowExists(kWindow) != 0) host::HideWindow(kWindow);
}

std::int32_t VANTOREL_CDECL HandleKeyEvent(std::int32_t first, std::int32_t second) {
  if (requestedCount == 0) return 0;
  std::int32_t attach[2] = {0, 0};
  std::int32_t detach[2] = {0, 0};
  host::GetKeyBinding(kAttach, &attach[0], &attach[1]);
  host::GetKeyBinding(kDetach, &detach[0], &detach[1]);
  std::int32_t handled = 0;
  // A command without a binding, (0, 0), matches no key.
  if ((attach[0] != 0 || attach[1] != 0) && first == attach[0] && second == attach[1]) {
    host::AcknowledgeKeyCommand(kAttach);
    attachRequest = 1;
    handled = 1;
  }
  if ((detach[0] != 0 || detach[1] != 0) && first == detach[0] && second == detach[1]) {
    host::AcknowledgeKeyCommand(kDetach);
    attachRequest = 0;
    handled = 1;
  }
  return handled;
}

}  // namespace floors
