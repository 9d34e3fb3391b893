// The one list of the callback entries that the plug-in fills in the host's
// callback table during DLLInit: entry, name, the member of PluginCallbacks
// and the handler's signature. The plug-in's installation in DLLInit, the
// layout asserts, the stand-in host's calls into the plug-in and the
// validator's table of handlers are generated from it, so an entry's number
// and signature live here alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/records.h"

// X(entry, Name, member, Signature), each after its contract in the host's
// words: when the host calls it and what its answer means. The host calls
// each entry on its own thread, one call at a time, only after DLLInit.
#define VANTOREL_PLUGIN_CALLBACKS(X)                                                           \
  /* Once, after SetUpMenus: registers the key commands "atch" and "dtch"; */                  \
  /* answers the result of the last GetKeyBinding or RegisterKeyCommand. */                    \
  X(0, RegisterKeyCommands, registerKeyCommands, std::int32_t())                               \
  /* Hands every glider object back; the next frame builds the requested fleet again. */       \
  X(1, ResetFleet, resetFleet, void())                                                         \
  /* The object may be null; its first word, when not, goes to TakeObjectWord. */              \
  X(2, ForwardObjectWord, forwardObjectWord, void(void*))                                      \
  /* For a window announced by RegisterWindowKind: stores an object from NewObject (null if */ \
  /* none) in *out; the arguments are the window kind and the window's tag. */                 \
  X(4, CreateWindowObject, createWindowObject, void(vantorel::Tag, vantorel::Tag, void**))     \
  /* Once per frame: applies the requested glider count and runs the tow cycle. */             \
  X(6, HandleTimeSlice, handleTimeSlice, void())                                               \
  /* Menu selections after SetUpMenus, and the OK button only while the options window */      \
  /* exists; the arguments are 0, the window, the control, the event and the item. */          \
  X(46, HandleUiEvent, handleUiEvent,                                                          \
    void(std::uint32_t, vantorel::Tag, vantorel::Tag, vantorel::Tag, vantorel::Tag))           \
  /* A key event's two values; answers 1 when it matched a key command, else 0. */             \
  X(50, HandleKeyEvent, handleKeyEvent, std::int32_t(std::int32_t, std::int32_t))              \
  /* Once, after DLLInit: adds "Plugins" > "Gliders"; answers AddMenuEntry's result. */        \
  X(51, SetUpMenus, setUpMenus, std::int32_t())

namespace vantorel {

// The pointer to a handler of the given signature, called as every entry is.
template <typename Signature>
struct CdeclPointer;
template <typename Result, typename... Args>
struct CdeclPointer<Result(Args...)> {
  using Type = Result(VANTOREL_CDECL*)(Args...);
};

// The handlers' types: `HandleTimeSliceFn` and so on.
#define VANTOREL_CALLBACK_TYPE(entry, Name, member, Signature) \
  using Name##Fn = CdeclPointer<Signature>::Type;
VANTOREL_PLUGIN_CALLBACKS(VANTOREL_CALLBACK_TYPE)
#undef VANTOREL_CALLBACK_TYPE

// An entry of the callback table that belongs to the host.
using HostCallbackEntry = void (*)();

// The host's callback table, 4 bytes an entry. The plug-in fills the entries
// of the list and leaves the host's own entries as they are. The host's
// table may go on past the last entry named here. Each member stands at its
// list's entry, as asserted below.
struct PluginCallbacks {
  RegisterKeyCommandsFn registerKeyCommands;
  ResetFleetFn resetFleet;
  ForwardObjectWordFn forwardObjectWord;
  HostCallbackEntry hostEntry3;
  CreateWindowObjectFn createWindowObject;
  HostCallbackEntry hostEntry5;
  HandleTimeSliceFn handleTimeSlice;
  HostCallbackEntry hostEntries7To45[39];
  HandleUiEventFn handleUiEvent;
  HostCallbackEntry hostEntries47To49[3];
  HandleKeyEventFn handleKeyEvent;
  SetUpMenusFn setUpMenus;
};
constexpr std::size_t kPluginCallbackEntries = 52;
static_assert(sizeof(HostCallbackEntry) == 4);
#define VANTOREL_CALLBACK_OFFSET(entry, Name, member, Signature) \
  static_assert(offsetof(PluginCallbacks, member) == 4 * (entry));
VANTOREL_PLUGIN_CALLBACKS(VANTOREL_CALLBACK_OFFSET)
#undef VANTOREL_CALLBACK_OFFSET
static_assert(sizeof(PluginCallbacks) == kPluginCallbackEntries * 4);

// The entries by name, `callbacks::kHandleTimeSlice`, for every place that
// names an entry by its number: the host's checks and the texts that report
// them.
namespace callbacks {
#define VANTOREL_CALLBACK_NUMBER(entry, Name, ...) inline constexpr int k##Name = entry;
VANTOREL_PLUGIN_CALLBACKS(VANTOREL_CALLBACK_NUMBER)
#undef VANTOREL_CALLBACK_NUMBER
}  // namespace callbacks

// One entry of the list: its number and its name.
struct CallbackEntryName {
  int entry;
  const char* name;
};
// Every entry of the list, in the table's order.
inline constexpr CallbackEntryName kPluginCallbackList[] = {
#define VANTOREL_CALLBACK_NAME(entry, Name, ...) {entry, #Name},
    VANTOREL_PLUGIN_CALLBACKS(VANTOREL_CALLBACK_NAME)
#undef VANTOREL_CALLBACK_NAME
};

// An entry of the list by number: its handler's type, its member and its
// name, for callers that call an entry through the table.
template <int Entry>
struct CallbackEntry;
#define VANTOREL_CALLBACK_ENTRY(entry, Name, member, Signature)                     \
  template <>                                                                       \
  struct CallbackEntry<entry> {                                                     \
    using Function = Name##Fn;                                                      \
    static constexpr Function PluginCallbacks::*kMember = &PluginCallbacks::member; \
    static constexpr const char* kName = #Name;                                     \
  };
VANTOREL_PLUGIN_CALLBACKS(VANTOREL_CALLBACK_ENTRY)
#undef VANTOREL_CALLBACK_ENTRY

}  // namespace vantorel
