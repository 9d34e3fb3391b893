// The stand-in host: loads a plug-in file the way the host simulator does,
// answers every host slot that the plug-in uses, records every call in both
// directions, and flags any misuse of the host's objects or slots as a
// contract violation.
//
// Every call into the plug-in, an export or a callback, goes through the
// checked-call thunk (host/calls/checked_call.h): a callee that returns with a
// callee-saved register, ESP, the direction flag, the x87 control word or
// stack, or MXCSR changed is a violation, once per kind and entry, and the
// host goes on with its own state put back.
//
// Threading: like the host, it calls the plug-in on one thread, one call at a
// time. Host slots are plain functions, so one stand-in host at a time may be
// active in a process; it becomes active when it loads a plug-in. A slot
// called on another thread is a violation, reported at the end of the call
// into the plug-in in progress or the next (host/internal/foreign_calls.h).
#pragma once

#include <bitset>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "abi/callbacks.h"
#include "abi/slots.h"
#include "host/calls/checked_call.h"
#include "host/calls/process_state.h"
#include "host/core/host_event.h"
#include "host/core/host_objects.h"
#include "host/core/plugin_library.h"
#include "host/core/violation.h"
#include "host/memory/allocation_watch.h"
#include "host/world/ai_flight.h"
#include "host/world/user_interface.h"
#include "host/world/world.h"

namespace standin {

class ContractMonitor;
class LentRecord;

// A text shown through ShowMessage.
struct ScreenMessage {
  std::string text;
  std::int32_t duration = 0;
  std::int64_t frame = 0;  // the frame (count of time slices so far) that showed it
};

class StandInHost {
 public:
  StandInHost();
  ~StandInHost();
  StandInHost(const StandInHost&) = delete;
  StandInHost& operator=(const StandInHost&) = delete;

  // The host whose plug-in is loaded. REQUIRES: one is.
  static StandInHost& Current();

  // --- Lifecycle, in the order the host goes through it -------------------
  // Loads the plug-in file (constructing its globals). Throws PluginLoadError.
  void Load(const std::string& path);
  std::int32_t GetSdkVersion();
  std::int32_t GetReferenceNumber();
  // Hands the plug-in the call table and a reference number.
  std::int32_t InitPrivate(std::int32_t reference);
  // The same with a call table other than the host's own (a test's).
  std::int32_t InitPrivate(std::int32_t reference, const vantorel::HostCallTable& table);
  // Hands the plug-in the information record and the callback table.
  std::int32_t Init(std::uint32_t hostValue);
  void Kill();
  // Unloads the plug-in and checks that it left the process; a plug-in that
  // stays loaded is a violation.
  void Unload();
  // Load, InitPrivate and Init with the host's usual values.
  void Boot(const std::string& path);
  bool loaded() const { return library_ != nullptr; }

  static constexpr std::int32_t kReferenceNumber = 0x5A17;
  static constexpr std::uint32_t kInitValue = 0xC0FFEE01;

  // --- Calls into the plug-in through its callback table -------------------
  std::int32_t RegisterKeyCommands();
  void ResetFleet();
  void ForwardObjectWord(void* object);
  void CreateWindowObject(vantorel::Tag kind, vantorel::Tag tag, void** out);
  // One frame; at its end the towed gliders not pushed in it hold (TowPhase).
  void TimeSlice();
  void UiEvent(vantorel::Tag window, vantorel::Tag control, vantorel::Tag event, vantorel::Tag item,
               std::uint32_t first = 0);
  std::int32_t KeyEvent(std::int32_t first, std::int32_t second);
  std::int32_t SetUpMenus();

  // --- What the host holds ---------------------------------------------------
  // The host's call table; changing a slot after DLLInitPrivate must not
  // reach the plug-in, which keeps a copy (the table lent to it follows).
  const vantorel::HostCallTable& table() const { return table_; }
  void SetSlot(int number, vantorel::HostSlot slot);
  // The information record and callback table handed to DLLInit, with the
  // host's own bytes around them.
  const vantorel::PluginInfo& info() const;
  const std::uint8_t* infoBytes() const;
  static constexpr std::size_t kInfoBytes = sizeof(vantorel::PluginInfo) + 64;
  const vantorel::PluginCallbacks& callbacks() const;
  // The value the host puts in callback entry i before DLLInit.
  static vantorel::HostCallbackEntry HostCallbackValue(std::size_t entry);
  static std::uint8_t HostInfoByte(std::size_t offset);

  ObjectRegistry& objects() { return objects_; }
  // The host's own flight of the gliders the plug-in releases. Off until
  // enabled: then every frame, after the plug-in's time slice, each released
  // glider flies on for frameSeconds (AiFlight, host/world/ai_flight.h).
  void EnableAiFlight(double frameSeconds) { aiFrameSeconds_ = frameSeconds; }
  AiFlight& aiFlight() { return aiFlight_; }
  World& world() { return world_; }
  UserInterface& ui() { return ui_; }
  // What the plug-in loaded last allocated, from its load to its unload
  // (host/memory/allocation_watch.h). REQUIRES: a plug-in has been loaded.
  AllocationWatch& allocations() { return *allocations_; }
  // The on-screen messages since the load or the last ClearMessages.
  const std::vector<ScreenMessage>& messages() const { return messages_; }
  void ClearMessages() { messages_.clear(); }
  std::int64_t frame() const { return frame_; }

  // --- Record -----------------------------------------------------------------
  // Every event since the load or the last ClearEvents, in the order they
  // began. A long flight reads them after each call into the plug-in and
  // clears them, so that the list holds one call's events at most.
  std::span<const HostEvent> events() const { return {events_.data(), eventCount_}; }
  // Only the calls into host slots, optionally only those of one slot.
  std::vector<HostEvent> SlotCalls(int slot = -1) const;
  // REQUIRES: no call into the plug-in in progress (its events are open).
  // The events cleared are kept for reuse, with the room their arguments
  // took: recording a call allocates nothing once the list is that long.
  void ClearEvents() { eventCount_ = 0; }
  // The call into the plug-in (a callback or an export, without its
  // arguments) that began last: a slot called now is made from it. Null
  // before the first. Kept apart from events(), so clearing those loses it not.
  const HostEvent* callInProgress() const {
    return hasCallInProgress_ ? &callInProgress_ : nullptr;
  }

  // --- Listeners --------------------------------------------------------------
  // What is told of the events, as the object registry tells of objects'
  // stages: each list in the order its listeners were added, every listener
  // from its Add to its Remove. A listener adds or removes none.
  using EventListener = std::function<void(const HostEvent&)>;
  // The events a listener is told of: calls into the plug-in of either kind,
  // and the calls of the slots it names. A slot call no listener hears costs
  // no listener's call.
  struct EventFilter {
    bool callbacks = true;
    bool exports = true;
    std::bitset<vantorel::kHostSlotCount> slots;  // heard where set
    static EventFilter All() {
      EventFilter filter;
      filter.slots.set();
      return filter;
    }
    // The calls of these slots, and the calls into the plug-in asked for.
    static EventFilter Slots(std::initializer_list<int> numbers, bool callbacks, bool exports);
    bool Hears(const HostEvent& event) const {
      switch (event.kind) {
        case HostEvent::Kind::kSlot:
          return std::size_t(event.number) < slots.size() ? slots[std::size_t(event.number)]
                                                          : slots.all();
        case HostEvent::Kind::kCallback:
          return callbacks;
        case HostEvent::Kind::kExport:
          return exports;
      }
      return true;
    }
  };
  // Told of every event as it is recorded that `filter` lets through (for
  // traces and live checks): a call into the plug-in when it begins, a slot
  // call and an export when they return. Returns the number
  // RemoveEventListener takes.
  int AddEventListener(EventListener listener, EventFilter filter = EventFilter::All());
  void RemoveEventListener(int number);
  // Told of the event of a callback that answers (RegisterKeyCommands,
  // HandleKeyEvent, SetUpMenus) when it has returned, its answer in it.
  // Returns the number RemoveReturnListener takes.
  int AddReturnListener(EventListener listener);
  void RemoveReturnListener(int number);

  // The contract monitor's checks on the host's state as it stands (the
  // memory of glider objects taken back, host/core/contract_monitor.h).
  // The monitor is part of every host, told of every event before its
  // event listeners, and checks each recorded call as it happens; call this after a call
  // into the plug-in to have the rest checked before the next one.
  void CheckContract();

  // The first kViolationsKept violations; the count of the rest.
  const std::vector<Violation>& violations() const { return violations_; }
  long violationsNotKept() const { return violationsNotKept_; }
  void Flag(Violation violation);
  // Flag(Violation::InSlot(...)): one found in the plug-in's call of `slot`.
  void SlotViolation(int slot, std::string text, int object = Violation::kNone);
  static constexpr std::size_t kViolationsKept = 1000;

  // The slots the plug-in called that this stand-in host does not answer
  // (it gave them 0): what the plug-in did there is not judged, neither
  // right nor wrong.
  const std::set<int>& unansweredSlots() const { return unansweredSlots_; }
  // "slot 1 is not answered by this stand-in host: not judged"; empty when
  // every slot called was answered.
  std::string UnansweredText() const;

  // --- Host slots, as generated from the slot list ---------------------------
#define VANTOREL_DECLARE_SLOT(slot, Name, Result, ...) Result Name(__VA_ARGS__);
  VANTOREL_HOST_SLOTS(VANTOREL_DECLARE_SLOT)
#undef VANTOREL_DECLARE_SLOT

  // Used by the generated slot entries and traps.
  std::size_t BeginEvent(HostEvent event);
  // A slot's call, its arguments to come; `name` lives as long as the program.
  // Inline, as the other steps of a slot's record: every slot call takes them.
  std::size_t BeginSlotEvent(int slot, std::string_view name) {
    HostEvent& next = NextEvent();
    next.kind = HostEvent::Kind::kSlot;
    next.number = slot;
    next.name = name;
    next.args.clear();
    // A new event's room at once (few slots take more than four arguments),
    // rather than growing with each argument.
    if (next.args.capacity() == 0) next.args.reserve(4);
    next.result.reset();
    return eventCount_ - 1;
  }
  // Adds an argument to an event begun: a slot's arguments are recorded one
  // by one as they are decoded, so that a crash while decoding one (a bad
  // pointer of the plug-in's) leaves the call with those before it.
  void AddArg(std::size_t index, Arg arg) { events_[index].args.push_back(std::move(arg)); }
  // The same with the argument made by make(), built where the record keeps it.
  template <typename Make>
  void AddArgMade(std::size_t index, Make make) {
    struct Made {
      Make& make;
      operator Arg() const { return make(); }
    };
    events_[index].args.emplace_back(Made{make});
  }
  // What the host filled in through argument `arg`, when it filled something.
  void SetOutput(std::size_t index, std::size_t arg, std::optional<Arg> output) {
    if (output && arg < events_[index].args.size()) events_[index].args[arg] = std::move(*output);
  }
  void SetOutput(std::size_t index, std::size_t arg, Arg&& output) {
    if (arg < events_[index].args.size()) events_[index].args[arg] = std::move(output);
  }
  void EndEvent(std::size_t index, std::optional<Arg> result);
  // Without a result. Inline: a slot call that neither the monitor nor a
  // listener is to hear, nearly every one, ends here.
  void EndEvent(std::size_t index) {
    HostEvent& event = events_[index];
    event.result.reset();
    if (event.kind == HostEvent::Kind::kSlot) {
      // The monitor looks at a slot call only when it is made in an export
      // (ContractMonitor::See).
      const bool inExport = hasCallInProgress_ && callInProgress_.kind == HostEvent::Kind::kExport;
      if (inExport || SlotHeard(event.number)) TellEventListeners(event);
    } else if (event.kind != HostEvent::Kind::kCallback) {
      TellEventListeners(event);
    }
  }
  void EndEvent(std::size_t index, std::vector<std::optional<Arg>> outputs,
                std::optional<Arg> result);
  void UnexpectedSlot(int slot);
  // Describes a pointer argument by what it points at.
  Arg DescribeUserRef(const vantorel::ObjectRef* ref) const {
    if (ref == nullptr) return Arg::Null();
    if (std::memcmp(ref, &world_.userAircraftRef, sizeof *ref) == 0) return Arg::UserAircraft();
    return Arg::Foreign();
  }

 private:
  struct Records;
  // False, after a violation, when callback entry `entry` holds no handler
  // of the plug-in's; the host then does not call it.
  bool RequireCallback(int entry, const char* name);
  template <int Entry>
  bool RequireCallback();
  std::size_t BeginCallback(int entry, const char* name, std::vector<Arg> args);
  // Calls the handler in entry `Entry` of the callback list with its
  // arguments, recorded, and answers what it answers (recorded too, and told
  // to the return listeners). REQUIRES: RequireCallback<Entry>() held.
  template <int Entry, typename... Args>
  auto CallEntry(Args... args);
  // Tells the return listeners of the callback whose event is at `index`.
  void Returned(std::size_t index);
  // One call into the plug-in, an export or a callback, for the guard's
  // life: in the record of calls, and in the progress record a crash report
  // reads.
  class PluginCall;
  // A violation for each kind of state that the call left changed, unless
  // one was reported for that entry since the load.
  void CheckMachineState(const char* entry, std::size_t words, const CallRecord& record);
  // A violation for each slot called on another thread since the last look,
  // once per slot since the load.
  void ReportForeignCalls();
  // A violation for each fault the page heap found since the last look.
  void ReportMemoryFindings();
  // The slot table lent to the plug-in made the host's again, where the
  // host changed its own since.
  void SyncLentTable();
  // A state call (AddObjectToWorld, SetObjectName, SetObjectPosition,
  // SetObjectOrientation, SetObjectSpeed) to the glider with this handle:
  // adds it to the glider's history, checks it, advances the glider's life
  // (ObjectRegistry::Advance) and, unless the host refuses it, has
  // takeValues store what it carries.
  void StateCall(int slot, void* handle, TakeValues takeValues);
  // False, after a violation, unless ref is what GetUserAircraft filled.
  bool CheckUserRef(int slot, const vantorel::ObjectRef* ref);
  // Builds the runway list of one query in host memory.
  vantorel::RunwayEntry* HandOutRunways(const std::vector<Runway>& runways);

  vantorel::HostCallTable table_{};
  bool tableChanged_ = false;  // by SetSlot since the lent table last followed it
  std::unique_ptr<Records> records_;
  std::unique_ptr<ContractMonitor> monitor_;
  std::unique_ptr<AllocationWatch> allocations_;  // outlives the library it watches
  std::unique_ptr<PluginLibrary> library_;
  // The process-wide state around every call and after the unload.
  ProcessWatch process_;
  // A violation for each change, in the call into the plug-in `entry`.
  void Violations(std::string_view entry, std::vector<std::string> changes);
  // The bytes of stack a call used: in the cost of its entry, and a
  // violation past call_stack::kFailBytes.
  void CheckStack(const char* entry, std::int64_t frame, std::size_t bytes);
  ObjectRegistry objects_;
  World world_;
  UserInterface ui_;
  std::vector<ScreenMessage> messages_;
  std::vector<HostEvent> events_;  // the first eventCount_ are the record's; the rest for reuse
  std::size_t eventCount_ = 0;
  // The next event's place, reused when there is one.
  HostEvent& NextEvent() {
    if (eventCount_ == events_.size()) events_.emplace_back();
    return events_[eventCount_++];
  }
  HostEvent callInProgress_;
  bool hasCallInProgress_ = false;
  PluginCall* innermostCall_ = nullptr;
  std::vector<Violation> violations_;
  long violationsNotKept_ = 0;
  struct HeldListener {
    int number = 0;
    EventListener listener;
    EventFilter filter;
  };
  std::vector<HeldListener> eventListeners_;
  std::vector<std::pair<int, EventListener>> returnListeners_;
  int nextListener_ = 1;
  // The slots some event listener hears, kept with the list.
  std::bitset<vantorel::kHostSlotCount> slotsHeard_;
  bool slotOutsideRangeHeard_ = false;
  void NoteSlotsHeard();
  bool SlotHeard(int slot) const {
    return std::size_t(slot) < slotsHeard_.size() ? slotsHeard_[std::size_t(slot)]
                                                  : slotOutsideRangeHeard_;
  }
  // The contract monitor first, then the listeners that hear the event.
  void TellEventListeners(const HostEvent& event);
  std::set<int> unansweredSlots_;
  // Since the load: the kinds of state change reported, per entry (bits by
  // StateKind), and the slots reported called on another thread.
  std::map<std::string, unsigned> stateChangesReported_;
  std::bitset<vantorel::kHostSlotCount> foreignCallsReported_;
  std::int64_t frame_ = 0;
  bool initialised_ = false;
  AiFlight aiFlight_;
  double aiFrameSeconds_ = 0;   // 0: the host does not fly released gliders
  bool userRefFilled_ = false;  // GetUserAircraft has been called since the load
  // The runway list of the last query: as the host handed it out, and as it
  // lent it, in pages of its own (host/memory/lent_record.h), until the
  // call that asked for it returns or the next query.
  std::vector<vantorel::RunwayEntry> runwayEntries_;
  std::unique_ptr<LentRecord> runwaysLent_;
  bool runwaysOut_ = false;
  // Takes the runway list back, if it is out: a write into it named, its
  // pages closed.
  void TakeBackRunways();
};

}  // namespace standin
