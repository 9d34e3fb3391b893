#include "fuzz/seeds.h"

#include <limits>

#include "runner/flight/ui_driver.h"
#include "validator/host_script.h"

namespace vantorel::fuzz {

using validator::ScriptWriter;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float kInff = std::numeric_limits<float>::infinity();

// The pop-up's items while there are no gliders: 1, 2 and 3 gliders.
int CountItem(int count) { return count - 1; }

ScriptWriter& ChooseCount(ScriptWriter& script, int count) {
  script.SelectGliders();
  // From gliders back to none: the only item is "-NO gliders".
  script.ChoosePopupItem(count == 0 ? 0 : CountItem(count));
  return script.PressOk();
}

Seed TowTwoGliders() {
  ScriptWriter s;
  ChooseCount(s, 2).Frames(1).PressAttach().Frames(2);
  s.UserPosition({0, 0, 1000}).Frames(3).PressDetach().Frames(2);
  s.PressAttach().Frames(3).UserPosition({100, 50, 1000}).Frames(2).PressDetach().Frames(2);
  s.PressAttach().Frames(2).PressDetach().Frames(1);
  return {"tow_two_gliders", s.bytes()};
}

Seed CountChangeWhileTowing() {
  ScriptWriter s;
  ChooseCount(s, 3).Frames(1).PressAttach().Frames(3);
  ChooseCount(s, 0).Frames(2);
  ChooseCount(s, 1).Frames(3).UserPosition({0, 0, 1000}).PressDetach().Frames(2);
  return {"count_change_while_towing", s.bytes()};
}

Seed HostileWorld() {
  ScriptWriter s;
  s.RefuseModelObjects(0b0100);
  s.Runways(1, {{{kNaNf, {kInf, -kInf, kNaN}}, {kInff, {1e300, -1e300, 0}}},
                {{-kInff, {0, 0, 100}}, {90.5f, {kNaN, 0, 100}}}});
  s.ReferenceDirection(std::numeric_limits<std::int32_t>::min());
  s.GroundElevation(kNaN);
  s.UserOrientation({kNaN, kInf, -kInf});
  s.TowDistanceScale(kInff);
  ChooseCount(s, 3).Frames(1).PressAttach().Frames(4).PressDetach().Frames(2);
  s.HeadingConversion(false, kNaN).UserPosition({kNaN, 1e300, kInf});
  s.PressAttach().Frames(3).GroundElevation(-kInf).PressDetach().Frames(2);
  return {"hostile_world", s.bytes()};
}

Seed KeyBindings() {
  ScriptWriter s;
  ChooseCount(s, 1).Frames(1);
  s.Rebind(standin::kDetachCommand, 14, 0).KeyPress(14, 0).Frames(1);
  s.Rebind(standin::kAttachCommand, 7, 7).KeyPress(7, 7).Frames(2);
  s.Rebind(standin::kAttachCommand, 0, 0).RegisterKeyCommands().PressAttach().Frames(1);
  s.KeyPress(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
  s.PressDetach().Frames(1);
  return {"key_bindings", s.bytes()};
}

Seed WindowAndObjects() {
  ScriptWriter s;
  s.FailWindowObjects(1).SelectGliders().Frames(1).SelectGliders();
  s.CreateWindowObject(vantorel::kWindowKindTag, standin::kOptionsWindow);
  s.CreateWindowObject(vantorel::kWindowKindTag, vantorel::kViewKindTag);
  s.ChoosePopupText("- 1 glider").PressOk().SelectGliders();
  s.ChoosePopupText("0123456789012345678901234567890").PressOk(vantorel::kSelectEventTag, Tag(0));
  s.CloseWindow().UiEvent(0, standin::kOptionsWindow, standin::kOkButton, vantorel::kButtonEventTag,
                          Tag(0));
  s.SelectGliders().ChoosePopupText("- 1 glider ").PressOk().Frames(1);
  s.ForwardObjectWord(0).ForwardObjectWord(-1).ForwardObjectWord(40).Kill().Exports();
  s.ResetFleet().Frames(2);
  return {"window_and_objects", s.bytes()};
}

Seed ResetDuringTow() {
  ScriptWriter s;
  ChooseCount(s, 1).Frames(1).PressAttach().Frames(2).ResetFleet().Frames(2);
  s.UserPosition({500, 500, 2000}).Frames(2).PressDetach().Frames(2).ResetFleet().Frames(1);
  return {"reset_during_tow", s.bytes()};
}

Seed FailedQueries() {
  ScriptWriter s;
  s.Runways(0, {{{90.0f, {0, 0, 100}}, {270.0f, {1000, 0, 100}}}});
  ChooseCount(s, 2).Frames(1);
  s.Runways(1, {}).ResetFleet().Frames(1);
  std::vector<std::pair<ScriptWriter::End, ScriptWriter::End>> five;
  for (int i = 0; i < 5; ++i) {
    five.push_back({{float(i * 90), {double(i), 0, 100}}, {float(i * 90 + 180), {0, 0, 0}}});
  }
  s.Runways(std::numeric_limits<std::int32_t>::min(), five).ReferenceDirection(350);
  s.ResetFleet().Frames(1).PressAttach().Frames(2);
  return {"failed_queries", s.bytes()};
}

}  // namespace

std::vector<Seed> Seeds() {
  return {TowTwoGliders(),    CountChangeWhileTowing(), HostileWorld(), KeyBindings(),
          WindowAndObjects(), ResetDuringTow(),         FailedQueries()};
}

}  // namespace vantorel::fuzz
