// The life of one host object, as the host's slots see it: created
// (CreateModelObject), put into the world (AddObjectToWorld), pushed by the
// plug-in (a full push: SetObjectName, SetObjectPosition,
// SetObjectOrientation, SetObjectSpeed, any number of times), handed to the
// host's AI by the release push (the same without SetObjectPosition), taken
// back (ReleaseObject). Beside the stage it keeps the push in
// progress, so that a push is judged as a whole: one that fits no stage is
// one violation, however many of its calls follow.
//
// From the same pushes it tells the phase of a glider's tow (TowPhase):
// lined up, towed, holding or free.
//
// This is the one place that reads slot sequences; everything else (the
// host's AI flight, the contract monitor, the runner's flight log, its
// analysis and its pictures) reads the stage and the tow phase or is told
// when a step is made (ObjectRegistry::AddStageListener).
//
// Threading: the host's thread, like the host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace standin {

enum class ObjectStage {
  kCreated,   // CreateModelObject (or NewObject for a window object, which stays here)
  kInWorld,   // AddObjectToWorld, no push finished yet
  kPushed,    // a full push finished: the plug-in places it
  kReleased,  // the release push finished: the host's AI flies it
  kTakenBack  // ReleaseObject
};

// "pushed by the plug-in", for violation texts.
const char* StageName(ObjectStage stage);

// What the plug-in is doing with a glider, as its pushes tell it. A time
// slice is the unit: towed means pushed in the latest one (or since it
// ended), holding pushed in an earlier one but not since.
enum class TowPhase {
  kLinedUp,  // not pushed yet, or pushed once: where the plug-in lined it up
  kTowed,    // a full push after the first, in the latest time slice or since
  kHolding,  // towed, then a whole time slice without a full push
  kFree      // the release push handed it to the host's AI
};

// How far the push in progress has come.
enum class PushProgress {
  kNone,             // no push in progress
  kNamed,            // SetObjectName
  kPositioned,       // and SetObjectPosition
  kFullOriented,     // and SetObjectOrientation: SetObjectSpeed ends a full push
  kReleaseOriented,  // SetObjectName, SetObjectOrientation: SetObjectSpeed ends the release push
  kFlagged,          // a push already flagged; its calls up to SetObjectSpeed are not flagged again
};

class ObjectLifecycle {
 public:
  // What one call did to the object's life.
  struct Verdict {
    bool stepped = false;   // the call finished a step: the stage is (again) stage()
    bool refused = false;   // the host ignores the call
    std::string violation;  // why the call fits no stage, or empty
  };

  ObjectStage stage() const { return stage_; }
  PushProgress push() const { return push_; }
  // Once taken back, the phase it had when ReleaseObject came.
  TowPhase towPhase() const { return towPhase_; }
  // The frame of ReleaseObject, or -1 while the object is not taken back.
  std::int64_t takenBackFrame() const { return takenBackFrame_; }

  // Advances by one call of a state slot (AddObjectToWorld or a push's) or
  // of ReleaseObject, made in `frame`, to the object named `objectName` ("object#1").
  Verdict Advance(int slot, std::string_view objectName, std::int64_t frame);
  // The end of a time slice: a towed object that got no full push since the
  // last one ended holds.
  void EndTimeSlice();

 private:
  Verdict AdvancePush(int slot, std::string_view objectName);
  // The slot numbers of the push in progress and then `slot`, as the
  // violation shows them.
  std::string PushSoFar(int slot) const;

  ObjectStage stage_ = ObjectStage::kCreated;
  PushProgress push_ = PushProgress::kNone;
  TowPhase towPhase_ = TowPhase::kLinedUp;
  bool fullPushInSlice_ = false;
  std::int64_t takenBackFrame_ = -1;
};

}  // namespace standin
