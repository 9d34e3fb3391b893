// A glider object's life as the stand-in host's slots advance it: a push is
// judged as a whole, so one that fits no stage is one violation, named with
// the object, the slot and the stage, and only the release push hands the
// glider to the host's AI. The real plug-in towing a glider takes it through
// every stage in order.
#include <functional>
#include <optional>
#include <vector>

#include "tests/host/slot_callers.h"
#include "validator/checks/fleet_test_support.h"

namespace standin {

void PrintTo(ObjectStage stage, std::ostream* os) { *os << StageName(stage); }

namespace testing {

// The fixtures the host's tests share with the validator's checks.
using namespace validator::checks;
using validator::checks::Describe;  // not the host's, of allocation counts

namespace {

namespace slots = vantorel::slots;
using vantorel::HostOrientation;
using vantorel::HostPosition;
using SlotList = std::vector<int>;

const SlotList kFullPush = {slots::kSetObjectName, slots::kSetObjectPosition,
                            slots::kSetObjectOrientation, slots::kSetObjectSpeed};
const SlotList kReleasePush = {slots::kSetObjectName, slots::kSetObjectOrientation,
                               slots::kSetObjectSpeed};

// Calls the state slots to the object in order, with the values the
// plug-in would pass.
void Send(StandInHost& host, void* object, const SlotList& calls) {
  static const HostPosition kHigh{0.0, 0.0, 400.0};
  static const HostOrientation kLevel{0.015, 1.0, 0.0};
  static const float kSpeed = 110;
  for (int number : calls) {
    switch (number) {
      case slots::kSetObjectName:
        slot::SetObjectName(host, HandleOf(object), "GLD1", "GLD1");
        break;
      case slots::kSetObjectPosition:
        slot::SetObjectPosition(host, HandleOf(object), &kHigh);
        break;
      case slots::kSetObjectOrientation:
        slot::SetObjectOrientation(host, HandleOf(object), &kLevel);
        break;
      case slots::kSetObjectSpeed:
        slot::SetObjectSpeed(host, HandleOf(object), &kSpeed);
        break;
      default:
        FAIL() << "not a push slot: " << number;
    }
  }
}

// Where the glider's life stands before the calls of a case.
enum class Start { kCreated, kPushed, kReleased };

// The one violation a case's calls cause, in the call of `slot`, whole.
Violation Found(int slot, const char* text) { return Violation::InSlot(slot, text, 1); }

struct PushCase {
  const char* name;
  Start start;
  SlotList calls;
  std::optional<Violation> expected;  // the one violation they cause; none for none
  ObjectStage stageAfter;
  bool flownByTheHost;
};

void PrintTo(const PushCase& c, std::ostream* os) { *os << c.name; }

class PushTest : public PluginTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(PushTest, IsJudgedAsAWhole) {
  const PushCase& c = GetParam();
  host.EnableAiFlight(1.0 / 30);
  void* object = c.start == Start::kCreated ? slot::CreateModelObject(host, "buddy_gglider1.boy",
                                                                      StandInHost::kReferenceNumber)
                                            : NewGlider(host);
  if (c.start != Start::kCreated) Send(host, object, kFullPush);
  if (c.start == Start::kReleased) Send(host, object, kReleasePush);
  host.TimeSlice();  // a later frame; the plug-in, asked for no gliders, calls nothing
  const std::size_t before = host.violations().size();
  Send(host, object, c.calls);

  std::vector<Violation> found(host.violations().begin() + std::ptrdiff_t(before),
                               host.violations().end());
  if (!c.expected) {
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found.front());
  } else {
    ASSERT_EQ(found.size(), 1u) << Describe(host.SlotCalls());
    EXPECT_EQ(found[0], *c.expected);
  }
  const int id = host.objects().FindByAddress(object)->id;
  EXPECT_EQ(host.objects().StageOf(id), c.stageAfter);
  EXPECT_EQ(host.aiFlight().Flies(id), c.flownByTheHost);
  expectedViolations = host.violations().size();
}

const char kNeither[] =
    "neither a full push (147, 119, 121, 129) nor the release push (147, 121, 129)";

INSTANTIATE_TEST_SUITE_P(
    Pushes, PushTest,
    ::testing::Values(
        PushCase{"AFullPush", Start::kPushed, kFullPush, std::nullopt, ObjectStage::kPushed, false},
        PushCase{"TheReleasePush", Start::kPushed, kReleasePush, std::nullopt,
                 ObjectStage::kReleased, true},
        PushCase{
            "TheNameThenTheSpeed", Start::kPushed,
            SlotList{slots::kSetObjectName, slots::kSetObjectSpeed},
            Found(slots::kSetObjectSpeed,
                  "object#1 (pushed by the plug-in) got the push 147, 129, which is "
                  "neither a full push (147, 119, 121, 129) nor the release push (147, 121, 129)"),
            ObjectStage::kPushed, false},
        PushCase{
            "APositionWithoutTheName", Start::kPushed,
            SlotList{slots::kSetObjectPosition, slots::kSetObjectOrientation,
                     slots::kSetObjectSpeed},
            Found(slots::kSetObjectPosition,
                  "object#1 (pushed by the plug-in) got the push 119, which is "
                  "neither a full push (147, 119, 121, 129) nor the release push (147, 121, 129)"),
            ObjectStage::kPushed, false},
        PushCase{
            "APositionAfterTheOrientation", Start::kPushed,
            SlotList{slots::kSetObjectName, slots::kSetObjectOrientation, slots::kSetObjectPosition,
                     slots::kSetObjectSpeed},
            Found(slots::kSetObjectPosition,
                  "object#1 (pushed by the plug-in) got the push 147, 121, 119, which "
                  "is neither a full push (147, 119, 121, 129) nor the release push (147, 121, "
                  "129)"),
            ObjectStage::kPushed, false},
        PushCase{"ANewPushBeforeTheLastEnded", Start::kPushed,
                 SlotList{slots::kSetObjectName, slots::kSetObjectPosition, slots::kSetObjectName,
                          slots::kSetObjectOrientation, slots::kSetObjectSpeed},
                 Found(slots::kSetObjectName,
                       "object#1 (pushed by the plug-in) got the push 147, 119 and no slot "
                       "129 before a new push"),
                 ObjectStage::kReleased, true},
        PushCase{"AFullPushAfterTheRelease", Start::kReleased, kFullPush,
                 Found(slots::kSetObjectName,
                       "object#1 was pushed after its release push handed it to the host's AI"),
                 ObjectStage::kReleased, true},
        PushCase{"AnOrientationAfterTheRelease", Start::kReleased,
                 SlotList{slots::kSetObjectOrientation},
                 Found(slots::kSetObjectOrientation,
                       "object#1 was pushed after its release push handed it to the host's AI"),
                 ObjectStage::kReleased, true},
        PushCase{"AReleasePushBeforeIntoTheWorld", Start::kCreated, kReleasePush,
                 Found(slots::kSetObjectName,
                       "object#1 was pushed before slot 177 put it into the world"),
                 ObjectStage::kCreated, false}),
    CaseName<PushCase>);

// The texts of a push that fits no stage say which pushes do.
TEST(PushTexts, NameThePushesThatFit) {
  ObjectLifecycle lifecycle;
  lifecycle.Advance(slots::kAddObjectToWorld, "object#1", 0);
  ObjectLifecycle::Verdict verdict = lifecycle.Advance(slots::kSetObjectSpeed, "object#1", 0);
  EXPECT_NE(verdict.violation.find(kNeither), std::string::npos) << verdict.violation;
  EXPECT_FALSE(verdict.refused);
  EXPECT_EQ(lifecycle.stage(), ObjectStage::kInWorld);
}

// The tow phase, from the pushes alone and the ends of the time slices
// ('|'): the first full push lines up, later ones tow, a whole time slice
// without one holds, the release push frees.
struct TowPhaseCase {
  const char* name;
  const char* steps;  // 'f' a full push, 'r' the release push, 'x' slot 4, '|' a slice ends
  TowPhase expected;
};

void PrintTo(const TowPhaseCase& c, std::ostream* os) { *os << c.name; }

class TowPhaseTest : public ::testing::TestWithParam<TowPhaseCase> {};

TEST_P(TowPhaseTest, FollowsThePushes) {
  const TowPhaseCase& c = GetParam();
  ObjectLifecycle lifecycle;
  lifecycle.Advance(slots::kAddObjectToWorld, "object#1", 0);
  for (const char* step = c.steps; *step != '\0'; ++step) {
    const SlotList none;
    const SlotList& calls = *step == 'f' ? kFullPush : *step == 'r' ? kReleasePush : none;
    for (int slot : calls) lifecycle.Advance(slot, "object#1", 0);
    if (*step == 'x') lifecycle.Advance(slots::kReleaseObject, "object#1", 0);
    if (*step == '|') lifecycle.EndTimeSlice();
  }
  EXPECT_EQ(int(lifecycle.towPhase()), int(c.expected)) << c.steps;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, TowPhaseTest,
    ::testing::Values(TowPhaseCase{"InTheWorldIsLinedUp", "|", TowPhase::kLinedUp},
                      TowPhaseCase{"TheFirstFullPushLinesUp", "f||", TowPhase::kLinedUp},
                      TowPhaseCase{"ALaterOneTows", "f|f", TowPhase::kTowed},
                      TowPhaseCase{"BothInOneSliceTow", "ff|", TowPhase::kTowed},
                      TowPhaseCase{"PushedInTheSliceStaysTowed", "f|f|f|", TowPhase::kTowed},
                      TowPhaseCase{"ASliceWithoutAPushHolds", "f|f||", TowPhase::kHolding},
                      TowPhaseCase{"APushAfterHoldingTowsAgain", "f|f|||f", TowPhase::kTowed},
                      TowPhaseCase{"TheReleasePushFrees", "f|f|r||", TowPhase::kFree},
                      TowPhaseCase{"TakenBackKeepsItsPhase", "f|f|x||", TowPhase::kTowed}),
    CaseName<TowPhaseCase>);

// The real plug-in lines a glider up, tows it, releases it and, when the
// count changes, hands it back: its stages, one step at a time.
TEST_F(FleetTest, ANormalTowTakesTheGliderThroughEveryStageInOrder) {
  host.EnableAiFlight(1.0 / 30);
  // The steps of the first glider object the host makes.
  int gliderId = 0;
  std::vector<ObjectStage> steps;
  int listener = host.objects().AddStageListener([&](const HostObject& object, ObjectStage stage) {
    if (object.kind != HostObject::Kind::kGlider) return;
    if (gliderId == 0) gliderId = object.id;
    if (object.id == gliderId) steps.push_back(stage);
  });
  world().userPosition.altitude = world().fieldElevation + 200.0;
  RequestCount(1);
  Frame();  // built and lined up
  Attach();
  Frame(3);  // hooked, then towed for two frames
  Detach();
  Frame();  // released
  EXPECT_TRUE(host.aiFlight().Flies(gliderId));
  RequestCount(0);
  Frame();  // taken back
  host.objects().RemoveStageListener(listener);

  EXPECT_EQ(steps, (std::vector<ObjectStage>{ObjectStage::kCreated, ObjectStage::kInWorld,
                                             ObjectStage::kPushed, ObjectStage::kPushed,
                                             ObjectStage::kPushed, ObjectStage::kReleased,
                                             ObjectStage::kTakenBack}));
  EXPECT_EQ(host.objects().StageOf(gliderId), ObjectStage::kTakenBack);
  EXPECT_FALSE(host.aiFlight().Flies(gliderId));
}

}  // namespace
}  // namespace testing
}  // namespace standin
