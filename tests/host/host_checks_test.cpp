// The stand-in host's own checks: each misuse of a host object or of the
// host's records, made directly through the call table, is caught with a
// message that names it.
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

#include "tests/host/slot_callers.h"
#include "validator/checks/fleet_test_support.h"

namespace standin::testing {

// The fixtures the host's tests share with the validator's checks.
using namespace validator::checks;
using validator::checks::Describe;  // not the host's, of allocation counts
namespace {

using vantorel::HostOrientation;
using vantorel::HostPosition;
using vantorel::ObjectRef;
namespace slots = vantorel::slots;

struct MisuseCase {
  const char* name;
  std::function<void(StandInHost&)> misuse;
  Violation expected;  // the one violation it must cause, a part of its text
};

void PrintTo(const MisuseCase& c, std::ostream* os) { *os << c.name; }

const HostPosition kSomewhere{1.0, 2.0, 3.0};

class HostMisuseTest : public PluginTest, public ::testing::WithParamInterface<MisuseCase> {};

TEST_P(HostMisuseTest, TheHostFlagsIt) {
  const MisuseCase& c = GetParam();
  c.misuse(host);
  ASSERT_EQ(host.violations().size(), 1u) << Describe(host.SlotCalls());
  EXPECT_TRUE(IsViolation(host.violations()[0], c.expected));
  expectedViolations = 1;
}

INSTANTIATE_TEST_SUITE_P(
    Misuses, HostMisuseTest,
    ::testing::Values(
        MisuseCase{
            "PushToAForeignHandle",
            [](StandInHost& host) {
              std::uint32_t notAnObject[16] = {};
              slot::SetObjectPosition(host, static_cast<void*>(notAnObject + 2), &kSomewhere);
            },
            Violation::InSlot(slots::kSetObjectPosition, "a handle that is no host object's")},
        MisuseCase{
            "PushAfterRelease",
            [](StandInHost& host) {
              void* object = NewGlider(host);
              TakeBack(host, object);
              slot::SetObjectPosition(host, HandleOf(object), &kSomewhere);
            },
            Violation::InSlot(slots::kSetObjectPosition, "object#1 was taken back (slot 4)", 1)},
        MisuseCase{"PushToTheObjectNotItsHandle",
                   [](StandInHost& host) {
                     void* object = NewGlider(host);
                     slot::SetObjectPosition(host, object, &kSomewhere);
                   },
                   Violation::InSlot(slots::kSetObjectPosition,
                                     "object#1 passed where its handle (object + 8) belongs", 1)},
        MisuseCase{
            "PushBeforeIntoTheWorld",
            [](StandInHost& host) {
              void* object = slot::CreateModelObject(host, "buddy_gglider1.boy",
                                                     StandInHost::kReferenceNumber);
              float speed = 1;
              slot::SetObjectSpeed(host, HandleOf(object), &speed);
            },
            Violation::InSlot(slots::kSetObjectSpeed, "object#1 was pushed before slot 177", 1)},
        MisuseCase{
            "IntoTheWorldTwice",
            [](StandInHost& host) { slot::AddObjectToWorld(host, HandleOf(NewGlider(host))); },
            Violation::InSlot(slots::kAddObjectToWorld, "object#1 is already in the world", 1)},
        MisuseCase{
            "ReleaseTwice",
            [](StandInHost& host) {
              void* object = NewGlider(host);
              TakeBack(host, object);
              slot::ReleaseObject(host, object);
            },
            Violation::InSlot(slots::kReleaseObject, "object#1 taken back a second time", 1)},
        MisuseCase{"ReleaseWithoutZeroingTheFirstWord",
                   [](StandInHost& host) { slot::ReleaseObject(host, NewGlider(host)); },
                   Violation::InSlot(slots::kReleaseObject,
                                     "the first word of object#1 is 0x4F420001, not 0", 1)},
        MisuseCase{"ReleaseByHandle",
                   [](StandInHost& host) {
                     void* object = NewGlider(host);
                     std::memset(object, 0, 4);
                     slot::ReleaseObject(host, HandleOf(object));
                   },
                   Violation::InSlot(slots::kReleaseObject,
                                     "the handle of object#1 passed where the object belongs", 1)},
        MisuseCase{
            "WriteIntoTheHostsWords",
            [](StandInHost& host) {
              void* object = NewGlider(host);
              static_cast<std::uint32_t*>(object)[3] = 7;
              slot::SetObjectName(host, HandleOf(object), "GLD1", "GLD1");
            },
            Violation::InSlot(slots::kSetObjectName, "object#1: the plug-in changed word 3", 1)},
        // The words are compared 16 bytes at a time, the plug-in's first
        // word left out: the host's words at either end of that.
        MisuseCase{
            "WriteIntoTheHostsSecondWord",
            [](StandInHost& host) {
              void* object = NewGlider(host);
              static_cast<std::uint32_t*>(object)[1] ^= 1;
              slot::SetObjectName(host, HandleOf(object), "GLD1", "GLD1");
            },
            Violation::InSlot(slots::kSetObjectName, "object#1: the plug-in changed word 1,", 1)},
        MisuseCase{
            "WriteIntoTheHostsLastWord",
            [](StandInHost& host) {
              void* object = NewGlider(host);
              static_cast<std::uint32_t*>(object)[15] ^= 0x80000000u;
              slot::SetObjectName(host, HandleOf(object), "GLD1", "GLD1");
            },
            Violation::InSlot(slots::kSetObjectName, "object#1: the plug-in changed word 15,", 1)},
        MisuseCase{"AForeignObjectRef",
                   [](StandInHost& host) {
                     ObjectRef ref;
                     slot::GetUserAircraft(host, &ref);
                     ref.words[2] ^= 1;
                     HostPosition position;
                     slot::GetAircraftPosition(host, static_cast<const ObjectRef*>(&ref),
                                               &position);
                   },
                   Violation::InSlot(slots::kGetAircraftPosition,
                                     "an ObjectRef that slot 115 did not fill")},
        MisuseCase{
            "WriteIntoTheRunwayList",
            [](StandInHost& host) {
              Airport airport;
              airport.runways = {HomeRunway()};
              host.world().airports = {airport};
              vantorel::RunwayQueryResult result{};
              std::int32_t count = 0;
              slot::QueryRunways(host, static_cast<const HostPosition*>(&kSomewhere), &result,
                                 &count);
              result.first->firstHeadingDegrees = 0;
              vantorel::RunwayQueryResult again{};
              count = 0;
              slot::QueryRunways(host, static_cast<const HostPosition*>(&kSomewhere), &again,
                                 &count);
            },
            Violation::InSlot(slots::kQueryRunways,
                              "the plug-in wrote into the runway list of the previous query")}),
    CaseName<MisuseCase>);

TEST_F(PluginTest, OnlyKnownModelsMakeGliderObjects) {
  EXPECT_EQ(slot::CreateModelObject(host, "other_glider.boy", StandInHost::kReferenceNumber),
            nullptr);
  host.objects().refuseModelObject = [](int request) { return request == 2; };
  EXPECT_NE(slot::CreateModelObject(host, "buddy_gglider1.boy", StandInHost::kReferenceNumber),
            nullptr);
  EXPECT_EQ(slot::CreateModelObject(host, "buddy_gglider1.boy", StandInHost::kReferenceNumber),
            nullptr);
  EXPECT_EQ(host.objects().Gliders().size(), 1u);
}

struct AngleCase {
  double radians;
  double normalized;
};

TEST(StandInWorld, AnglesAreBroughtIntoMinusPiToPi) {
  constexpr double kPi = std::numbers::pi;
  const AngleCase cases[] = {{0.0, 0.0},           {1.0, 1.0},
                             {kPi, kPi},           {-kPi, kPi},
                             {3 * kPi, kPi},       {-3.5, 2 * kPi - 3.5},
                             {2 * kPi + 0.5, 0.5}, {-2 * kPi - 0.5, -0.5}};
  for (const AngleCase& c : cases) {
    EXPECT_NEAR(NormalizeAngle(c.radians), c.normalized, 1e-12) << "for " << c.radians;
  }
  EXPECT_TRUE(std::isnan(NormalizeAngle(std::nan(""))));
}

}  // namespace
}  // namespace standin::testing
