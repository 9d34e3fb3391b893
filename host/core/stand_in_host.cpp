#include "host/core/stand_in_host.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "host/calls/call_costs.h"
#include "host/calls/call_stack.h"
#include "host/calls/progress.h"
#include "host/core/contract_monitor.h"
#include "host/internal/foreign_calls.h"
#include "host/internal/slot_entries.h"
#include "host/memory/lent_record.h"

namespace standin {

namespace {

StandInHost* active = nullptr;

template <int Slot>
std::int32_t VANTOREL_CDECL Trap() {
  if (!foreign_calls::OnHostThread()) [[unlikely]] {
    foreign_calls::Note(Slot);
    return 0;
  }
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

namespace {
std::string TableEntry(std::size_t offset) {
  int slot = int(offset / sizeof(vantorel::HostSlot));
  return "entry " + std::to_string(slot) + " (" + SlotName(slot) + ")";
}
}  // namespace

// The information record and callback table the host hands to DLLInit,
// as the host keeps them between its calls, followed by bytes of the
// host's own that the plug-in must not touch; and the records it lends,
// each against a closed page (host/memory/lent_record.h): those two, for DLLInit
// alone, the call table, read-only once DLLInitPrivate has returned, and
// CreateWindowObject's out, for that call alone.
struct StandInHost::Records {
  vantorel::PluginInfo info;
  std::uint8_t afterInfo[kInfoBytes - sizeof(vantorel::PluginInfo)];
  vantorel::PluginCallbacks callbacks;
  vantorel::HostCallbackEntry afterCallbacks[12];

  LentRecord infoLent{sizeof(vantorel::PluginInfo), 1, "the information record",
                      "which the host lends only to DLLInit"};
  LentRecord callbacksLent{sizeof(vantorel::PluginCallbacks), alignof(vantorel::PluginCallbacks),
                           "the callback table", "which the host lends only to DLLInit"};
  LentRecord tableLent{sizeof(vantorel::HostCallTable), alignof(vantorel::HostCallTable),
                       "the host's slot table",
                       "which is read-only after DLLInitPrivate: a plug-in copies the table and "
                       "never patches it",
                       &TableEntry};
  LentRecord outLent{sizeof(void*), alignof(void*), "CreateWindowObject's out",
                     "which the host lends only for that call"};
  bool inInit = false;           // DLLInit has the lent records
  bool tableIsTheHosts = false;  // tableLent holds table_, which the host may change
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
  // The host's rules across calls, told of the events before any other listener.
  monitor_ = std::make_unique<ContractMonitor>(*this);
}

StandInHost::~StandInHost() {
  if (loaded()) Unload();
  monitor_.reset();
  if (active == this) active = nullptr;
}

void StandInHost::CheckContract() { monitor_->Check(); }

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

const vantorel::PluginInfo& StandInHost::info() const {
  if (records_->inInit) return *static_cast<const vantorel::PluginInfo*>(records_->infoLent.data());
  return records_->info;
}

const vantorel::PluginCallbacks& StandInHost::callbacks() const {
  if (records_->inInit) {
    return *static_cast<const vantorel::PluginCallbacks*>(records_->callbacksLent.data());
  }
  return records_->callbacks;
}

void StandInHost::SetSlot(int number, vantorel::HostSlot slot) {
  table_.slot[number] = slot;
  tableChanged_ = true;
}

void StandInHost::SyncLentTable() {
  if (!tableChanged_) return;
  tableChanged_ = false;
  Records& r = *records_;
  if (!r.tableIsTheHosts || std::memcmp(r.tableLent.data(), &table_, sizeof table_) == 0) return;
  r.tableLent.Open();
  std::memcpy(r.tableLent.data(), &table_, sizeof table_);
  r.tableLent.ReadOnly();
}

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
      : index(host.BeginEvent(ExportEvent(name, std::move(args)))),
        host_(host),
        name_(name),
        frame_(-1),
        in_(name, -1, host.frame_) {
    foreign_calls::SetHostThread();
    Enter();
  }
  // A callback entry.
  PluginCall(StandInHost& host, int entry, const char* name, std::vector<Arg> args)
      : index(host.BeginCallback(entry, name, std::move(args))),
        host_(host),
        name_(name),
        frame_(host.frame_),
        in_(name, entry, host.frame_) {
    foreign_calls::SetHostThread();
    Enter();
  }
  ~PluginCall() {
    host_.TakeBackRunways();  // lent within the call that asked for it
    host_.ReportForeignCalls();
    host_.ReportMemoryFindings();
    host_.innermostCall_ = outer_;
    host_.allocations_->EnterCall(outer_ != nullptr ? outer_->name_ : nullptr,
                                  outer_ != nullptr ? outer_->frame_ : -1);
  }
  PluginCall(const PluginCall&) = delete;
  PluginCall& operator=(const PluginCall&) = delete;

  // Calls the plug-in's function through the checked-call thunk, with a
  // record of this call's own; the process-wide state is compared around
  // it. Only the call itself is timed, not the host's looks around it.
  template <typename Result, typename... Params>
  Result operator()(Result(VANTOREL_CDECL* function)(Params...),
                    std::type_identity_t<Params>... args) {
    CallRecord record;
    ProcessWatch::Snapshot state = host_.process_.Before();
    // On the host's call stack (host/calls/call_stack.h), its high-water mark measured.
    auto run = [&] {
      if constexpr (std::is_void_v<Result>) {
        CheckedCall(record, function, args...);
        return 0;
      } else {
        return CheckedCall(record, function, args...);
      }
    };
    struct OnStack {
      decltype(run)& body;
      decltype(run()) result;
      static void Call(void* self) {
        auto* on = static_cast<OnStack*>(self);
        on->result = on->body();
      }
    } on{run, {}};
    bool outermost;
    {
      costs::Scope cost(name_);
      outermost = call_stack::Run(&OnStack::Call, &on);
    }
    std::size_t stack = outermost ? call_stack::Used() : 0;
    host_.CheckMachineState(name_, sizeof...(Params), record);
    host_.Violations(name_, host_.process_.After(name_, frame_, state));
    host_.CheckStack(name_, frame_, stack);
    if constexpr (!std::is_void_v<Result>) return on.result;
  }

  const std::size_t index;  // the call's event

 private:
  // The page heap names this call in what it finds.
  void Enter() {
    host_.SyncLentTable();
    outer_ = host_.innermostCall_;
    host_.innermostCall_ = this;
    host_.allocations_->EnterCall(name_, frame_);
  }

  StandInHost& host_;
  const char* name_;
  std::int64_t frame_;  // -1 for an export
  PluginCall* outer_ = nullptr;
  progress::InHandler in_;
};

void StandInHost::CheckStack(const char* entry, std::int64_t frame, std::size_t bytes) {
  if (bytes == 0) return;
  if (costs::Enabled()) costs::NoteStack(entry, bytes);
  if (bytes > call_stack::kFailBytes) Violations(entry, process_.StackUsed(entry, frame, bytes));
}

void StandInHost::Violations(std::string_view entry, std::vector<std::string> changes) {
  for (std::string& change : changes) Flag(Violation::InEntry(entry, std::move(change)));
}

void StandInHost::CheckMachineState(const char* entry, std::size_t words,
                                    const CallRecord& record) {
  std::vector<StateChange> changes = StateChanges(record, entry, words);
  if (changes.empty()) return;
  unsigned& reported = stateChangesReported_[entry];
  for (StateChange& change : changes) {
    unsigned kind = 1u << static_cast<int>(change.kind);
    if (reported & kind) continue;
    reported |= kind;
    Flag(Violation::InEntry(entry, std::move(change.what)));
  }
}

void StandInHost::ReportForeignCalls() {
  for (int slot : foreign_calls::Take()) {
    if (foreignCallsReported_.test(std::size_t(slot))) continue;
    foreignCallsReported_.set(std::size_t(slot));
    std::string name = SlotName(slot);
    std::string which = name == "unexpected" ? "unexpected host slot " + std::to_string(slot)
                                             : "host slot " + std::to_string(slot) + " " + name;
    Flag(Violation::Of(which +
                       " called from another thread, not the one the host calls the plug-in "
                       "on; the host answered 0 and did nothing: it takes calls on its own "
                       "thread only")
             .Concerning(slot));
  }
}

void StandInHost::ReportMemoryFindings() {
  for (std::string& finding : allocations_->TakeFindings()) Flag(Violation::Of(std::move(finding)));
}

void StandInHost::Load(const std::string& path) {
  if (loaded()) Unload();
  if (active != nullptr && active != this) {
    throw PluginLoadError(path + ": another stand-in host has a plug-in loaded");
  }
  active = this;
  userRefFilled_ = false;
  stateChangesReported_.clear();
  foreignCallsReported_.reset();
  foreign_calls::SetHostThread();
  foreign_calls::Take();  // notes of a plug-in unloaded before belong to no one now
  call_stack::Prepare();
  try {
    allocations_.reset();
    allocations_ = std::make_unique<AllocationWatch>();
    // Loading runs the plug-in's constructors.
    progress::InHandler in("load", -1, frame_);
    process_.BeforeLoad();
    library_ = PluginLibrary::Open(path);
    process_.AfterLoad(reinterpret_cast<const void*>(library_->init), path);
    allocations_->Watch(library_->handle());
    costs::CountAllocationsWith([this] { return allocations_->Counts().allocations; });
    if (progress::active != nullptr) {
      progress::NotePlugin(reinterpret_cast<const void*>(library_->init), path);
    }
  } catch (...) {
    allocations_.reset();
    active = nullptr;
    throw;
  }
  Violations("load", process_.TakeLoadChanges());
}

std::int32_t StandInHost::GetSdkVersion() {
  PluginCall call(*this, vantorel::exports::kDLLGetSDKVersion, {});
  std::int32_t version = call(library_->getSdkVersion);
  EndEvent(call.index, {}, Arg::Integer(version));
  return version;
}

std::int32_t StandInHost::GetReferenceNumber() {
  PluginCall call(*this, vantorel::exports::kDLLGetReferenceNumber, {});
  std::int32_t number = call(library_->getReferenceNumber);
  EndEvent(call.index, {}, Arg::Integer(number));
  return number;
}

std::int32_t StandInHost::InitPrivate(std::int32_t reference) {
  return InitPrivate(reference, table_);
}

std::int32_t StandInHost::InitPrivate(std::int32_t reference,
                                      const vantorel::HostCallTable& table) {
  // The plug-in copies the table; the host lends it one of its own that is
  // read-only from then on, with changes made in the call named.
  Records& r = *records_;
  r.tableLent.Open();
  std::memcpy(r.tableLent.data(), &table, sizeof table);
  r.tableIsTheHosts = &table == &table_;
  PluginCall call(*this, vantorel::exports::kDLLInitPrivate, {Arg::Integer(reference)});
  process_.BeforeExport();
  std::int32_t result =
      call(library_->initPrivate, static_cast<const vantorel::HostCallTable*>(r.tableLent.data()),
           reference);
  process_.AfterExport(vantorel::exports::kDLLInitPrivate);
  const auto* lent = static_cast<const vantorel::HostSlot*>(r.tableLent.data());
  std::string changed;
  for (std::size_t i = 0; i < vantorel::kHostSlotCount; ++i) {
    if (lent[i] == table.slot[i]) continue;
    changed += (changed.empty() ? "" : ", ") + TableEntry(i * sizeof(vantorel::HostSlot));
  }
  if (!changed.empty()) {
    Flag(Violation::InEntry(vantorel::exports::kDLLInitPrivate,
                            "DLLInitPrivate changed the host's slot table (" + changed +
                                "): a plug-in copies the table and never patches it"));
  }
  std::memcpy(r.tableLent.data(), &table, sizeof table);
  r.tableLent.ReadOnly();
  EndEvent(call.index, {}, Arg::Integer(result));
  return result;
}

std::int32_t StandInHost::Init(std::uint32_t hostValue) {
  // The records are lent for this call alone: closed when it returns.
  Records& r = *records_;
  r.infoLent.Open();
  std::memcpy(r.infoLent.data(), &r.info, sizeof r.info);
  r.callbacksLent.Open();
  std::memcpy(r.callbacksLent.data(), &r.callbacks, sizeof r.callbacks);
  r.inInit = true;
  PluginCall call(*this, vantorel::exports::kDLLInit, {Arg::Integer(hostValue)});
  process_.BeforeExport();
  std::int32_t result =
      call(library_->init, static_cast<vantorel::PluginCallbacks*>(r.callbacksLent.data()),
           static_cast<vantorel::PluginInfo*>(r.infoLent.data()), hostValue);
  process_.AfterExport(vantorel::exports::kDLLInit);
  std::memcpy(&r.info, r.infoLent.data(), sizeof r.info);
  std::memcpy(&r.callbacks, r.callbacksLent.data(), sizeof r.callbacks);
  r.inInit = false;
  r.infoLent.Close();
  r.callbacksLent.Close();
  EndEvent(call.index, {}, Arg::Integer(result));
  initialised_ = true;
  return result;
}

void StandInHost::Kill() {
  PluginCall call(*this, vantorel::exports::kDLLKill, {});
  process_.BeforeExport();
  call(library_->kill);
  process_.AfterExport(vantorel::exports::kDLLKill);
  Violations(vantorel::exports::kDLLKill, process_.AfterKill());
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
    allocations_->EnterCall("unload", -1);
    ProcessWatch::Snapshot state = process_.Before(true);
    unloaded = library_->Unload(&why);
    Violations("unload", process_.After("unloading the plug-in (its destructors)", -1, state));
    ReportMemoryFindings();
    allocations_->EnterCall(nullptr, -1);
  }
  Violations("unload", process_.AfterUnload());
  // After the unload, so that the plug-in's destructors are watched too.
  allocations_->Stop();
  costs::CountAllocationsWith(nullptr);
  if (!unloaded) Flag(Violation::InEntry("unload", std::move(why)));
  ReportForeignCalls();
  // What the plug-in did to the objects in its last calls and its unload.
  monitor_->Check();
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

bool StandInHost::RequireCallback(int entry, const char* name) {
  if (!initialised_) {
    throw std::logic_error(std::string("stand-in host: ") + name + " called before DLLInit");
  }
  // The host never jumps to an entry the plug-in left: null, or the host's
  // own value from before DLLInit.
  auto value = reinterpret_cast<const vantorel::HostCallbackEntry*>(&callbacks())[entry];
  if (value == nullptr) {
    Flag(Violation::InEntry(name, std::string("the plug-in installed no ") + name + " handler"));
    return false;
  }
  if (value == HostCallbackValue(std::size_t(entry))) {
    Flag(Violation::InEntry(name, std::string("the plug-in installed no ") + name +
                                      " handler (callback entry " + std::to_string(entry) +
                                      " still holds the host's own value)"));
    return false;
  }
  return true;
}

std::size_t StandInHost::BeginCallback(int entry, const char* name, std::vector<Arg> args) {
  // As BeginEvent, without an event made to be copied.
  callInProgress_.kind = HostEvent::Kind::kCallback;
  callInProgress_.number = entry;
  callInProgress_.name = name;
  hasCallInProgress_ = true;
  HostEvent& next = NextEvent();
  next.kind = HostEvent::Kind::kCallback;
  next.number = entry;
  next.name = name;
  next.args.clear();
  for (Arg& arg : args) next.args.push_back(std::move(arg));
  next.result.reset();
  TellEventListeners(next);
  return eventCount_ - 1;
}

namespace {

// The arguments of a call into the plug-in as the record shows them, decoded
// as a slot's are; an output the plug-in fills (void**) is not shown.
template <typename T>
void AddCallbackArg(StandInHost& host, std::vector<Arg>& args, T value) {
  args.push_back(ArgCodec<T>::Before(host, value));
}
void AddCallbackArg(StandInHost&, std::vector<Arg>&, void**) {}

}  // namespace

template <int Entry, typename... Args>
auto StandInHost::CallEntry(Args... args) {
  using Callback = vantorel::CallbackEntry<Entry>;
  std::vector<Arg> shown;
  (AddCallbackArg(*this, shown, args), ...);
  using Result = decltype((callbacks().*Callback::kMember)(args...));
  if constexpr (std::is_void_v<Result>) {
    PluginCall call(*this, Entry, Callback::kName, std::move(shown));
    call(callbacks().*Callback::kMember, args...);
  } else {
    // An answer is recorded, and told, once the call and its checks are over.
    std::size_t index;
    Result result;
    {
      PluginCall call(*this, Entry, Callback::kName, std::move(shown));
      index = call.index;
      result = call(callbacks().*Callback::kMember, args...);
    }
    events_[index].result = Arg::Integer(result);
    Returned(index);
    return result;
  }
}

template <int Entry>
bool StandInHost::RequireCallback() {
  return RequireCallback(Entry, vantorel::CallbackEntry<Entry>::kName);
}

std::int32_t StandInHost::RegisterKeyCommands() {
  constexpr int kEntry = vantorel::callbacks::kRegisterKeyCommands;
  if (!RequireCallback<kEntry>()) return 0;
  return CallEntry<kEntry>();
}

void StandInHost::ResetFleet() {
  constexpr int kEntry = vantorel::callbacks::kResetFleet;
  if (!RequireCallback<kEntry>()) return;
  CallEntry<kEntry>();
}

void StandInHost::ForwardObjectWord(void* object) {
  constexpr int kEntry = vantorel::callbacks::kForwardObjectWord;
  if (!RequireCallback<kEntry>()) return;
  CallEntry<kEntry>(object);
}

void StandInHost::CreateWindowObject(vantorel::Tag kind, vantorel::Tag tag, void** out) {
  constexpr int kEntry = vantorel::callbacks::kCreateWindowObject;
  if (!RequireCallback<kEntry>()) return;
  // The plug-in writes the object into a word the host lends for the call.
  LentRecord& lent = records_->outLent;
  lent.Open();
  std::memcpy(lent.data(), out, sizeof *out);
  CallEntry<kEntry>(kind, tag, static_cast<void**>(lent.data()));
  std::memcpy(out, lent.data(), sizeof *out);
  lent.Close();
}

void StandInHost::TimeSlice() {
  constexpr int kEntry = vantorel::callbacks::kHandleTimeSlice;
  if (RequireCallback<kEntry>()) {
    ++frame_;
    CallEntry<kEntry>();
    if (aiFrameSeconds_ > 0) aiFlight_.Advance(objects_, aiFrameSeconds_, world_.terrain);
  }
  objects_.EndTimeSlice();
}

void StandInHost::UiEvent(vantorel::Tag window, vantorel::Tag control, vantorel::Tag event,
                          vantorel::Tag item, std::uint32_t first) {
  constexpr int kEntry = vantorel::callbacks::kHandleUiEvent;
  if (!RequireCallback<kEntry>()) return;
  CallEntry<kEntry>(first, window, control, event, item);
}

std::int32_t StandInHost::KeyEvent(std::int32_t first, std::int32_t second) {
  constexpr int kEntry = vantorel::callbacks::kHandleKeyEvent;
  if (!RequireCallback<kEntry>()) return 0;
  return CallEntry<kEntry>(first, second);
}

std::int32_t StandInHost::SetUpMenus() {
  constexpr int kEntry = vantorel::callbacks::kSetUpMenus;
  if (!RequireCallback<kEntry>()) return 0;
  return CallEntry<kEntry>();
}

// --- Record -----------------------------------------------------------------------

std::size_t StandInHost::BeginEvent(HostEvent event) {
  if (event.kind != HostEvent::Kind::kSlot) {
    callInProgress_.kind = event.kind;
    callInProgress_.number = event.number;
    callInProgress_.name = event.name;
    hasCallInProgress_ = true;
  }
  HostEvent& next = NextEvent();
  next.kind = event.kind;
  next.number = event.number;
  next.name = event.name;
  // Into the arguments' room as it is, rather than in place of it.
  next.args.clear();
  for (Arg& arg : event.args) next.args.push_back(std::move(arg));
  next.result = std::move(event.result);
  return eventCount_ - 1;
}

void StandInHost::EndEvent(std::size_t index, std::optional<Arg> result) {
  HostEvent& event = events_[index];
  event.result = std::move(result);
  if (event.kind != HostEvent::Kind::kCallback) TellEventListeners(event);
}

void StandInHost::EndEvent(std::size_t index, std::vector<std::optional<Arg>> outputs,
                           std::optional<Arg> result) {
  for (std::size_t i = 0; i < outputs.size(); ++i) SetOutput(index, i, std::move(outputs[i]));
  EndEvent(index, std::move(result));
}

std::vector<HostEvent> StandInHost::SlotCalls(int slot) const {
  std::vector<HostEvent> calls;
  for (const HostEvent& event : events()) {
    if (event.kind == HostEvent::Kind::kSlot && (slot < 0 || event.number == slot)) {
      calls.push_back(event);
    }
  }
  return calls;
}

void StandInHost::SlotViolation(int slot, std::string text, int object) {
  Flag(Violation::InSlot(slot, std::move(text), object));
}

void StandInHost::Flag(Violation violation) {
  // A plug-in that breaks the contract in every frame would fill memory.
  if (violations_.size() < kViolationsKept) {
    violations_.push_back(std::move(violation));
  } else {
    ++violationsNotKept_;
  }
}

void StandInHost::Returned(std::size_t index) {
  for (const auto& [number, listener] : returnListeners_) listener(events_[index]);
}

StandInHost::EventFilter StandInHost::EventFilter::Slots(std::initializer_list<int> numbers,
                                                         bool callbacks, bool exports) {
  EventFilter filter;
  filter.callbacks = callbacks;
  filter.exports = exports;
  for (int number : numbers) filter.slots.set(std::size_t(number));
  return filter;
}

int StandInHost::AddEventListener(EventListener listener, EventFilter filter) {
  eventListeners_.push_back({nextListener_, std::move(listener), filter});
  NoteSlotsHeard();
  return nextListener_++;
}

void StandInHost::RemoveEventListener(int number) {
  std::erase_if(eventListeners_, [number](const auto& entry) { return entry.number == number; });
  NoteSlotsHeard();
}

void StandInHost::NoteSlotsHeard() {
  slotsHeard_.reset();
  slotOutsideRangeHeard_ = false;
  for (const HeldListener& held : eventListeners_) {
    slotsHeard_ |= held.filter.slots;
    slotOutsideRangeHeard_ = slotOutsideRangeHeard_ || held.filter.slots.all();
  }
}

void StandInHost::TellEventListeners(const HostEvent& event) {
  // The monitor is not removed before the host goes.
  if (monitor_ != nullptr) monitor_->See(event);
  if (event.kind == HostEvent::Kind::kSlot && !SlotHeard(event.number)) return;
  for (const HeldListener& held : eventListeners_) {
    if (held.filter.Hears(event)) held.listener(event);
  }
}

int StandInHost::AddReturnListener(EventListener listener) {
  returnListeners_.emplace_back(nextListener_, std::move(listener));
  return nextListener_++;
}

void StandInHost::RemoveReturnListener(int number) {
  std::erase_if(returnListeners_, [number](const auto& entry) { return entry.first == number; });
}

void StandInHost::UnexpectedSlot(int slot) {
  HostEvent event;
  event.kind = HostEvent::Kind::kSlot;
  event.number = slot;
  event.name = "unexpected";
  EndEvent(BeginEvent(std::move(event)), {}, std::nullopt);
  unansweredSlots_.insert(slot);
}

std::string StandInHost::UnansweredText() const {
  if (unansweredSlots_.empty()) return "";
  std::vector<int> slots(unansweredSlots_.begin(), unansweredSlots_.end());
  std::string numbers;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (i > 0) numbers += i + 1 == slots.size() ? " and " : ", ";
    numbers += std::to_string(slots[i]);
  }
  return (unansweredSlots_.size() == 1 ? "slot " + numbers + " is" : "slots " + numbers + " are") +
         " not answered by this stand-in host: not judged";
}

}  // namespace standin
