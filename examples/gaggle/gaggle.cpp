// Gaggle: a small plug-in for the host simulator, written as a starting point
// for plug-ins of your own. Six AI gliders circle in a thermal over the place
// where the user's aircraft was when the gaggle formed, stacked one above the
// other. The gaggle is up from the first frame; "Plugins" > "Gaggle" or the
// key command "Gaggle On/Off" takes it down and puts it up again.
//
// Everything the host sees goes through the boundary headers: the records and
// tables (abi/records.h), the callback table (abi/callbacks.h), the host's
// tags (abi/host_tags.h), the list of host slots (abi/slots.h) and the plug-in
// kit (kit/host_calls.h): the typed callers generated from the slot list, the
// copy of the host's call table they call through and the reference number.
// The plug-in keeps its own copy of the host's call table, calls the host only from its
// handlers and DLLInit, and keeps all of its state in static storage: it
// allocates nothing, neither per frame nor at all.
//
// Threading: the host calls every export and handler on its own thread, one
// call at a time; nothing here locks.
// The kit's HostApi and PluginReferenceNumber are defined in this file,
// the one with the exports.
#define VANTOREL_KIT_DEFINITIONS

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "abi/callbacks.h"
#include "abi/exports.h"
#include "abi/host_tags.h"
#include "abi/records.h"
#include "kit/host_calls.h"

#if defined(_WIN32)
#define GAGGLE_EXPORT extern "C" __declspec(dllexport)
#else
#define GAGGLE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

namespace host = vantorel::host;
using vantorel::HandleOf;
using vantorel::HostOrientation;
using vantorel::HostPosition;
using vantorel::MakeTag;
using vantorel::Tag;

// The host's own tags for its menu bar, its "Plugins" menu and a selection.
constexpr Tag kMenuBar = vantorel::kMenuBarTag;
constexpr Tag kPluginsMenu = MakeTag("plug");
constexpr Tag kSelectEvent = vantorel::kSelectEventTag;
// Ours: the menu entry and the key command.
constexpr Tag kGaggleTag = MakeTag("ggle");
constexpr const char kMenuEntryName[] = "Gaggle";
constexpr const char kKeyCommandName[] = "Gaggle On/Off";
// The binding the key command gets when the host holds none for it: two
// numbers of the host's key bindings, compared, never interpreted.
constexpr std::int32_t kDefaultKey[2] = {14, 2};

// The model file every glider is built from: the one glider model the host
// is known to have. CreateModelObject answers null for a model it cannot build.
constexpr const char kModelFile[] = "buddy_gglider1.boy";

constexpr int kGliderCount = 6;
constexpr const char* kGliderNames[kGliderCount] = {"GAGGLE1", "GAGGLE2", "GAGGLE3",
                                                    "GAGGLE4", "GAGGLE5", "GAGGLE6"};

// The thermal, in the host's units: lengths as the positions give them,
// angles in radians, the speed as SetObjectSpeed reads it. The host passes no frame
// time, so the gaggle turns by an angle per frame.
constexpr double kCircleRadius = 150;
constexpr double kLowestHeight = 300;  // above the ground under the thermal
constexpr double kStackStep = 20;      // each glider this much above the one before
constexpr double kTurnPerFrame = 0.005;
constexpr double kBank = 0.35;  // the third angle: banked into the turn
constexpr float kCirclingSpeed = 80;
constexpr double kTwoPi = 2 * std::numbers::pi;

constexpr std::int32_t kMessageDuration = 5;
constexpr const char kUpMessage[] = "GAGGLE UP: GLIDERS CIRCLING";
constexpr const char kNoGlidersMessage[] = "GAGGLE: THE HOST GAVE NO GLIDER";
constexpr const char kDownMessage[] = "GAGGLE DOWN";

struct Glider {
  // From CreateModelObject, null when the host gave none. The host owns it; the plug-in
  // may write its first word and hands it back once, with ReleaseObject.
  void* object = nullptr;
  HostPosition position{};
  HostOrientation orientation{};
};

struct Gaggle {
  bool wanted = true;      // what the user asked for last
  bool up = false;         // formed, and not taken down since
  bool menuAdded = false;  // AddMenuEntry added our entry, so SetMenuEntryFlag may set its flag
  HostPosition centre{};   // the thermal's centre, at the lowest glider's altitude
  double phase = 0;        // where the first glider is on the circle
  Glider gliders[kGliderCount];
};

// Constant-initialised: every load of the file starts from this state.
Gaggle gaggle;

// Puts glider i at its place on the circle, heading along it, banked.
void Place(int i) {
  Glider& glider = gaggle.gliders[i];
  double angle = gaggle.phase + kTwoPi * i / kGliderCount;
  glider.position.x = gaggle.centre.x + kCircleRadius * std::cos(angle);
  glider.position.y = gaggle.centre.y + kCircleRadius * std::sin(angle);
  glider.position.altitude = gaggle.centre.altitude + kStackStep * i;
  glider.orientation.first = 0;
  glider.orientation.heading = std::remainder(angle + std::numbers::pi / 2, kTwoPi);
  glider.orientation.third = kBank;
}

// A full push: name, position, orientation and speed, in that order.
void Push(int i) {
  Glider& glider = gaggle.gliders[i];
  void* handle = HandleOf(glider.object);
  host::SetObjectName(handle, kGliderNames[i], kGliderNames[i]);
  host::SetObjectPosition(handle, &glider.position);
  host::SetObjectOrientation(handle, &glider.orientation);
  host::SetObjectSpeed(handle, &kCirclingSpeed);
}

// Creates the gliders over the user's aircraft as it stands now, puts each
// into the world and pushes its first state.
void Form() {
  vantorel::ObjectRef user{};
  host::GetUserAircraft(&user);
  host::GetAircraftPosition(&user, &gaggle.centre);
  gaggle.centre.altitude = host::GroundElevation(&gaggle.centre) + kLowestHeight;
  gaggle.phase = 0;
  int made = 0;
  for (int i = 0; i < kGliderCount; ++i) {
    Glider& glider = gaggle.gliders[i];
    glider.object = host::CreateModelObject(kModelFile, vantorel::PluginReferenceNumber);
    if (glider.object == nullptr) continue;
    ++made;
    Place(i);
    host::AddObjectToWorld(HandleOf(glider.object));
    Push(i);
  }
  gaggle.up = true;
  host::ShowMessage(made > 0 ? kUpMessage : kNoGlidersMessage, kMessageDuration);
}

// Moves every glider on along the circle: six pushes in one frame.
void Circle() {
  gaggle.phase = std::remainder(gaggle.phase + kTurnPerFrame, kTwoPi);
  for (int i = 0; i < kGliderCount; ++i) {
    if (gaggle.gliders[i].object == nullptr) continue;
    Place(i);
    Push(i);
  }
}

// Hands every glider back to the host: first word zeroed, then ReleaseObject.
void TakeDown() {
  for (Glider& glider : gaggle.gliders) {
    if (glider.object == nullptr) continue;
    *static_cast<std::uint32_t*>(glider.object) = 0;
    host::ReleaseObject(glider.object);
    glider.object = nullptr;
  }
  gaggle.up = false;
}

// The user's wish changes; the next frame acts on it.
void Toggle() {
  gaggle.wanted = !gaggle.wanted;
  if (gaggle.menuAdded) {
    host::SetMenuEntryFlag(0, kMenuBar, kPluginsMenu, kGaggleTag, gaggle.wanted ? 1 : 0);
  }
}

// --- Handlers ------------------------------------------------------------------

// Once per frame.
void VANTOREL_CDECL HandleTimeSlice() {
  if (gaggle.wanted && !gaggle.up) {
    Form();
  } else if (!gaggle.wanted && gaggle.up) {
    TakeDown();
    host::ShowMessage(kDownMessage, kMessageDuration);
  } else if (gaggle.up) {
    Circle();
  }
}

// The host resets what plug-ins placed: the gliders go back now, and the
// next frame forms the gaggle again if the user still wants it.
void VANTOREL_CDECL ResetFleet() { TakeDown(); }

// Once after DLLInit: "Plugins" > "Gaggle", checked while the gaggle is wanted.
std::int32_t VANTOREL_CDECL SetUpMenus() {
  host::AddMenu(0, kMenuBar, kPluginsMenu, "Plugins");
  std::int32_t added = host::AddMenuEntry(0, kMenuBar, kPluginsMenu, kGaggleTag, kMenuEntryName);
  gaggle.menuAdded = added != 0;
  if (gaggle.menuAdded) host::SetMenuEntryFlag(0, kMenuBar, kPluginsMenu, kGaggleTag, 1);
  return added;
}

void VANTOREL_CDECL HandleUiEvent(std::uint32_t, Tag window, Tag control, Tag event, Tag item) {
  if (window == kMenuBar && control == kPluginsMenu && event == kSelectEvent &&
      item == kGaggleTag) {
    Toggle();
  }
}

// Registers the key command unless the host holds a binding for it already:
// the user's binding wins.
std::int32_t VANTOREL_CDECL RegisterKeyCommands() {
  std::int32_t first = 0, second = 0;
  std::int32_t answer = host::GetKeyBinding(kGaggleTag, &first, &second);
  if (first == 0 && second == 0) {
    answer = host::RegisterKeyCommand(kGaggleTag, kKeyCommandName, kDefaultKey[0], kDefaultKey[1]);
  }
  return answer;
}

// Answers 1 when the key is the command's binding as the host holds it now,
// else 0. A command without a binding, (0, 0), matches no key.
std::int32_t VANTOREL_CDECL HandleKeyEvent(std::int32_t first, std::int32_t second) {
  std::int32_t boundFirst = 0, boundSecond = 0;
  host::GetKeyBinding(kGaggleTag, &boundFirst, &boundSecond);
  if (boundFirst == 0 && boundSecond == 0) return 0;
  if (first != boundFirst || second != boundSecond) return 0;
  host::AcknowledgeKeyCommand(kGaggleTag);
  Toggle();
  return 1;
}

// The host hands an object of its own; its first word goes back to TakeObjectWord.
void VANTOREL_CDECL ForwardObjectWord(void* object) {
  if (object != nullptr) host::TakeObjectWord(*static_cast<const std::uint32_t*>(object));
}

// The host asks for a window object only for a window kind announced with
// RegisterWindowKind. Gaggle has no window and announces none, so it leaves *out alone.
void VANTOREL_CDECL CreateWindowObject(Tag, Tag, void**) {}

// Copies a text with its terminator into an information field; a text too
// long for its field does not compile.
template <std::size_t N>
void CopyInfoText(char (&field)[vantorel::kPluginInfoTextSize], const char (&text)[N]) {
  static_assert(N <= vantorel::kPluginInfoTextSize, "an information text must fit its field");
  std::memcpy(field, text, N);
}

}  // namespace

// --- Exports -----------------------------------------------------------------------

GAGGLE_EXPORT std::int32_t VANTOREL_CDECL DLLGetSDKVersion() { return vantorel::kSdkVersion; }

// The table is copied once: the host may change or reuse its own afterwards.
GAGGLE_EXPORT std::int32_t VANTOREL_CDECL DLLInitPrivate(const vantorel::HostCallTable* table,
                                                         std::int32_t reference) {
  vantorel::TakeHostTable(table, reference);
  return reference;
}

// Fills the information record and installs every handler. A plug-in with a
// window would announce it here with RegisterWindowKind, after the handlers are in place.
GAGGLE_EXPORT std::int32_t VANTOREL_CDECL DLLInit(vantorel::PluginCallbacks* callbacks,
                                                  vantorel::PluginInfo* info, std::uint32_t) {
  CopyInfoText(info->name, "Gaggle");
  CopyInfoText(info->copyright, "Public domain: an example plug-in");
  CopyInfoText(info->author, "An example author");
  CopyInfoText(info->version, "0.1");
  CopyInfoText(info->email, "gaggle@example.org");
  info->number = 1;

  callbacks->registerKeyCommands = &RegisterKeyCommands;
  callbacks->resetFleet = &ResetFleet;
  callbacks->forwardObjectWord = &ForwardObjectWord;
  callbacks->createWindowObject = &CreateWindowObject;
  callbacks->handleTimeSlice = &HandleTimeSlice;
  callbacks->handleUiEvent = &HandleUiEvent;
  callbacks->handleKeyEvent = &HandleKeyEvent;
  callbacks->setUpMenus = &SetUpMenus;
  return 1;
}

// Nothing to free: the gaggle lives in static storage. No host slot may be
// called here, so gliders still up are left to the host.
GAGGLE_EXPORT void VANTOREL_CDECL DLLKill() {}

GAGGLE_EXPORT std::int32_t VANTOREL_CDECL DLLGetReferenceNumber() {
  return vantorel::PluginReferenceNumber;
}
