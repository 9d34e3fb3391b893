// A host script: what random use (random_use.h) plays against a plug-in,
// what its findings are saved as for replay, and what the contract fuzzer's
// inputs decode into. Each step is one thing a
// host or its user can do to a running plug-in (a frame, a menu selection, a
// press of OK or of a key, a rebinding, a fleet reset) or one change in what
// the host answers (no window or glider object, failing or odd runway
// queries, reference direction, ground elevation, the user aircraft's
// position and orientation, the tow distance scale, the heading conversions).
//
// Every byte string is a script: a step starts with a byte that picks its
// kind, then reads what it needs. Values are picked from a table of
// interesting ones (zeros, limits, the plug-in's own thresholds, NaN,
// infinities) or read raw. A step that a real host could not take as things
// stand (OK on a window that is not shown) is skipped.
//
// ScriptWriter writes the same format, for the fuzzer's seed corpus.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/core/stand_in_host.h"
#include "validator/byte_stream.h"

namespace validator {

enum class Step : std::uint8_t {
  kFrames,               // 1 to 8 time slices
  kMenuSelection,        // a "slct" event with any window, control and item tags
  kUiEvent,              // any five values (not an OK while the window is hidden)
  kPressOk,              // the options window's OK, with any event and item tags
  kChoosePopupItem,      // one of the pop-up's items, or none
  kChoosePopupText,      // an item of the host's own with a text as long as the host takes
  kCloseWindow,          // the options window's close box
  kChooseGliderCount,    // "Gliders", the item for 0 to 3 if offered, OK: as a user does
  kKeyPress,             // any pair, or one of the bindings as they stand
  kRebind,               // the host's binding for a command changes
  kRegisterKeyCommands,  // the host asks the plug-in to register its commands again
  kResetFleet,
  kCreateWindowObject,  // the host asks for a window object of any kind and tag
  kForwardObjectWord,   // with a null, a host object or a foreign pointer
  kKill,
  kExports,              // DLLGetSDKVersion and DLLGetReferenceNumber, at any time
  kWindowObjectFailure,  // the next 1 to 4 window objects (NewObject) are null
  kModelObjectFailure,   // which glider objects (CreateModelObject) the host refuses
  kRunways,              // what the runway query (QueryRunways) answers
  kReferenceDirection,   // GetReferenceDirection
  kGroundElevation,      // GroundElevation
  kUserPosition,         // GetAircraftPosition
  kUserOrientation,      // GetAircraftOrientation
  kTowDistanceScale,     // GetTowDistanceScale
  kHeadingConversion,    // ConvertLineupHeading and ConvertTowHeading
  kCount
};

// The most steps a script runs; the rest of a longer input is ignored.
constexpr int kMaxSteps = 400;

// The tags a script names by index; any other is read raw.
extern const vantorel::Tag kScriptTags[];
extern const std::size_t kScriptTagCount;
// The doubles a script names by index; any other is read raw.
extern const double kScriptDoubles[];
extern const std::size_t kScriptDoubleCount;

// Runs scripts against a booted plug-in in a stand-in host.
class ScriptRunner {
 public:
  // Gives the host's world an airport with a runway near the user aircraft,
  // which flies high enough above the ground for a glider to be released.
  explicit ScriptRunner(standin::StandInHost& host);

  // Runs the steps the input decodes into, calling afterStep after each.
  void Run(ByteReader& input, const std::function<void()>& afterStep);

  // When set, each step is printed to stdout as it runs.
  bool trace = false;

 private:
  void RunStep(Step step, ByteReader& in);
  // One function a kind of step, each reading what it needs; RunStep's table
  // holds them in Step's order.
  struct Scene;
  using TakeStep = void (ScriptRunner::*)(ByteReader&, Scene&);
  void TakeFrames(ByteReader& in, Scene& scene);
  void TakeMenuSelection(ByteReader& in, Scene& scene);
  void TakeUiEvent(ByteReader& in, Scene& scene);
  void TakePressOk(ByteReader& in, Scene& scene);
  void TakeChoosePopupItem(ByteReader& in, Scene& scene);
  void TakeChoosePopupText(ByteReader& in, Scene& scene);
  void TakeCloseWindow(ByteReader& in, Scene& scene);
  void TakeChooseGliderCount(ByteReader& in, Scene& scene);
  void TakeKeyPress(ByteReader& in, Scene& scene);
  void TakeRebind(ByteReader& in, Scene& scene);
  void TakeRegisterKeyCommands(ByteReader& in, Scene& scene);
  void TakeResetFleet(ByteReader& in, Scene& scene);
  void TakeCreateWindowObject(ByteReader& in, Scene& scene);
  void TakeForwardObjectWord(ByteReader& in, Scene& scene);
  void TakeKill(ByteReader& in, Scene& scene);
  void TakeExports(ByteReader& in, Scene& scene);
  void TakeWindowObjectFailure(ByteReader& in, Scene& scene);
  void TakeModelObjectFailure(ByteReader& in, Scene& scene);
  void TakeRunways(ByteReader& in, Scene& scene);
  void TakeReferenceDirection(ByteReader& in, Scene& scene);
  void TakeGroundElevation(ByteReader& in, Scene& scene);
  void TakeUserPosition(ByteReader& in, Scene& scene);
  void TakeUserOrientation(ByteReader& in, Scene& scene);
  void TakeTowDistanceScale(ByteReader& in, Scene& scene);
  void TakeHeadingConversion(ByteReader& in, Scene& scene);
  // Prints the step's text, made by makeText only when tracing: a step costs
  // no text when nobody reads it.
  template <typename MakeText>
  void Trace(MakeText makeText) {
    if (trace) Print(makeText());
  }
  void Print(const std::string& text);

  standin::StandInHost& host_;
  std::uint8_t refusedModels_ = 0;  // CreateModelObject request n is refused when bit n % 8 is set
};

// Writes scripts step by step, in the format ScriptRunner reads.
class ScriptWriter {
 public:
  ScriptWriter& Frames(int count);  // 1 to 8
  ScriptWriter& SelectGliders();    // "Plugins" > "Gliders"
  ScriptWriter& MenuSelection(vantorel::Tag window, vantorel::Tag control, vantorel::Tag item);
  ScriptWriter& UiEvent(std::uint32_t first, vantorel::Tag window, vantorel::Tag control,
                        vantorel::Tag event, vantorel::Tag item);
  ScriptWriter& PressOk(vantorel::Tag event, vantorel::Tag item);
  ScriptWriter& PressOk();
  ScriptWriter& ChoosePopupItem(int index);  // -1: none
  ScriptWriter& ChoosePopupText(const std::string& text);
  ScriptWriter& CloseWindow();
  ScriptWriter& ChooseGliderCount(int count);
  ScriptWriter& PressAttach();  // the attach command's binding as it stands
  ScriptWriter& PressDetach();
  ScriptWriter& KeyPress(std::int32_t first, std::int32_t second);
  ScriptWriter& Rebind(vantorel::Tag command, std::int32_t first, std::int32_t second);
  ScriptWriter& RegisterKeyCommands();
  ScriptWriter& ResetFleet();
  ScriptWriter& CreateWindowObject(vantorel::Tag kind, vantorel::Tag tag);
  ScriptWriter& ForwardObjectWord(int object);  // -1: null; 0 to n-1: a host object
  ScriptWriter& Kill();
  ScriptWriter& Exports();
  ScriptWriter& FailWindowObjects(int count);  // 1 to 4
  ScriptWriter& RefuseModelObjects(std::uint8_t mask);
  // A runway end: heading in degrees, then position.
  struct End {
    float heading;
    vantorel::HostPosition position;
  };
  ScriptWriter& Runways(std::int32_t result, const std::vector<std::pair<End, End>>& runways);
  ScriptWriter& ReferenceDirection(std::int32_t degrees);
  ScriptWriter& GroundElevation(double elevation);
  ScriptWriter& UserPosition(const vantorel::HostPosition& position);
  ScriptWriter& UserOrientation(const vantorel::HostOrientation& orientation);
  ScriptWriter& TowDistanceScale(float scale);
  ScriptWriter& HeadingConversion(bool normalise, double constant);

  const std::vector<std::uint8_t>& bytes() const { return out_.bytes(); }

 private:
  void StepCode(Step step) { out_.U8(std::uint8_t(step)); }
  void TagValue(vantorel::Tag tag);
  void Double(double value);
  ByteWriter out_;
};

}  // namespace validator
