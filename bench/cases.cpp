#include "bench/cases.h"

#include <cstdio>
#include <cstdlib>

#include "abi/host_tags.h"
#include "bench/floors.h"
#include "bench/null_world.h"
#include "host/core/plugin_library.h"

namespace bench {

using vantorel::MakeTag;

namespace {

constexpr std::int32_t kReferenceNumber = 0x5A17;
constexpr std::uint32_t kInitValue = 0xC0FFEE01;
// The OK button's event: any event other than a selection.
constexpr vantorel::Tag kOkEvent = MakeTag("clik");

const char* const kCountTexts[] = {"-NO gliders", "- 1 glider ", "- 2 gliders", "- 3 gliders"};

class PluginFileSession : public Session {
 public:
  PluginFileSession(const std::string& path, const vantorel::HostCallTable& table)
      : library_(standin::PluginLibrary::Open(path)) {
    nullworld::state = nullworld::State{};
    library_->initPrivate(&table, kReferenceNumber);
    library_->init(&callbacks_, &info_, kInitValue);
    callbacks_.registerKeyCommands();
    callbacks_.setUpMenus();
    subject_.timeSlice = callbacks_.handleTimeSlice;
    subject_.uiEvent = callbacks_.handleUiEvent;
    subject_.keyEvent = callbacks_.handleKeyEvent;
  }
  ~PluginFileSession() override {
    library_->kill();
    std::string why;
    if (!library_->Unload(&why)) {
      std::fprintf(stderr, "%s\n", why.c_str());
      std::abort();
    }
  }

 private:
  std::unique_ptr<standin::PluginLibrary> library_;
  vantorel::PluginCallbacks callbacks_{};
  vantorel::PluginInfo info_{};
};

class FloorSession : public Session {
 public:
  FloorSession(const vantorel::HostCallTable& table, bool directCount) {
    nullworld::state = nullworld::State{};
    floors::Reset();
    floors::InitPrivate(&table, kReferenceNumber);
    subject_.timeSlice = floors::HandleTimeSlice;
    subject_.uiEvent = floors::HandleUiEvent;
    subject_.keyEvent = floors::HandleKeyEvent;
    if (directCount) {
      subject_.setRequestedCount = [](std::uint16_t count) { floors::requestedCount = count; };
    }
  }
};

void OkButton(const Subject& subject) {
  subject.uiEvent(0, MakeTag("gldw"), MakeTag("okbt"), kOkEvent, vantorel::Tag{});
}

}  // namespace

std::unique_ptr<Session> OpenPluginFile(const std::string& path,
                                        const vantorel::HostCallTable& table) {
  return std::make_unique<PluginFileSession>(path, table);
}

std::unique_ptr<Session> OpenFloor(const vantorel::HostCallTable& table, bool directCount) {
  return std::make_unique<FloorSession>(table, directCount);
}

const char* CaseName(Case c) {
  switch (c) {
    case Case::kNoGliders:
      return "frame_no_gliders";
    case Case::kWaiting:
      return "frame_waiting";
    case Case::kTowing:
      return "frame_towing";
    case Case::kHolding:
      return "frame_holding";
    case Case::kRebuild:
      return "frame_rebuild";
    case Case::kKeyEvent:
      return "key_event";
    case Case::kOkEvent:
      return "ok_event";
  }
  return "?";
}

std::optional<Case> ParseCase(std::string_view name) {
  for (Case c : kCases) {
    if (name == CaseName(c)) return c;
  }
  return std::nullopt;
}

void RequestCount(const Subject& subject, int count) {
  if (subject.setRequestedCount != nullptr) {
    subject.setRequestedCount(std::uint16_t(count));
    return;
  }
  if (count < 0 || count > 3) {
    std::fprintf(stderr, "the options window offers 0 to 3 gliders, not %d\n", count);
    std::abort();
  }
  // The user opens "Plugins" > "Gliders", picks the count and presses OK.
  subject.uiEvent(0, vantorel::kMenuBarTag, MakeTag("plug"), vantorel::kSelectEventTag,
                  MakeTag("gldw"));
  nullworld::state.popupText = kCountTexts[count];
  OkButton(subject);
}

void Prepare(Case c, const Subject& subject, int gliders) {
  switch (c) {
    case Case::kNoGliders:
      break;
    case Case::kWaiting:
    case Case::kKeyEvent:
    case Case::kOkEvent:
      RequestCount(subject, gliders);
      subject.timeSlice();  // the rebuild
      break;
    case Case::kTowing:
      RequestCount(subject, gliders);
      subject.timeSlice();  // the rebuild
      subject.keyEvent(nullworld::kAttachBinding[0], nullworld::kAttachBinding[1]);
      subject.timeSlice();  // glider 0 is hooked; towing starts on the next frame
      break;
    case Case::kHolding:
      // Towed once, then let go of below the release height: the ground
      // stands above the tow plane, so every frame asks for the ground and
      // keeps the glider hooked.
      nullworld::state.groundElevation = nullworld::kUserPosition.altitude + 50.0;
      RequestCount(subject, gliders);
      subject.timeSlice();  // the rebuild
      subject.keyEvent(nullworld::kAttachBinding[0], nullworld::kAttachBinding[1]);
      subject.timeSlice();  // glider 0 is hooked
      subject.timeSlice();  // and towed once
      subject.keyEvent(nullworld::kDetachBinding[0], nullworld::kDetachBinding[1]);
      break;
    case Case::kRebuild:
      RequestCount(subject, gliders);
      break;
  }
}

Handler HandlerOf(Case c) {
  switch (c) {
    case Case::kNoGliders:
    case Case::kWaiting:
    case Case::kTowing:
    case Case::kHolding:
    case Case::kRebuild:
      return Handler::kTimeSlice;
    case Case::kKeyEvent:
      return Handler::kKeyEvent;
    case Case::kOkEvent:
      return Handler::kUiEvent;
  }
  return Handler::kTimeSlice;
}

void Run(Case c, const Subject& subject) {
  switch (HandlerOf(c)) {
    case Handler::kTimeSlice:
      subject.timeSlice();
      break;
    case Handler::kKeyEvent:
      subject.keyEvent(nullworld::kAttachBinding[0], nullworld::kAttachBinding[1]);
      break;
    case Handler::kUiEvent:
      OkButton(subject);  // the pop-up still shows the count in force
      break;
  }
}

bool NeedsRestore(Case c) { return c == Case::kRebuild; }

void Restore(Case c, const Subject& subject, int gliders) {
  if (c != Case::kRebuild) return;
  RequestCount(subject, 0);
  subject.timeSlice();  // back to no gliders
  RequestCount(subject, gliders);
}

}  // namespace bench
