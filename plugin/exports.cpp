// The five functions that the host finds by name in the plug-in file, and the
// handshake they carry out: the host hands over its call table and reference
// number, then the information record and its callback table, which the
// plug-in fills.

// The file of the exports: the kit's HostApi and PluginReferenceNumber are
// defined here.
#define VANTOREL_KIT_DEFINITIONS

#include <cstring>
#include <type_traits>

#include "abi/exports.h"
#include "kit/host_calls.h"
#include "plugin/handlers.h"
#include "plugin/plugin_info.h"
#include "ui/tags.h"

#if defined(_WIN32)
// Exported by name through the module definition file, which link-time
// optimisation does not read: the attribute keeps each export from being
// made local or dropped.
#define VANTOREL_EXPORT __attribute__((externally_visible))
#else
#define VANTOREL_EXPORT __attribute__((visibility("default")))
#endif

namespace vantorel {

namespace {

template <std::size_t N>
void CopyInfoText(char (&field)[kPluginInfoTextSize], const char (&text)[N]) {
  static_assert(N <= kPluginInfoTextSize, "an information text must fit its field");
  std::memcpy(field, text, N);
}

}  // namespace

}  // namespace vantorel

using namespace vantorel;

extern "C" {

// Each export declared from the list, so that a definition below that
// differs from it does not compile.
#define VANTOREL_DECLARE_EXPORT(Name, member, Signature) \
  VANTOREL_EXPORT std::remove_pointer_t<Name##Fn> Name;
VANTOREL_PLUGIN_EXPORTS(VANTOREL_DECLARE_EXPORT)
#undef VANTOREL_DECLARE_EXPORT

std::int32_t VANTOREL_CDECL DLLGetSDKVersion() { return kSdkVersion; }

// REQUIRES: table points at the host's 2188-byte call table.
// The table is copied, not kept: the plug-in never reads the host's table
// again, so the host may reuse or change its own copy.
std::int32_t VANTOREL_CDECL DLLInitPrivate(const HostCallTable* table, std::int32_t reference) {
  TakeHostTable(table, reference);
  return reference;
}

// REQUIRES: DLLInitPrivate has run; both records are the host's and valid.
std::int32_t VANTOREL_CDECL DLLInit(PluginCallbacks* callbacks, PluginInfo* info,
                                    std::uint32_t hostValue) {
  CopyInfoText(info->name, kPluginName);
  CopyInfoText(info->copyright, kPluginCopyright);
  CopyInfoText(info->author, kPluginAuthor);
  CopyInfoText(info->version, kPluginVersion);
  CopyInfoText(info->email, kPluginEmail);
  info->number = kPluginNumber;

  // Every handler of the list, each under the name of its entry, before
  // RegisterWindowKind: the host may call them from then on.
#define VANTOREL_INSTALL_CALLBACK(entry, Name, member, Signature) callbacks->member = Name;
  VANTOREL_PLUGIN_CALLBACKS(VANTOREL_INSTALL_CALLBACK)
#undef VANTOREL_INSTALL_CALLBACK

  host::RegisterWindowKind(hostValue, kViewKindTag, kOptionsWindowTag);
  return 1;
}

// Nothing to do: the fleet is left to the host when the library is unloaded.
void VANTOREL_CDECL DLLKill() {}

std::int32_t VANTOREL_CDECL DLLGetReferenceNumber() { return PluginReferenceNumber; }

}  // extern "C"
