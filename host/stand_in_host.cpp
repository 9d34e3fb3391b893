#include "host/stand_in_host.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/progress.h"
#include "host/slot_entries.h"

namespace standin {

namespace {

StandInHost* active = nullptr;

template <int Slot>
std::int32_t VANTOREL_CDECL Trap() {
  StandInHost::Current().UnexpectedSlot(Slot);
  return 0;
}

template <std::size_t... Slots>
std::array<vantorel::HostSlot, sizeof...(Slots)> MakeTraps(std::index_sequence<Slots...>) {
  return {reinterpret_cast<vantorel::HostSlot>(&Trap<int(Slots)>)...};
}

}  // namespace

const char* SlotName(int slot) {
  switch (slot) {
#define VANTOREL_SLOT_NAME(number, Name, ...) \
  case number:                                \
    return #Name;
    VANTOREL_HOST_SLOTS(VANTOREL_SLOT_NAME)
#undef VANTOREL_SLOT_NAME
  }
  return "unexpected";
}

// The information record and callback table the host hands to DLLInit,
// followed by bytes of the host's own that the plug-in must not touch.
struct StandInHost::Records {
  vantorel::PluginInfo info;
  std::uint8_t afterInfo[kInfoBytes - sizeof(vantorel::PluginInfo)];
  vantorel::PluginCallbacks callbacks;
  vantorel::HostCallbackEntry afterCallbacks[12];
};

StandInHost::StandInHost() : records_(std::make_unique<Records>()) {
  auto traps = MakeTraps(std::make_index_sequence<vantorel::kHostSlotCount>());
  std::memcpy(table_.slot, traps.data(), sizeof table_.slot);
#define VANTOREL_INSTALL_SLOT(number, Name, Result, ...)      \
  table_.slot[number] = reinterpret_cast<vantorel::HostSlot>( \
      &SlotEntry<number, Result(__VA_ARGS__), &StandInHost::Name>::Call);
  VANTOREL_HOST_SLOTS(VANTOREL_INSTALL_SLOT)
#undef VANTOREL_INSTALL_SLOT

  // The host's AI takes over the gliders released to it, when it flies them.
  objects_.AddStageListener([this](const HostObject& object, ObjectStage stage) {
    if (aiFrameSeconds_ > 0) aiFlight_.OnStage(object, stage);
  });

  auto* info = reinterpret_cast<std::uint8_t*>(&records_->info);
  for (std::size_t i = 0; i < kInfoBytes; ++i) info[i] = HostInfoByte(i);
  auto* entries = reinterpret_cast<vantorel::HostCallbackEntry*>(&records_->callbacks);
  for (std::size_t i = 0; i < vantorel::kPluginCallbackEntries + 12; ++i) {
    entries[i] = HostCallbackValue(i);
  }
}

StandInHost::~StandInHost() {
  if (loaded()) Unload();
  if (active == this) active = nullptr;
}

StandInHost& StandInHost::Current() {
  if (active == nullptr) {
    std::fputs("stand-in host: a host slot was called while no plug-in is loaded\n", stderr);
    std::abort();
  }
  return *active;
}

vantorel::HostCallbackEntry StandInHost::HostCallbackValue(std::size_t entry) {
  // Values the host recognises as its own; it never calls them.
  return reinterpret_cast<vantorel::HostCallbackEntry>(0x7E570000u + 4u * entry);
}

std::uint8_t StandInHost::HostInfoByte(std::size_t offset) {
  return std::uint8_t(0xA5 ^ (offset * 7));
}

const vantorel::PluginInfo& StandInHost::info() const { return records_->info; }

const vantorel::PluginCallbacks& StandInHost::callbacks() const { return records_->callbacks; }

const std::uint8_t* StandInHost::infoBytes() const {
  return reinterpret_cast<const std::uint8_t*>(&records_->info);
}

// --- Lifecycle ----------------------------------------------------------------

namespace {
HostEvent ExportEvent(const char* name, std::vector<Arg> args) {
  HostEvent event;
  event.kind = HostEvent::Kind::kExport;
  event.name = name;
  event.args = std::move(args);
  return event;
}
}  // namespace

class StandInHost::PluginCall {
 public:
  // An export, by name.
  PluginCall(StandInHost& host, const char* name, std::vector<Arg> args)
      : index(host.BeginEvent(ExportEvent(name, std::move(args)))), in_(name, -1, host.frame_) {}
  // A callback entry.
  PluginCall(StandInHost& host, int entry, const char* name, std::vector<Arg> args)
      : index(host.BeginCallback(entry, name, std::move(args))), in_(name, entry, host.frame_) {}
  PluginCall(const PluginCall&) = delete;
  PluginCall& operator=(const PluginCall&) = delete;

  const std::size_t index;  // the call's event

 private:
  progress::InHandler in_;
};

void StandInHost::Load(const std::string& path) {
  if (loaded()) Unload();
  if (active != nullptr && active != this) {
    throw PluginLoadError(path + ": another stand-in host has a plug-in loaded");
  }
  active = this;
  userRefFilled_ = false;
  try {
    allocations_.reset();
    allocations_ = std::make_unique<AllocationWatch>();
    // Loading runs the plug-in's constructors.
    progress::InHandler in("load", -1, frame_);
    library_ = PluginLibrary::Open(path);
    allocations_->Watch(library_->handle());
    if (progress::active != nullptr) {
      progress::NotePlugin(reinterpret_cast<const void*>(library_->init), path);
    }
  } catch (...) {
    allocations_.reset();
    active = nullptr;
    throw;
  }
}

std::int32_t StandInHost::GetSdkVersion() {
  PluginCall call(*this, "DLLGetSDKVersion", {});
  std::int32_t version = library_->getSdkVersion();
  EndEvent(call.index, {}, Arg::Integer(version));
  return version;
}

std::int32_t StandInHost::GetReferenceNumber() {
  PluginCall call(*this, "DLLGetReferenceNumber", {});
  std::int32_t number = library_->getReferenceNumber();
  EndEvent(call.index, {}, Arg::Integer(number));
  return number;
}

std::int32_t StandInHost::InitPrivate(std::int32_t reference) {
  return InitPrivate(reference, table_);
}

std::int32_t StandInHost::InitPrivate(std::int32_t reference,
                                      const vantorel::HostCallTable& table) {
  PluginCall call(*this, "DLLInitPrivate", {Arg::Integer(reference)});
  std::int32_t result = library_->initPrivate(&table, reference);
  EndEvent(call.index, {}, Arg::Integer(result));
  return result;
}

std::int32_t StandInHost::Init(std::uint32_t hostValue) {
  PluginCall call(*this, "DLLInit", {Arg::Integer(hostValue)});
  std::int32_t result = library_->init(&records_->callbacks, &records_->info, hostValue);
  EndEvent(call.index, {}, Arg::Integer(result));
  initialised_ = true;
  return result;
}

void StandInHost::Kill() {
  PluginCall call(*this, "DLLKill", {});
  library_->kill();
  EndEvent(call.index, {}, std::nullopt);
}

void StandInHost::Unload() {
  if (!loaded()) return;
  std::size_t index = BeginEvent(ExportEvent("unload", {}));
  std::string why;
  bool unloaded;
  {
    // Unloading runs the plug-in's destructors.
    progress::InHandler in("unload", -1, frame_);
    unloaded = library_->Unload(&why);
  }
  // After the unload, so that the plug-in's destructors are watched too.
  allocations_->Stop();
  if (!unloaded) Violation(why);
  EndEvent(index, {}, std::nullopt);
  library_.reset();
  initialised_ = false;
  if (active == this) active = nullptr;
}

void StandInHost::Boot(const std::string& path) {
  Load(path);
  InitPrivate(kReferenceNumber);
  Init(kInitValue);
}

// --- Callbacks ------------------------------------------------------------------

bool StandInHost::RequireCallback(int index, const char* name) {
  if (!initialised_) {
    throw std::logic_error(std::string("stand-in host: ") + name + " called before DLLInit");
  }
  // The host never jumps to an entry the plug-in left: null, or the host's
  // own value from before DLLInit.
  auto entry = reinterpret_cast<const vantorel::HostCallbackEntry*>(&records_->callbacks)[index];
  if (entry == nullptr) {
    Violation(std::string("the plug-in installed no ") + name + " handler");
    return false;
  }
  if (entry == HostCallbackValue(std::size_t(index))) {
    Violation(std::string("the plug-in installed no ") + name + " handler (callback entry " +
              std::to_string(index) + " still holds the host's own value)");
    return false;
  }
  return true;
}

std::size_t StandInHost::BeginCallback(int entry, const char* name, std::vector<Arg> args) {
  HostEvent event;
  event.kind = HostEvent::Kind::kCallback;
  event.number = entry;
  event.name = name;
  event.args = std::move(args);
  std::size_t index = BeginEvent(std::move(event));
  if (onEvent) onEvent(events_[index]);
  return index;
}

std::int32_t StandInHost::RegisterKeyCommands() {
  if (!RequireCallback(0, "RegisterKeyCommands")) return 0;
  PluginCall call(*this, 0, "RegisterKeyCommands", {});
  std::int32_t result = callbacks().registerKeyCommands();
  events_[call.index].result = Arg::Integer(result);
  return result;
}

void StandInHost::ResetFleet() {
  if (!RequireCallback(1, "ResetFleet")) return;
  PluginCall call(*this, 1, "ResetFleet", {});
  callbacks().resetFleet();
}

void StandInHost::ForwardObjectWord(void* object) {
  if (!RequireCallback(2, "ForwardObjectWord")) return;
  PluginCall call(*this, 2, "ForwardObjectWord", {objects_.Describe(object)});
  callbacks().forwardObjectWord(object);
}

void StandInHost::CreateWindowObject(vantorel::Tag kind, vantorel::Tag tag, void** out) {
  if (!RequireCallback(4, "CreateWindowObject")) return;
  PluginCall call(*this, 4, "CreateWindowObject", {Arg::OfTag(kind), Arg::OfTag(tag)});
  callbacks().createWindowObject(kind, tag, out);
}

void StandInHost::TimeSlice() {
  if (!RequireCallback(6, "HandleTimeSlice")) return;
  ++frame_;
  {
    PluginCall call(*this, 6, "HandleTimeSlice", {});
    callbacks().handleTimeSlice();
  }
  if (aiFrameSeconds_ > 0) aiFlight_.Advance(objects_, aiFrameSeconds_, world_.terrain);
}

void StandInHost::UiEvent(vantorel::Tag window, vantorel::Tag control, vantorel::Tag event,
                          vantorel::Tag item, std::uint32_t first) {
  if (!RequireCallback(46, "HandleUiEvent")) return;
  PluginCall call(*this, 46, "HandleUiEvent",
                  {Arg::Integer(first), Arg::OfTag(window), Arg::OfTag(control), Arg::OfTag(event),
                   Arg::OfTag(item)});
  callbacks().handleUiEvent(first, window, control, event, item);
}

std::int32_t StandInHost::KeyEvent(std::int32_t first, std::int32_t second) {
  if (!RequireCallback(50, "HandleKeyEvent")) return 0;
  std::int32_t result;
  std::size_t index;
  {
    PluginCall call(*this, 50, "HandleKeyEvent", {Arg::Integer(first), Arg::Integer(second)});
    index = call.index;
    result = callbacks().handleKeyEvent(first, second);
  }
  events_[index].result = Arg::Integer(result);
  if (result != 0 && result != 1) {
    Violation("HandleKeyEvent answered " + std::to_string(result) + ", not 0 or 1");
  }
  return result;
}

std::int32_t StandInHost::SetUpMenus() {
  if (!RequireCallback(51, "SetUpMenus")) return 0;
  PluginCall call(*this, 51, "SetUpMenus", {});
  std::int32_t result = callbacks().setUpMenus();
  events_[call.index].result = Arg::Integer(result);
  return result;
}

// --- Record -----------------------------------------------------------------------

std::size_t StandInHost::BeginEvent(HostEvent event) {
  if (event.kind != HostEvent::Kind::kSlot) {
    callInProgress_.kind = event.kind;
    callInProgress_.number = event.number;
    callInProgress_.name = event.name;
    hasCallInProgress_ = true;
  }
  events_.push_back(std::move(event));
  return events_.size() - 1;
}

void StandInHost::EndEvent(std::size_t index, std::vector<std::optional<Arg>> outputs,
                           std::optional<Arg> result) {
  HostEvent& event = events_[index];
  for (std::size_t i = 0; i < outputs.size() && i < event.args.size(); ++i) {
    if (outputs[i]) event.args[i] = std::move(*outputs[i]);
  }
  event.result = std::move(result);
  if (onEvent && event.kind != HostEvent::Kind::kCallback) onEvent(event);
}

std::vector<HostEvent> StandInHost::SlotCalls(int slot) const {
  std::vector<HostEvent> calls;
  for (const HostEvent& event : events_) {
    if (event.kind == HostEvent::Kind::kSlot && (slot < 0 || event.number == slot)) {
      calls.push_back(event);
    }
  }
  return calls;
}

void StandInHost::Violation(std::string what) {
  // A plug-in that breaks the contract in every frame would fill memory.
  if (violations_.size() < kViolationsKept) {
    violations_.push_back(std::move(what));
  } else {
    ++violationsNotKept_;
  }
}

void StandInHost::UnexpectedSlot(int slot) {
  HostEvent event;
  event.kind = HostEvent::Kind::kSlot;
  event.number = slot;
  event.name = "unexpected";
  EndEvent(BeginEvent(std::move(event)), {}, std::nullopt);
  Violation("unexpected host slot " + std::to_string(slot));
}

Arg StandInHost::DescribeUserRef(const vantorel::ObjectRef* ref) {
  if (ref == nullptr) return Arg::Null();
  if (std::memcmp(ref, &world_.userAircraftRef, sizeof *ref) == 0) return Arg::UserAircraft();
  return Arg::Foreign();
}

}  // namespace standin
