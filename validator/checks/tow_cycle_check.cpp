// The tow cycle frame by frame: hooking, towing, holding and releasing, the
// status lines, and the fleet rebuilt when the count changes.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "runner/flight/vantorel_rules.h"
#include "validator/checks/check_registry.h"
#include "validator/checks/fleet_test_support.h"
#include "validator/checks/out_of_memory.h"
#include "validator/checks/ui_fixture.h"
#if defined(_WIN32)
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace validator::checks {

// The stand-in host; the fixtures the checks share with the host's own
// tests are in this namespace.
using namespace standin;

namespace {

using namespace vantorel::slots;  // the slot numbers by name

using vantorel::HostOrientation;
using vantorel::HostPosition;

std::vector<std::string> Texts(const std::vector<ScreenMessage>& messages) {
  std::vector<std::string> texts;
  for (const ScreenMessage& message : messages) {
    texts.push_back(message.text + " /" + std::to_string(message.duration));
  }
  return texts;
}

using TextList = std::vector<std::string>;
using SlotList = std::vector<int>;

const SlotList kTowStep = {kGetUserAircraft,      kGetAircraftOrientation, kGetAircraftPosition,
                           kConvertTowHeading,    kSetObjectName,          kSetObjectPosition,
                           kSetObjectOrientation, kSetObjectSpeed};
const SlotList kReleasePush = {kSetObjectName, kSetObjectOrientation, kSetObjectSpeed};
const SlotList kFullPush = {kSetObjectName, kSetObjectPosition, kSetObjectOrientation,
                            kSetObjectSpeed};

// A fleet whose tow plane flies high above the field, so that a detach
// releases at once.
class TowCycleTest : public FleetTest {
 protected:
  void SetUp() override {
    FleetTest::SetUp();
    world().userPosition.altitude = world().fieldElevation + 200.0;
  }
  // Hooks the next glider, tows it for one frame and releases it.
  void HookTowRelease() {
    Attach();
    Frame(2);
    Detach();
    Frame();
  }
};

VANTOREL_CHECK_F(Behaviour, TowCycleTest, FreeSeekingTowingHoldingAndBackToFree,
                 "the tow cycle goes from free to seeking, towing and holding, and back to free") {
  RequestCount(2);
  Frame();
  ASSERT_EQ(Gliders().size(), 2u);

  // Free: nothing happens.
  Frame();
  EXPECT_TRUE(LastFrameCalls().empty()) << Describe(LastFrameCalls());

  // Seeking: GLD1 is hooked and announced, not moved yet.
  Attach();
  Frame();
  EXPECT_EQ(Texts(LastFrameMessages()), (TextList{"GLIDER #0 ATTACHED /10"}));
  EXPECT_EQ(SlotNumbers(LastFrameCalls()), (SlotList{kShowMessage}));

  // Towing: one tow step and a full push per frame, for the hooked glider.
  for (int i = 0; i < 3; ++i) {
    Frame();
    EXPECT_EQ(SlotNumbers(LastFrameCalls()), kTowStep) << Describe(LastFrameCalls());
    EXPECT_TRUE(LastFrameMessages().empty());
  }
  EXPECT_EQ(Glider(0).position.altitude, world().userPosition.altitude);

  // Holding, too low: only the ground is asked about, the glider stays put.
  world().terrain = [](const HostPosition&) { return 1e6; };
  Detach();
  for (int i = 0; i < 2; ++i) {
    Frame();
    EXPECT_EQ(SlotNumbers(LastFrameCalls()), (SlotList{kGroundElevation}))
        << Describe(LastFrameCalls());
  }

  // Holding to towing: the same glider, without a message.
  Attach();
  Frame();
  EXPECT_EQ(SlotNumbers(LastFrameCalls()), kTowStep) << Describe(LastFrameCalls());
  EXPECT_TRUE(LastFrameMessages().empty());

  // Holding to free: released, announced and pushed in one frame.
  world().terrain = [this](const HostPosition&) { return world().fieldElevation; };
  Detach();
  Frame();
  EXPECT_EQ(Texts(LastFrameMessages()), (TextList{"GLIDER DETACHED /10"}));
  SlotList release = {kGroundElevation, kShowMessage};
  release.insert(release.end(), kReleasePush.begin(), kReleasePush.end());
  EXPECT_EQ(SlotNumbers(LastFrameCalls()), release) << Describe(LastFrameCalls());

  // Free again; the next attach hooks GLD2.
  Frame();
  EXPECT_TRUE(LastFrameCalls().empty()) << Describe(LastFrameCalls());
  Attach();
  Frame();
  EXPECT_EQ(Texts(LastFrameMessages()),
            (TextList{"NO GLIDERS : PLEASE DETACH /1", "GLIDER #1 ATTACHED /10"}));
}

VANTOREL_CHECK_F(Behaviour, TowCycleTest, AReleasedGliderGetsItsReleaseStateAndNothingMore,
                 "the release push gives a speed of 110, the heading and no position, and the "
                 "glider gets no call afterwards") {
  BuildAndHook(1);
  world().userOrientation = HostOrientation{0.3, 1.25, -0.1};
  Frame(3);
  const HostObject& glider = Glider(0);
  const double heading = glider.orientation.heading;
  const HostPosition towed = glider.position;
  EXPECT_EQ(glider.speed, 0.0f);

  Detach();
  Frame();
  EXPECT_EQ(glider.orientation, (HostOrientation{0.015, heading, 0.0}));
  EXPECT_EQ(glider.speed, 110.0f);
  EXPECT_EQ(glider.position, towed) << "the release push carries no position";
  EXPECT_TRUE(LastFrameCalls(kSetObjectPosition).empty()) << Describe(LastFrameCalls());

  // Every push before the release handed the host a speed of 0.
  std::vector<HostEvent> speeds = host.SlotCalls(kSetObjectSpeed);
  ASSERT_FALSE(speeds.empty());
  for (std::size_t i = 0; i + 1 < speeds.size(); ++i) {
    EXPECT_EQ(speeds[i].args[1], Arg::Real(0.0)) << "push " << i;
  }
  EXPECT_EQ(speeds.back().args[1], Arg::Real(110.0));

  // Left to the host from now on, whatever the keys say.
  const std::int64_t released = host.frame();
  Frame(2);
  Attach();
  Frame(2);
  Detach();
  Frame(2);
  for (std::int64_t frame = released + 1; frame <= host.frame(); ++frame) {
    EXPECT_TRUE(glider.SlotsInFrame(frame).empty()) << "frame " << frame;
  }
}

struct ReleaseCase {
  const char* name;
  double ground;
  double altitude;  // of the tow plane on the last towed frame
  bool released;
};

void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << c.name; }

class ReleaseTest : public FleetTest, public ::testing::WithParamInterface<ReleaseCase> {};

VANTOREL_CHECK_P(Behaviour, ReleaseTest, ReleasedOnlyMoreThanTenAboveTheGround,
                 "a glider is released only more than 10 above the ground, and held otherwise") {
  const ReleaseCase& c = GetParam();
  world().terrain = [c](const HostPosition&) { return c.ground; };
  BuildAndHook(1);
  world().userPosition.altitude = c.altitude;
  Frame();
  // The tow plane flies on; the test is made where the glider was left.
  world().userPosition.x += 1000.0;
  Detach();
  Frame();
  std::vector<HostEvent> asked = LastFrameCalls(kGroundElevation);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].args[0].position.altitude, c.altitude);
  EXPECT_EQ(asked[0].args[0].position, Glider(0).position);
  EXPECT_EQ(Texts(LastFrameMessages()), c.released ? TextList{"GLIDER DETACHED /10"} : TextList{});
  EXPECT_EQ(Glider(0).speed, c.released ? 110.0f : 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Heights, ReleaseTest,
    ::testing::Values(ReleaseCase{"ExactlyTenIsHeld", 40.0, 50.0, false},
                      // 0.3 + 10 is 10.3 in double precision, though not in
                      // the x87 unit's wider one.
                      ReleaseCase{"ExactlyTenInDoublePrecisionIsHeld", 0.3, 10.3, false},
                      ReleaseCase{"JustAboveTenIsReleased", 40.0, 50.000001, true},
                      ReleaseCase{"BelowGroundIsHeld", 40.0, 20.0, false},
                      ReleaseCase{"HighIsReleased", -5.0, 300.0, true},
                      ReleaseCase{"GroundNotANumberIsHeld",
                                  std::numeric_limits<double>::quiet_NaN(), 300.0, false}),
    CaseName<ReleaseCase>);

VANTOREL_CHECK_F(Behaviour, TowCycleTest, AGliderWithoutAHostObjectIsSkippedAndTheNextOneHooked,
                 "a glider whose host object was refused is skipped, and the next one is hooked") {
  host.objects().refuseModelObject = [](int request) { return request == 1; };
  RequestCount(3);
  Frame();
  ASSERT_EQ(Gliders().size(), 2u);
  EXPECT_EQ(Glider(0).name, "GLD2");
  EXPECT_EQ(Glider(1).name, "GLD3");
  EXPECT_EQ(host.SlotCalls(kCreateModelObject).size(), 3u);
  EXPECT_EQ(host.SlotCalls(kAddObjectToWorld).size(), 2u);

  Attach();
  Frame();
  EXPECT_EQ(Texts(LastFrameMessages()), (TextList{"GLIDER #1 ATTACHED /10"}));
  Frame();
  EXPECT_EQ(Glider(0).SlotsInFrame(host.frame()),
            (SlotList{kSetObjectName, kSetObjectPosition, kSetObjectOrientation, kSetObjectSpeed}));
  Detach();
  Frame();
  Attach();
  Frame();
  EXPECT_EQ(Texts(LastFrameMessages()),
            (TextList{"NO GLIDERS : PLEASE DETACH /1", "GLIDER #2 ATTACHED /10"}));
}

VANTOREL_CHECK_F(Behaviour, TowCycleTest,
                 WithEveryGliderUsedEachOneWithAnObjectSaysNoGlidersEveryFrame,
                 "once every glider with an object is used, an attach request shows \"NO GLIDERS : "
                 "PLEASE DETACH\" in every frame") {
  host.objects().refuseModelObject = [](int request) { return request == 2; };
  RequestCount(3);
  Frame();
  HookTowRelease();  // GLD1
  HookTowRelease();  // GLD3
  Attach();
  for (int i = 0; i < 3; ++i) {
    Frame();
    EXPECT_EQ(Texts(LastFrameMessages()),
              (TextList{"NO GLIDERS : PLEASE DETACH /1", "NO GLIDERS : PLEASE DETACH /1"}));
  }
  Detach();
  Frame();
  EXPECT_TRUE(LastFrameMessages().empty());
  EXPECT_TRUE(LastFrameCalls().empty()) << Describe(LastFrameCalls());
}

VANTOREL_CHECK_F(Behaviour, TowCycleTest, WithoutGlidersTheKeysDoNothing,
                 "with no gliders, an attach request makes no host call in any frame") {
  RequestCount(1);
  Frame();
  Attach();
  RequestCount(0);
  Frame();
  ASSERT_EQ(host.objects().LiveCount(HostObject::Kind::kGlider), 0);
  host.ClearEvents();
  Frame(3);
  EXPECT_TRUE(host.SlotCalls().empty()) << Describe(host.SlotCalls());
}

VANTOREL_CHECK_F(Behaviour, TowCycleTest, SameCountAgainChangesNothing,
                 "requesting the applied count again before a frame changes nothing") {
  RequestCount(2);
  Frame();
  const HostPosition placed = Glider(1).position;
  world().userPosition.x += 5000.0;
  RequestCount(0);
  RequestCount(2);  // back to the applied count before any frame
  Frame(3);
  EXPECT_EQ(Gliders().size(), 2u);
  EXPECT_EQ(Glider(1).position, placed);
  EXPECT_TRUE(LastFrameCalls().empty()) << Describe(LastFrameCalls());
}

VANTOREL_CHECK_F(
    Behaviour, TowCycleTest, ACountChangeTakesEveryObjectBackInOrderBeforeTheNewFleet,
    "a count change takes every glider object back, in order, before the new fleet is built") {
  RequestCount(3);
  Frame();
  HookTowRelease();  // GLD1 flying free, GLD2 fresh, GLD3 fresh
  Attach();
  Frame(2);  // GLD2 towed
  RequestCount(1);
  Frame();

  std::vector<HostEvent> calls = LastFrameCalls();
  std::vector<Arg> released;
  std::size_t query = calls.size(), firstRelease = calls.size();
  std::size_t lastRelease = 0, firstCreation = calls.size();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].number == kQueryRunways && query == calls.size()) query = i;
    if (calls[i].number == kReleaseObject) {
      if (firstRelease == calls.size()) firstRelease = i;
      released.push_back(calls[i].args[0]);
      lastRelease = i;
    }
    if (calls[i].number == kCreateModelObject && firstCreation == calls.size()) firstCreation = i;
  }
  EXPECT_EQ(released,
            (std::vector<Arg>{Arg::Object(Glider(0).id, false), Arg::Object(Glider(1).id, false),
                              Arg::Object(Glider(2).id, false)}))
      << Describe(calls);
  EXPECT_LT(lastRelease, firstCreation) << Describe(calls);
  // The new line-up is found while the old fleet still stands.
  EXPECT_LT(query, firstRelease) << Describe(calls);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Glider(i).stage(), ObjectStage::kTakenBack);
    EXPECT_EQ(Glider(i).firstWord(), 0u);
  }
  ASSERT_EQ(Gliders().size(), 4u);
  EXPECT_EQ(Glider(3).name, "GLD1");
  EXPECT_EQ(Glider(3).stage(), ObjectStage::kPushed);
}

VANTOREL_CHECK_F(
    Behaviour, TowCycleTest, ResetFleetTakesEveryObjectBackAndTheNextFrameBuildsAgain,
    "ResetFleet takes every glider object back, and the next frame builds the fleet again") {
  RequestCount(2);
  Frame();
  world().userPosition = HostPosition{1100.0, 50.0, 300.0};
  host.ClearEvents();
  host.ResetFleet();
  EXPECT_EQ(SlotNumbers(host.SlotCalls()), (SlotList{kReleaseObject, kReleaseObject}))
      << Describe(host.SlotCalls());
  EXPECT_EQ(host.objects().LiveCount(HostObject::Kind::kGlider), 0);
  Frame();
  EXPECT_EQ(host.objects().LiveCount(HostObject::Kind::kGlider), 2);
  EXPECT_EQ(LastFrameCalls(kQueryRunways).at(0).args[0], Arg::Position(world().userPosition));
}

// A rebuild while a glider is hooked and the attach request stands: the tow
// cycle starts over with the new fleet, which hooks its first glider at once.
struct RebuildCase {
  const char* name;
  int before;  // gliders before the rebuild
  int towed;   // index of the glider towed then
  int after;   // gliders after it (0: a ResetFleet, rebuilt on the next frame)
};

void PrintTo(const RebuildCase& c, std::ostream* os) { *os << c.name; }

class RebuildTest : public TowCycleTest, public ::testing::WithParamInterface<RebuildCase> {};

VANTOREL_CHECK_P(Behaviour, RebuildTest, ARebuildPutsTheTowCycleBackToFree,
                 "a rebuild of the fleet puts the tow cycle back to free") {
  const RebuildCase& c = GetParam();
  RequestCount(c.before);
  Frame();
  for (int i = 0; i < c.towed; ++i) HookTowRelease();
  Attach();
  Frame(2);
  ASSERT_EQ(Glider(std::size_t(c.towed)).SlotsInFrame(host.frame()), kFullPush);

  std::size_t old = Gliders().size();
  if (c.after == 0) {
    host.ResetFleet();
  } else {
    RequestCount(c.after);
  }
  Frame();

  // The new GLD1 is hooked and announced on the rebuild frame, not towed.
  EXPECT_EQ(Texts(LastFrameMessages()), (TextList{"GLIDER #0 ATTACHED /10"}));
  HostObject& fresh = Glider(old);
  EXPECT_EQ(fresh.name, "GLD1");
  EXPECT_EQ(fresh.SlotsInFrame(host.frame()),
            (SlotList{kAddObjectToWorld, kSetObjectName, kSetObjectPosition, kSetObjectOrientation,
                      kSetObjectSpeed}));
  EXPECT_TRUE(LastFrameCalls(kConvertTowHeading).empty()) << Describe(LastFrameCalls());

  // From the next frame on it is towed, and it alone.
  Frame();
  EXPECT_EQ(fresh.SlotsInFrame(host.frame()), kFullPush);
  EXPECT_EQ(SlotNumbers(LastFrameCalls()), kTowStep) << Describe(LastFrameCalls());
}

INSTANTIATE_TEST_SUITE_P(Rebuilds, RebuildTest,
                         ::testing::Values(RebuildCase{"SameIndexInTheNewFleet", 2, 0, 3},
                                           RebuildCase{"IndexBeyondTheNewFleet", 3, 2, 1},
                                           RebuildCase{"ResetFleet", 2, 1, 0}),
                         CaseName<RebuildCase>);

// What the plug-in allocates, however it allocates, as the host's watch of
// its imports sees it (host/memory/allocation_watch.h): only the frame of a
// rebuild allocates, one array for the whole fleet, and gives back the
// array it replaces. Each step sets up one frame and names it.
VANTOREL_CHECK_F(
    Behaviour, TowCycleTest, OnlyARebuildFrameAllocates,
    "only a rebuild frame allocates: one array for the fleet, and the array it replaces is freed") {
  struct Step {
    const char* frame;
    std::function<void()> before;
    std::uint64_t allocations;
    std::uint64_t bytes;
    std::uint64_t frees;
  };
  constexpr std::uint64_t kRecord = kGliderRecordBytes;
  auto nothing = [] {};
  const Step steps[] = {
      {"the rebuild from none to two gliders", [this] { RequestCount(2); }, 1, 2 * kRecord, 0},
      {"nothing to do", nothing, 0, 0, 0},
      {"GLD1 hooked", [this] { Attach(); }, 0, 0, 0},
      {"GLD1 towed", nothing, 0, 0, 0},
      {"GLD1 released", [this] { Detach(); }, 0, 0, 0},
      {"GLD2 hooked", [this] { Attach(); }, 0, 0, 0},
      {"GLD2 towed", nothing, 0, 0, 0},
      {"GLD2 held, too low",
       [this] {
         Detach();
         world().terrain = [](const HostPosition&) { return 1e6; };
       },
       0, 0, 0},
      {"GLD2 held again", nothing, 0, 0, 0},
      {"the rebuild from two gliders to three", [this] { RequestCount(3); }, 1, 3 * kRecord, 1},
      {"the rebuild after a reset (which took the array)", [this] { host.ResetFleet(); }, 1,
       3 * kRecord, 0},
      {"the rebuild from three gliders to none", [this] { RequestCount(0); }, 0, 0, 1},
  };
  for (const Step& step : steps) {
    step.before();
    AllocationCounts before = host.allocations().Counts();
    Frame();
    AllocationCounts got = host.allocations().Counts() - before;
    AllocationCounts expected;
    expected.allocations = step.allocations;
    expected.bytes = step.bytes;
    expected.frees = step.frees;
    if (got.allocations != expected.allocations || got.bytes != expected.bytes ||
        got.frees != expected.frees || got.failed != 0 || got.misuses != 0 ||
        got.unseenFrees != 0) {
      ADD_FAILURE() << "frame " << host.frame() << " (" << step.frame << "): expected "
                    << Describe(expected) << ", got " << Describe(got);
    }
  }
}

VANTOREL_CHECK_F(Behaviour, TowCycleTest, AFailedAllocationRaisesOutOfTheFrameAndLeavesNoGliders,
                 "a failed allocation raises out of the frame and leaves no gliders") {
  RequestCount(1);
  host.allocations().FailNext(1);
  EXPECT_TRUE(RaisesOutOfMemory([this] { Frame(); }))
      << "the frame went on with its allocation failed; got: "
      << Describe(host.allocations().Counts());
  EXPECT_TRUE(host.SlotCalls(kCreateModelObject).empty()) << Describe(host.SlotCalls());

  // A host that carried on: the fleet is empty, not a count over no array.
  Attach();
  Frame(2);
  EXPECT_TRUE(LastFrameCalls().empty()) << Describe(LastFrameCalls());
  // A reset builds the requested fleet again on the next frame.
  host.ResetFleet();
  Frame();
  EXPECT_EQ(host.objects().LiveCount(HostObject::Kind::kGlider), 1);
}

#if defined(_WIN32)
// A block of the system's process heap that holds glider records.
struct GliderArray {
  const void* block;
  std::size_t records;
};

// Whether a block of `bytes` holds one to three whole glider records, named
// by kGliderNameFormat in order.
bool HoldsGliders(const void* block, std::size_t bytes) {
  constexpr std::size_t kRecord = kGliderRecordBytes;
  constexpr std::size_t kName = kGliderNameOffset;
  if (bytes == 0 || bytes % kRecord != 0 || bytes / kRecord > 3) return false;
  const char* records = static_cast<const char*>(block);
  for (std::size_t i = 0; i < bytes / kRecord; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, kGliderNameFormat, int(i + 1));
    if (std::strcmp(records + i * kRecord + kName, name) != 0) return false;
  }
  return true;
}

// The host does not know where the plug-in keeps its glider array, but it
// can walk the process heap: the array is the busy block that holds glider
// records. With the page heap on, the blocks asked of the process heap are
// the page heap's, and it is those that are walked.
std::vector<GliderArray> GliderArraysInTheProcessHeap() {
  constexpr std::size_t kRecord = kGliderRecordBytes;
  constexpr std::size_t kMost = 16;
  std::vector<GliderArray> arrays;
  arrays.reserve(kMost);  // nothing allocates while the heap is locked
  HANDLE heap = GetProcessHeap();
  if (AllocationWatch::PageHeapInUse()) {
    for (const AllocationWatch::Block& block :
         AllocationWatch::PageHeapBlocksOf(reinterpret_cast<std::uintptr_t>(heap))) {
      if (HoldsGliders(block.address, block.bytes))
        arrays.push_back(GliderArray{block.address, block.bytes / kRecord});
    }
    return arrays;
  }
  HeapLock(heap);
  PROCESS_HEAP_ENTRY entry{};
  while (HeapWalk(heap, &entry) && arrays.size() < kMost) {
    if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) == 0) continue;
    std::size_t bytes = HeapSize(heap, 0, entry.lpData);
    if (HoldsGliders(entry.lpData, bytes))
      arrays.push_back(GliderArray{entry.lpData, bytes / kRecord});
  }
  HeapUnlock(heap);
  return arrays;
}

// The Windows build's plug-in takes its glider array from the system's
// process heap, and hands it back there on a rebuild.
// A plug-in may leave its array in the process heap at the unload: the
// heap must hold none from a check before this one.
VANTOREL_CHECK_RUNS_ALONE(TowCycleTest, TheGliderArrayIsABlockOfTheProcessHeap,
                          "it walks the process heap, which keeps what earlier loads left");
VANTOREL_CHECK_F(Behaviour, TowCycleTest, TheGliderArrayIsABlockOfTheProcessHeap,
                 "the glider array is one block of the process heap, one record a glider, replaced "
                 "at each rebuild") {
  EXPECT_TRUE(GliderArraysInTheProcessHeap().empty());

  RequestCount(2);
  Frame();
  std::vector<GliderArray> arrays = GliderArraysInTheProcessHeap();
  ASSERT_EQ(arrays.size(), 1u);
  EXPECT_EQ(arrays[0].records, 2u);
  // A block of the page heap's is no block of the system's heap to validate.
  if (!AllocationWatch::PageHeapInUse()) {
    EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, arrays[0].block));
  }

  RequestCount(3);
  Frame();
  arrays = GliderArraysInTheProcessHeap();
  ASSERT_EQ(arrays.size(), 1u) << "the array of two is still in the heap";
  EXPECT_EQ(arrays[0].records, 3u);

  RequestCount(0);
  Frame();
  EXPECT_TRUE(GliderArraysInTheProcessHeap().empty()) << "the array of three is still in the heap";
}
#endif

// The real plug-in through a whole cycle: three gliders built, one towed and
// released, the next hooked, a count change while towing, a reset, every
// glider used up. Neither the contract monitor nor Vantorel's rules find
// anything.
VANTOREL_CHECK_F(Behaviour, FleetTest, AWholeTowCycleKeepsTheContract,
                 "a whole tow cycle (a tow and release, a count change while towing, a reset) "
                 "keeps the contract and Vantorel's rules") {
  runner::VantorelRules rules(host);
  RequestCount(3);
  Frame();
  Attach();
  Frame(3);
  world().userPosition.altitude = 500;
  Frame(2);
  Detach();
  Frame(2);  // released
  Attach();
  Frame(3);  // the second glider hooked and towed
  RequestCount(1);
  Frame(2);
  host.ResetFleet();
  Frame(2);
  Detach();
  Frame();
  Attach();
  Frame(2);  // every glider used: "NO GLIDERS : PLEASE DETACH"
  host.CheckContract();
  rules.Check();
  ExpectNoViolations();
  std::vector<std::string> shown;
  for (const ScreenMessage& message : host.messages()) shown.push_back(message.text);
  for (const char* text : {"GLIDER #0 ATTACHED", "GLIDER DETACHED", "GLIDER #1 ATTACHED",
                           "NO GLIDERS : PLEASE DETACH"}) {
    EXPECT_NE(std::find(shown.begin(), shown.end(), text), shown.end()) << "never shown: " << text;
  }
}

}  // namespace
}  // namespace validator::checks
