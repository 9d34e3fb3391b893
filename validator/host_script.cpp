#include "validator/host_script.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <numbers>

#include "runner/flight/ui_driver.h"

namespace validator {

using namespace vantorel;

using standin::KeyBinding;
using standin::StandInHost;
using standin::TagText;

namespace {

constexpr Tag kSelectEvent = vantorel::kSelectEventTag;
constexpr Tag kButtonEvent = vantorel::kButtonEventTag;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float kInff = std::numeric_limits<float>::infinity();
constexpr double kPi = std::numbers::pi;

// Floats: runway headings in degrees, the tow distance scale.
constexpr float kScriptFloats[] = {
    0.0f,   -0.0f,  1.0f,   -1.0f,  0.5f,   4.5f,    5.5f,     10.0f,   90.0f,
    90.5f,  90.9f,  -90.0f, 91.0f,  94.5f,  180.0f,  270.0f,   350.0f,  360.0f,
    720.0f, 3.1f,   -3.1f,  1e30f,  -1e30f, FLT_MAX, -FLT_MAX, FLT_MIN, FLT_TRUE_MIN,
    kInff,  -kInff, kNaNf,  -kNaNf, 2.5e9f, -2.5e9f,
};
constexpr std::size_t kScriptFloatCount = sizeof kScriptFloats / sizeof kScriptFloats[0];

// 32-bit integers: the reference direction, key pairs, the query's result.
constexpr std::int32_t kScriptInts[] = {
    0, 1, -1, 2, 14, 90, 91, 95, 100, 180, 270, 350, 360, -90, -180, 1000, INT_MAX, INT_MIN,
};
constexpr std::size_t kScriptIntCount = sizeof kScriptInts / sizeof kScriptInts[0];

// Bit-for-bit equality, so that NaNs and signed zeros find their entry.
template <typename T>
bool SameBits(T a, T b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

constexpr std::uint8_t kRaw = 255;  // the index byte that announces a raw value

}  // namespace

const vantorel::Tag kScriptTags[] = {
    vantorel::kMenuBarTag,     MakeTag("plug"),
    MakeTag("gldw"),           MakeTag("npop"),
    MakeTag("okbt"),           vantorel::kSelectEventTag,
    vantorel::kButtonEventTag, vantorel::kWindowKindTag,
    vantorel::kViewKindTag,    MakeTag("gld0"),
    MakeTag("gld1"),           MakeTag("gld2"),
    MakeTag("gld3"),           MakeTag("atch"),
    MakeTag("dtch"),           Tag(0),
    Tag(0xFFFFFFFF),
};
const std::size_t kScriptTagCount = sizeof kScriptTags / sizeof kScriptTags[0];

const double kScriptDoubles[] = {
    0.0,       -0.0,         1.0,           -1.0,       0.5,     3.5,        9.999999, 10.0,
    10.000001, 13.5,         100.0,         109.999999, 110.0,   110.000001, 1000.0,   -1000.0,
    3.1,       double(3.1f), -double(3.1f), 3.2,        -3.2,    kPi,        -kPi,     2 * kPi,
    1e9,       -1e9,         1e300,         -1e300,     DBL_MAX, -DBL_MAX,   DBL_MIN,  DBL_TRUE_MIN,
    kInf,      -kInf,        kNaN,          -kNaN,
};
const std::size_t kScriptDoubleCount = sizeof kScriptDoubles / sizeof kScriptDoubles[0];

namespace {

Tag ReadTag(ByteReader& in) {
  std::uint8_t index = in.U8();
  return index < kScriptTagCount ? kScriptTags[index] : Tag(in.U32());
}
double ReadDouble(ByteReader& in) {
  std::uint8_t index = in.U8();
  return index < kScriptDoubleCount ? kScriptDoubles[index] : in.F64();
}
float ReadFloat(ByteReader& in) {
  std::uint8_t index = in.U8();
  return index < kScriptFloatCount ? kScriptFloats[index] : in.F32();
}
std::int32_t ReadInt(ByteReader& in) {
  std::uint8_t index = in.U8();
  return index < kScriptIntCount ? kScriptInts[index] : in.I32();
}
HostPosition ReadPosition(ByteReader& in) {
  HostPosition position;
  position.x = ReadDouble(in);
  position.y = ReadDouble(in);
  position.altitude = ReadDouble(in);
  return position;
}

std::string Text(const HostPosition& position) {
  char text[96];
  std::snprintf(text, sizeof text, "(%g, %g, %g)", position.x, position.y, position.altitude);
  return text;
}

}  // namespace

// --- ScriptRunner ------------------------------------------------------------

ScriptRunner::ScriptRunner(StandInHost& host) : host_(host) {
  standin::World& world = host_.world();
  standin::Airport airport;
  airport.name = "home";
  airport.runways.push_back(standin::Runway{{90.0f, {0, 0, 100}}, {270.0f, {1000, 0, 100}}});
  world.airports.push_back(airport);
  world.userPosition = {0, 0, 500};
  world.fieldElevation = 100;
  host_.objects().refuseModelObject = [this](int request) {
    return ((refusedModels_ >> (request % 8)) & 1) != 0;
  };
}

void ScriptRunner::Print(const std::string& text) {
  std::fprintf(stdout, "step: %s\n", text.c_str());
}

void ScriptRunner::Run(ByteReader& input, const std::function<void()>& afterStep) {
  for (int i = 0; i < kMaxSteps && !input.done(); ++i) {
    RunStep(Step(input.Pick(std::size_t(Step::kCount))), input);
    afterStep();
  }
}

// The options window as it stands when a step begins.
struct ScriptRunner::Scene {
  standin::Window* window;
  bool shown;
  standin::WindowControl* popup;
};

void ScriptRunner::TakeFrames(ByteReader& in, Scene&) {
  int count = 1 + in.U8() % 8;
  Trace([&] { return std::to_string(count) + " frames"; });
  for (int i = 0; i < count; ++i) host_.TimeSlice();
}

void ScriptRunner::TakeMenuSelection(ByteReader& in, Scene&) {
  Tag windowTag = ReadTag(in), control = ReadTag(in), item = ReadTag(in);
  Trace([&] {
    return "menu selection " + TagText(windowTag) + " " + TagText(control) + " " + TagText(item);
  });
  host_.UiEvent(windowTag, control, kSelectEvent, item);
}

void ScriptRunner::TakeUiEvent(ByteReader& in, Scene& scene) {
  std::uint32_t first = in.U32();
  Tag windowTag = ReadTag(in), control = ReadTag(in), event = ReadTag(in), item = ReadTag(in);
  bool ok = windowTag == standin::kOptionsWindow && control == standin::kOkButton &&
            event != kSelectEvent;
  if (ok && !scene.shown) return;  // no button of a hidden window can be pressed
  Trace([&] {
    return "ui event " + std::to_string(first) + " " + TagText(windowTag) + " " + TagText(control) +
           " " + TagText(event) + " " + TagText(item);
  });
  host_.UiEvent(windowTag, control, event, item, first);
}

void ScriptRunner::TakePressOk(ByteReader& in, Scene& scene) {
  std::uint32_t first = in.U32();
  Tag event = ReadTag(in), item = ReadTag(in);
  if (event == kSelectEvent) event = kButtonEvent;
  if (!scene.shown) return;
  Trace([&] { return "OK with " + TagText(event) + " " + TagText(item); });
  host_.UiEvent(standin::kOptionsWindow, standin::kOkButton, event, item, first);
}

void ScriptRunner::TakeChoosePopupItem(ByteReader& in, Scene& scene) {
  standin::WindowControl* popup = scene.popup;
  std::size_t index = in.U8();
  if (popup == nullptr) return;
  popup->chosen = int(index % (popup->items.size() + 1)) - 1;
  Trace([&] { return "choose pop-up item " + std::to_string(popup->chosen); });
}

void ScriptRunner::TakeChoosePopupText(ByteReader& in, Scene& scene) {
  standin::WindowControl* popup = scene.popup;
  Tag item = ReadTag(in);
  std::string text = in.Text(std::size_t(vantorel::kMaxPopupTextLength));
  if (popup == nullptr) return;
  Trace([&] { return "choose the host's item \"" + text + "\""; });
  popup->items.push_back(standin::PopupItem{item, text});
  popup->chosen = int(popup->items.size()) - 1;
}

void ScriptRunner::TakeCloseWindow(ByteReader&, Scene& scene) {
  if (!scene.shown) return;
  Trace([&] { return "close the options window"; });
  scene.window->visible = false;
}

void ScriptRunner::TakeChooseGliderCount(ByteReader& in, Scene&) {
  int count = in.U8() % 4;
  Trace([&] { return "choose " + std::to_string(count) + " gliders"; });
  host_.UiEvent(vantorel::kMenuBarTag, standin::kPluginsMenu, kSelectEvent, standin::kGlidersEntry);
  standin::Window* window = host_.ui().FindWindow(standin::kOptionsWindow);
  if (window == nullptr || !window->visible) return;
  standin::WindowControl* popup = window->FindPopup(standin::kCountPopup);
  const std::string text = standin::GliderCountText(count);
  for (std::size_t i = 0; popup != nullptr && i < popup->items.size(); ++i) {
    if (popup->items[i].text == text) popup->chosen = int(i);
  }
  host_.UiEvent(standin::kOptionsWindow, standin::kOkButton, kButtonEvent, Tag(0));
}

void ScriptRunner::TakeKeyPress(ByteReader& in, Scene&) {
  std::size_t mode = in.U8() % 6;
  std::int32_t first = ReadInt(in), second = ReadInt(in);
  KeyBinding pressed{first, second};
  switch (mode) {
    case 0:
      pressed = host_.ui().BindingOf(standin::kAttachCommand);
      break;
    case 1:
      pressed = host_.ui().BindingOf(standin::kDetachCommand);
      break;
    case 2:
      pressed = {14, 0};
      break;
    case 3:
      pressed = {14, 1};
      break;
    case 4:
      pressed = {0, 0};
      break;
    default:
      break;
  }
  Trace([&] {
    return "key (" + std::to_string(pressed.first) + ", " + std::to_string(pressed.second) + ")";
  });
  host_.KeyEvent(pressed.first, pressed.second);
}

void ScriptRunner::TakeRebind(ByteReader& in, Scene&) {
  std::size_t which = in.U8() % 3;
  Tag other = ReadTag(in);
  std::size_t mode = in.U8() % 5;
  std::int32_t first = ReadInt(in), second = ReadInt(in);
  Tag command = which == 0 ? standin::kAttachCommand : which == 1 ? standin::kDetachCommand : other;
  Tag partner =
      command == standin::kAttachCommand ? standin::kDetachCommand : standin::kAttachCommand;
  KeyBinding binding{first, second};
  if (mode == 0) binding = {0, 0};
  if (mode == 1) binding = {14, 0};
  if (mode == 2) binding = {14, 1};
  if (mode == 3) binding = host_.ui().BindingOf(partner);
  Trace([&] {
    return "bind " + TagText(command) + " to (" + std::to_string(binding.first) + ", " +
           std::to_string(binding.second) + ")";
  });
  host_.ui().BindKey(command, binding);
}

void ScriptRunner::TakeRegisterKeyCommands(ByteReader&, Scene&) {
  Trace([&] { return "RegisterKeyCommands"; });
  host_.RegisterKeyCommands();
}

void ScriptRunner::TakeResetFleet(ByteReader&, Scene&) {
  Trace([&] { return "ResetFleet"; });
  host_.ResetFleet();
}

void ScriptRunner::TakeCreateWindowObject(ByteReader& in, Scene&) {
  Tag kind = ReadTag(in), tag = ReadTag(in);
  Trace([&] { return "CreateWindowObject " + TagText(kind) + " " + TagText(tag); });
  static int untouched;
  void* out = &untouched;
  host_.CreateWindowObject(kind, tag, &out);
  bool asked = kind == vantorel::kWindowKindTag && tag == standin::kOptionsWindow;
  if (!asked && out != &untouched) {
    host_.Flag(standin::Violation::InEntry("CreateWindowObject",
                                           "CreateWindowObject wrote through out when asked for " +
                                               TagText(kind) + " " + TagText(tag)));
  }
}

void ScriptRunner::TakeForwardObjectWord(ByteReader& in, Scene&) {
  std::size_t which = in.U8();
  static std::uint32_t foreign[4] = {0x0BADF00D, 1, 2, 3};
  void* object = nullptr;
  const auto& all = host_.objects().all();
  if (which > 0) object = which <= all.size() ? all[which - 1]->address() : foreign;
  Trace([&] { return "ForwardObjectWord " + host_.objects().Describe(object).ToString(); });
  host_.ForwardObjectWord(object);
}

void ScriptRunner::TakeKill(ByteReader&, Scene&) {
  Trace([&] { return "DLLKill"; });
  host_.Kill();
}

void ScriptRunner::TakeExports(ByteReader&, Scene&) {
  Trace([&] { return "DLLGetSDKVersion and DLLGetReferenceNumber"; });
  if (std::int32_t version = host_.GetSdkVersion(); version != kSdkVersion) {
    host_.Flag(standin::Violation::InEntry(vantorel::exports::kDLLGetSDKVersion,
                                           "DLLGetSDKVersion answered " + std::to_string(version)));
  }
  if (std::int32_t number = host_.GetReferenceNumber(); number != StandInHost::kReferenceNumber) {
    host_.Flag(
        standin::Violation::InEntry(vantorel::exports::kDLLGetReferenceNumber,
                                    "DLLGetReferenceNumber answered " + std::to_string(number)));
  }
}

void ScriptRunner::TakeWindowObjectFailure(ByteReader& in, Scene&) {
  int count = 1 + in.U8() % 4;
  Trace([&] { return "the next " + std::to_string(count) + " window objects are null"; });
  host_.objects().FailNextWindowObjects(count);
}

void ScriptRunner::TakeModelObjectFailure(ByteReader& in, Scene&) {
  refusedModels_ = in.U8();
  Trace([&] { return "glider object requests refused by mask " + std::to_string(refusedModels_); });
}

void ScriptRunner::TakeRunways(ByteReader& in, Scene&) {
  standin::World& world = host_.world();
  standin::RunwayAnswer answer;
  answer.result = ReadInt(in);
  std::size_t count = in.U8() % 6;
  for (std::size_t i = 0; i < count; ++i) {
    standin::Runway runway;
    runway.first.headingDegrees = ReadFloat(in);
    runway.first.position = ReadPosition(in);
    runway.second.headingDegrees = ReadFloat(in);
    runway.second.position = ReadPosition(in);
    answer.runways.push_back(runway);
  }
  if (trace) {
    std::string text = "runway query answers " + std::to_string(answer.result) + " with";
    for (const standin::Runway& r : answer.runways) {
      text += " [" + std::to_string(r.first.headingDegrees) + Text(r.first.position) + " " +
              std::to_string(r.second.headingDegrees) + Text(r.second.position) + "]";
    }
    Trace([&] { return text; });
  }
  world.runwaysNear = [answer](const HostPosition&) { return answer; };
}

void ScriptRunner::TakeReferenceDirection(ByteReader& in, Scene&) {
  standin::World& world = host_.world();
  world.referenceDirection = ReadInt(in);
  Trace([&] { return "reference direction " + std::to_string(world.referenceDirection); });
}

void ScriptRunner::TakeGroundElevation(ByteReader& in, Scene&) {
  standin::World& world = host_.world();
  world.fieldElevation = ReadDouble(in);
  Trace([&] { return "ground elevation " + std::to_string(world.fieldElevation); });
}

void ScriptRunner::TakeUserPosition(ByteReader& in, Scene&) {
  standin::World& world = host_.world();
  world.userPosition = ReadPosition(in);
  Trace([&] { return "user position " + Text(world.userPosition); });
}

void ScriptRunner::TakeUserOrientation(ByteReader& in, Scene&) {
  standin::World& world = host_.world();
  HostOrientation& orientation = world.userOrientation;
  orientation.first = ReadDouble(in);
  orientation.heading = ReadDouble(in);
  orientation.third = ReadDouble(in);
  Trace([&] {
    return "user orientation " +
           Text(HostPosition{orientation.first, orientation.heading, orientation.third});
  });
}

void ScriptRunner::TakeTowDistanceScale(ByteReader& in, Scene&) {
  standin::World& world = host_.world();
  world.towDistanceScale = ReadFloat(in);
  Trace([&] { return "tow distance scale " + std::to_string(world.towDistanceScale); });
}

void ScriptRunner::TakeHeadingConversion(ByteReader& in, Scene&) {
  standin::World& world = host_.world();
  std::size_t mode = in.U8() % 4;
  double value = ReadDouble(in);
  auto normalise = [](float radians) { return standin::NormalizeAngle(radians); };
  auto constant = [value](float) { return value; };
  world.convertLineupHeading = (mode & 1) != 0 ? std::function<double(float)>(constant)
                                               : std::function<double(float)>(normalise);
  world.convertTowHeading = (mode & 2) != 0 ? std::function<double(float)>(constant)
                                            : std::function<double(float)>(normalise);
  Trace(
      [&] { return "heading conversions " + std::to_string(mode) + " " + std::to_string(value); });
}

void ScriptRunner::RunStep(Step step, ByteReader& in) {
  // What takes each kind of step, in Step's order.
  struct Entry {
    Step step;
    TakeStep take;
  };
  static constexpr Entry kSteps[] = {
      {Step::kFrames, &ScriptRunner::TakeFrames},
      {Step::kMenuSelection, &ScriptRunner::TakeMenuSelection},
      {Step::kUiEvent, &ScriptRunner::TakeUiEvent},
      {Step::kPressOk, &ScriptRunner::TakePressOk},
      {Step::kChoosePopupItem, &ScriptRunner::TakeChoosePopupItem},
      {Step::kChoosePopupText, &ScriptRunner::TakeChoosePopupText},
      {Step::kCloseWindow, &ScriptRunner::TakeCloseWindow},
      {Step::kChooseGliderCount, &ScriptRunner::TakeChooseGliderCount},
      {Step::kKeyPress, &ScriptRunner::TakeKeyPress},
      {Step::kRebind, &ScriptRunner::TakeRebind},
      {Step::kRegisterKeyCommands, &ScriptRunner::TakeRegisterKeyCommands},
      {Step::kResetFleet, &ScriptRunner::TakeResetFleet},
      {Step::kCreateWindowObject, &ScriptRunner::TakeCreateWindowObject},
      {Step::kForwardObjectWord, &ScriptRunner::TakeForwardObjectWord},
      {Step::kKill, &ScriptRunner::TakeKill},
      {Step::kExports, &ScriptRunner::TakeExports},
      {Step::kWindowObjectFailure, &ScriptRunner::TakeWindowObjectFailure},
      {Step::kModelObjectFailure, &ScriptRunner::TakeModelObjectFailure},
      {Step::kRunways, &ScriptRunner::TakeRunways},
      {Step::kReferenceDirection, &ScriptRunner::TakeReferenceDirection},
      {Step::kGroundElevation, &ScriptRunner::TakeGroundElevation},
      {Step::kUserPosition, &ScriptRunner::TakeUserPosition},
      {Step::kUserOrientation, &ScriptRunner::TakeUserOrientation},
      {Step::kTowDistanceScale, &ScriptRunner::TakeTowDistanceScale},
      {Step::kHeadingConversion, &ScriptRunner::TakeHeadingConversion},
  };
  static_assert(std::size(kSteps) == std::size_t(Step::kCount));
  static_assert([] {
    for (std::size_t i = 0; i < std::size(kSteps); ++i) {
      if (kSteps[i].step != Step(i)) return false;
    }
    return true;
  }());

  standin::Window* window = host_.ui().FindWindow(standin::kOptionsWindow);
  const bool shown = window != nullptr && window->visible;
  Scene scene{window, shown, shown ? window->FindPopup(standin::kCountPopup) : nullptr};
  if (step >= Step::kCount) return;
  const TakeStep take = kSteps[std::size_t(step)].take;
  (this->*take)(in, scene);
}

// --- ScriptWriter ------------------------------------------------------------

void ScriptWriter::TagValue(Tag tag) {
  for (std::size_t i = 0; i < kScriptTagCount; ++i) {
    if (kScriptTags[i] == tag) {
      out_.U8(std::uint8_t(i));
      return;
    }
  }
  out_.U8(kRaw);
  out_.U32(std::uint32_t(tag));
}

void ScriptWriter::Double(double value) {
  for (std::size_t i = 0; i < kScriptDoubleCount; ++i) {
    if (SameBits(kScriptDoubles[i], value)) {
      out_.U8(std::uint8_t(i));
      return;
    }
  }
  out_.U8(kRaw);
  out_.F64(value);
}

namespace {

void WriteFloat(ByteWriter& out, float value) {
  for (std::size_t i = 0; i < kScriptFloatCount; ++i) {
    if (SameBits(kScriptFloats[i], value)) {
      out.U8(std::uint8_t(i));
      return;
    }
  }
  out.U8(kRaw);
  out.F32(value);
}

void WriteInt(ByteWriter& out, std::int32_t value) {
  for (std::size_t i = 0; i < kScriptIntCount; ++i) {
    if (kScriptInts[i] == value) {
      out.U8(std::uint8_t(i));
      return;
    }
  }
  out.U8(kRaw);
  out.I32(value);
}

}  // namespace

ScriptWriter& ScriptWriter::Frames(int count) {
  StepCode(Step::kFrames);
  out_.U8(std::uint8_t(count - 1));
  return *this;
}

ScriptWriter& ScriptWriter::SelectGliders() {
  return MenuSelection(vantorel::kMenuBarTag, standin::kPluginsMenu, standin::kGlidersEntry);
}

ScriptWriter& ScriptWriter::MenuSelection(Tag window, Tag control, Tag item) {
  StepCode(Step::kMenuSelection);
  TagValue(window);
  TagValue(control);
  TagValue(item);
  return *this;
}

ScriptWriter& ScriptWriter::UiEvent(std::uint32_t first, Tag window, Tag control, Tag event,
                                    Tag item) {
  StepCode(Step::kUiEvent);
  out_.U32(first);
  TagValue(window);
  TagValue(control);
  TagValue(event);
  TagValue(item);
  return *this;
}

ScriptWriter& ScriptWriter::PressOk(Tag event, Tag item) {
  StepCode(Step::kPressOk);
  out_.U32(0);
  TagValue(event);
  TagValue(item);
  return *this;
}

ScriptWriter& ScriptWriter::PressOk() { return PressOk(kButtonEvent, Tag(0)); }

ScriptWriter& ScriptWriter::ChoosePopupItem(int index) {
  StepCode(Step::kChoosePopupItem);
  out_.U8(std::uint8_t(index + 1));
  return *this;
}

ScriptWriter& ScriptWriter::ChoosePopupText(const std::string& text) {
  StepCode(Step::kChoosePopupText);
  TagValue(MakeTag("gldx"));
  out_.Text(text);
  return *this;
}

ScriptWriter& ScriptWriter::CloseWindow() {
  StepCode(Step::kCloseWindow);
  return *this;
}

ScriptWriter& ScriptWriter::ChooseGliderCount(int count) {
  StepCode(Step::kChooseGliderCount);
  out_.U8(std::uint8_t(count));
  return *this;
}

ScriptWriter& ScriptWriter::PressAttach() {
  StepCode(Step::kKeyPress);
  out_.U8(0);
  WriteInt(out_, 0);
  WriteInt(out_, 0);
  return *this;
}

ScriptWriter& ScriptWriter::PressDetach() {
  StepCode(Step::kKeyPress);
  out_.U8(1);
  WriteInt(out_, 0);
  WriteInt(out_, 0);
  return *this;
}

ScriptWriter& ScriptWriter::KeyPress(std::int32_t first, std::int32_t second) {
  StepCode(Step::kKeyPress);
  out_.U8(5);
  WriteInt(out_, first);
  WriteInt(out_, second);
  return *this;
}

ScriptWriter& ScriptWriter::Rebind(Tag command, std::int32_t first, std::int32_t second) {
  StepCode(Step::kRebind);
  out_.U8(command == standin::kAttachCommand ? 0 : command == standin::kDetachCommand ? 1 : 2);
  TagValue(command);
  out_.U8(4);
  WriteInt(out_, first);
  WriteInt(out_, second);
  return *this;
}

ScriptWriter& ScriptWriter::RegisterKeyCommands() {
  StepCode(Step::kRegisterKeyCommands);
  return *this;
}

ScriptWriter& ScriptWriter::ResetFleet() {
  StepCode(Step::kResetFleet);
  return *this;
}

ScriptWriter& ScriptWriter::CreateWindowObject(Tag kind, Tag tag) {
  StepCode(Step::kCreateWindowObject);
  TagValue(kind);
  TagValue(tag);
  return *this;
}

ScriptWriter& ScriptWriter::ForwardObjectWord(int object) {
  StepCode(Step::kForwardObjectWord);
  out_.U8(std::uint8_t(object + 1));
  return *this;
}

ScriptWriter& ScriptWriter::Kill() {
  StepCode(Step::kKill);
  return *this;
}

ScriptWriter& ScriptWriter::Exports() {
  StepCode(Step::kExports);
  return *this;
}

ScriptWriter& ScriptWriter::FailWindowObjects(int count) {
  StepCode(Step::kWindowObjectFailure);
  out_.U8(std::uint8_t(count - 1));
  return *this;
}

ScriptWriter& ScriptWriter::RefuseModelObjects(std::uint8_t mask) {
  StepCode(Step::kModelObjectFailure);
  out_.U8(mask);
  return *this;
}

ScriptWriter& ScriptWriter::Runways(std::int32_t result,
                                    const std::vector<std::pair<End, End>>& runways) {
  StepCode(Step::kRunways);
  WriteInt(out_, result);
  out_.U8(std::uint8_t(runways.size()));
  for (const auto& [first, second] : runways) {
    for (const End& end : {first, second}) {
      WriteFloat(out_, end.heading);
      Double(end.position.x);
      Double(end.position.y);
      Double(end.position.altitude);
    }
  }
  return *this;
}

ScriptWriter& ScriptWriter::ReferenceDirection(std::int32_t degrees) {
  StepCode(Step::kReferenceDirection);
  WriteInt(out_, degrees);
  return *this;
}

ScriptWriter& ScriptWriter::GroundElevation(double elevation) {
  StepCode(Step::kGroundElevation);
  Double(elevation);
  return *this;
}

ScriptWriter& ScriptWriter::UserPosition(const HostPosition& position) {
  StepCode(Step::kUserPosition);
  Double(position.x);
  Double(position.y);
  Double(position.altitude);
  return *this;
}

ScriptWriter& ScriptWriter::UserOrientation(const HostOrientation& orientation) {
  StepCode(Step::kUserOrientation);
  Double(orientation.first);
  Double(orientation.heading);
  Double(orientation.third);
  return *this;
}

ScriptWriter& ScriptWriter::TowDistanceScale(float scale) {
  StepCode(Step::kTowDistanceScale);
  WriteFloat(out_, scale);
  return *this;
}

ScriptWriter& ScriptWriter::HeadingConversion(bool normalise, double constant) {
  StepCode(Step::kHeadingConversion);
  out_.U8(normalise ? 0 : 3);
  Double(constant);
  return *this;
}

}  // namespace validator
