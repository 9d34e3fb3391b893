// Host slots that answer questions about the world: the user aircraft, the
// runways, the terrain, and the host's angle conversions. The answers come
// from the World (host/world/world.h).
#include <cstring>
#include <memory>

#include "host/core/stand_in_host.h"
#include "host/memory/lent_record.h"

namespace standin {

using namespace vantorel;

namespace {

// The bytes of host records that belong to the host: a pattern, so that a
// plug-in reading at a wrong offset reads nonsense rather than zeros.
std::uint8_t HostPatternByte(std::size_t offset, std::size_t salt) {
  return std::uint8_t(0xC3 ^ (offset * 13) ^ (salt * 71));
}

template <typename Record>
void FillWithPattern(Record& record, std::size_t salt) {
  auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
  for (std::size_t i = 0; i < sizeof record; ++i) bytes[i] = HostPatternByte(i, salt);
}

// Whether an argument that should be an output record holds the user
// aircraft's ObjectRef instead: the sign of a plug-in that passed the two
// arguments of GetAircraftPosition or GetAircraftOrientation the wrong way round. Only the first 12
// bytes are read, which both records have.
bool HoldsObjectRef(const void* record, const ObjectRef& ref) {
  return record != nullptr && std::memcmp(record, &ref, sizeof ref) == 0;
}

// "slot 115": GetUserAircraft, which fills the ObjectRef that the state calls take.
std::string UserRefSlot() { return "slot " + std::to_string(slots::kGetUserAircraft); }

// The violation when the ObjectRef and the output record of GetAircraftPosition or
// GetAircraftOrientation came the wrong way round, else empty; userRef is what GetUserAircraft
// filled, null before. The host checks it before it reads or writes either: it would write a
// 24-byte record over the plug-in's 12-byte ObjectRef.
std::string SwappedArguments(const ObjectRef* ref, const void* record, const char* recordName,
                             const ObjectRef* userRef) {
  if (userRef == nullptr || HoldsObjectRef(ref, *userRef) || !HoldsObjectRef(record, *userRef)) {
    return {};
  }
  return "the ObjectRef and the " + std::string(recordName) + " look swapped: the " + recordName +
         " argument holds the ObjectRef that " + UserRefSlot() + " filled";
}

bool AllZero(const void* record, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(record);
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

}  // namespace

RunwayEntry* StandInHost::HandOutRunways(const std::vector<Runway>& runways) {
  TakeBackRunways();
  if (runways.empty()) return nullptr;
  std::size_t bytes = runways.size() * sizeof(RunwayEntry);
  if (runwaysLent_ == nullptr || runwaysLent_->size() != bytes) {
    runwaysLent_.reset();
    runwaysLent_ = std::make_unique<LentRecord>(
        bytes, alignof(RunwayEntry), "the runway list of slot 87",
        "which the host lends only until the call that asked for it returns");
  }
  runwaysLent_->Open();
  auto* lent = static_cast<RunwayEntry*>(runwaysLent_->data());
  runwayEntries_.assign(runways.size(), RunwayEntry{});
  for (std::size_t i = 0; i < runways.size(); ++i) {
    RunwayEntry& entry = runwayEntries_[i];
    FillWithPattern(entry, i + 1);
    entry.firstHeadingDegrees = runways[i].first.headingDegrees;
    entry.firstPosition = runways[i].first.position;
    entry.secondHeadingDegrees = runways[i].second.headingDegrees;
    entry.secondPosition = runways[i].second.position;
    entry.next = i + 1 < runways.size() ? &lent[i + 1] : nullptr;
  }
  std::memcpy(lent, runwayEntries_.data(), bytes);
  runwaysOut_ = true;
  return lent;
}

void StandInHost::TakeBackRunways() {
  if (!runwaysOut_) return;
  runwaysOut_ = false;
  if (std::memcmp(runwaysLent_->data(), runwayEntries_.data(), runwaysLent_->size()) != 0) {
    SlotViolation(slots::kQueryRunways,
                  "the plug-in wrote into the runway list of the previous query");
  }
  runwaysLent_->Close();
}

std::int32_t StandInHost::QueryRunways(const HostPosition* position, RunwayQueryResult* result,
                                       std::int32_t* count) {
  if (position == nullptr || result == nullptr || count == nullptr) {
    SlotViolation(slots::kQueryRunways, "a null argument");
    return 0;
  }
  if (!AllZero(result, sizeof *result)) {
    SlotViolation(slots::kQueryRunways, "the result record was not zero-filled");
  }
  if (*count != 0) SlotViolation(slots::kQueryRunways, "the count was not set to 0 beforehand");
  RunwayAnswer answer = world_.runwaysNear(*position);
  // The list is lent until the call that asked for it returns, or the next
  // query (TakeBackRunways).
  FillWithPattern(*result, 0);
  result->first = HandOutRunways(answer.runways);
  *count = std::int32_t(answer.runways.size());
  return answer.result;
}

bool StandInHost::CheckUserRef(int slot, const ObjectRef* ref) {
  if (ref == nullptr) {
    SlotViolation(slot, "a null ObjectRef");
    return false;
  }
  if (!userRefFilled_) {
    SlotViolation(slot, "an ObjectRef before " + UserRefSlot() + " filled one");
    return false;
  }
  if (std::memcmp(ref, &world_.userAircraftRef, sizeof *ref) != 0) {
    SlotViolation(slot, "an ObjectRef that " + UserRefSlot() + " did not fill");
    return false;
  }
  return true;
}

void StandInHost::GetUserAircraft(ObjectRef* ref) {
  if (ref == nullptr) {
    SlotViolation(slots::kGetUserAircraft, "a null ObjectRef");
    return;
  }
  *ref = world_.userAircraftRef;
  userRefFilled_ = true;
}

void StandInHost::GetAircraftPosition(const ObjectRef* ref, HostPosition* position) {
  if (std::string swapped = SwappedArguments(ref, position, "position",
                                             userRefFilled_ ? &world_.userAircraftRef : nullptr);
      !swapped.empty()) {
    SlotViolation(slots::kGetAircraftPosition, std::move(swapped));
    return;
  }
  if (!CheckUserRef(slots::kGetAircraftPosition, ref)) return;
  if (position == nullptr) {
    SlotViolation(slots::kGetAircraftPosition, "a null position");
    return;
  }
  *position = world_.userPosition;
}

void StandInHost::GetAircraftOrientation(const ObjectRef* ref, HostOrientation* orientation) {
  if (std::string swapped = SwappedArguments(ref, orientation, "orientation",
                                             userRefFilled_ ? &world_.userAircraftRef : nullptr);
      !swapped.empty()) {
    SlotViolation(slots::kGetAircraftOrientation, std::move(swapped));
    return;
  }
  if (!CheckUserRef(slots::kGetAircraftOrientation, ref)) return;
  if (orientation == nullptr) {
    SlotViolation(slots::kGetAircraftOrientation, "a null orientation");
    return;
  }
  *orientation = world_.userOrientation;
}

void StandInHost::GetTowDistanceScale(const ObjectRef* ref, float* scale) {
  if (!CheckUserRef(slots::kGetTowDistanceScale, ref)) return;
  if (scale == nullptr) {
    SlotViolation(slots::kGetTowDistanceScale, "a null scale");
    return;
  }
  *scale = world_.towDistanceScale;
}

double StandInHost::GroundElevation(const HostPosition* position) {
  if (position == nullptr) {
    SlotViolation(slots::kGroundElevation, "a null position");
    return 0;
  }
  return world_.terrain(*position);
}

void StandInHost::GetReferenceDirection(DirectionRecord* record) {
  if (record == nullptr) {
    SlotViolation(slots::kGetReferenceDirection, "a null direction record");
    return;
  }
  FillWithPattern(*record, 0);
  record->referenceDirection = world_.referenceDirection;
}

double StandInHost::ConvertLineupHeading(float radians) {
  return world_.convertLineupHeading(radians);
}

double StandInHost::ConvertTowHeading(float radians) { return world_.convertTowHeading(radians); }

}  // namespace standin
