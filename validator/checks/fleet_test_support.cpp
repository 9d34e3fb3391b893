#include "validator/checks/fleet_test_support.h"

#include <span>
#include <stdexcept>

namespace validator::checks {

using namespace standin;

using vantorel::HostPosition;

void SetRequestedCount(StandInHost& host, int current, int count) {
  if (count == current) return;
  // From some gliders the pop-up offers only "-NO gliders".
  if (current != 0 && count != 0) ChooseGliderCount(host, 0);
  ChooseGliderCount(host, count);
}

void PressAttach(StandInHost& host) { PressKey(host, kAttachCommand); }

void PressDetach(StandInHost& host) { PressKey(host, kDetachCommand); }

Runway HomeRunway() {
  Runway runway;
  runway.first = RunwayEnd{200.0f, HostPosition{1200.0, -300.0, 45.0}};
  runway.second = RunwayEnd{20.0f, HostPosition{-800.0, 400.0, 41.0}};
  return runway;
}

void FleetTest::SetUp() {
  PluginTest::SetUp();
  SetUpUserInterface(host);
  world().userPosition = HostPosition{1000.0, -250.0, 45.0};
  world().userOrientation = vantorel::HostOrientation{0.0, 0.3, 0.0};
  world().towDistanceScale = 1.0f;
  world().referenceDirection = 0;
  world().fieldElevation = 44.0;
  Airport home;
  home.name = "Home";
  home.location = HostPosition{1000.0, 0.0, 44.0};
  home.runways = {HomeRunway()};
  world().airports = {home};
  host.ClearEvents();
}

void FleetTest::RequestCount(int count) {
  SetRequestedCount(host, requestedCount, count);
  requestedCount = count;
}

void FleetTest::Frame(int frames) {
  for (int i = 0; i < frames; ++i) {
    lastFrameStart = host.events().size();
    host.TimeSlice();
  }
}

HostObject& FleetTest::Glider(std::size_t i) {
  std::vector<HostObject*> gliders = Gliders();
  if (i >= gliders.size()) {
    ADD_FAILURE() << "no glider object " << i << "; the host made " << gliders.size();
    throw std::out_of_range("glider object");
  }
  return *gliders[i];
}

std::vector<ScreenMessage> FleetTest::MessagesIn(std::int64_t frame) const {
  std::vector<ScreenMessage> shown;
  for (const ScreenMessage& message : host.messages()) {
    if (message.frame == frame) shown.push_back(message);
  }
  return shown;
}

std::vector<HostEvent> FleetTest::LastFrameCalls(int slot) const {
  std::vector<HostEvent> calls;
  std::span<const HostEvent> events = host.events();
  for (std::size_t i = lastFrameStart; i < events.size(); ++i) {
    if (events[i].kind == HostEvent::Kind::kSlot && (slot < 0 || events[i].number == slot)) {
      calls.push_back(events[i]);
    }
  }
  return calls;
}

void FleetTest::BuildAndHook(int count) {
  RequestCount(count);
  Frame();
  Attach();
  Frame();
}

}  // namespace validator::checks
