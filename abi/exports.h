// The one list of the functions that the host finds by name in the plug-in
// file: name, the member that holds it in the host's loaded library, and its
// signature, in the order the host looks them up. The plug-in's declarations,
// the stand-in host's lookup and the validator's list of the exports are
// generated from it; plugin/vantorel.def and plugin/exports.map, which the
// linkers read, are tested against it.
#pragma once

#include <cstdint>

#include "abi/callbacks.h"
#include "abi/records.h"

// X(Name, member, Signature), each after its part in the handshake.
#define VANTOREL_PLUGIN_EXPORTS(X)                                                                 \
  /* Answers the version of the host's interface that the plug-in was built for. */                \
  X(DLLGetSDKVersion, getSdkVersion, std::int32_t())                                               \
  /* Hands over the host's call table (copied, never kept) and the plug-in's reference */          \
  /* number; answers the number. */                                                                \
  X(DLLInitPrivate, initPrivate, std::int32_t(const vantorel::HostCallTable*, std::int32_t))       \
  /* Hands over the information record and the callback table, which the plug-in fills, */         \
  /* and DLLInit's third argument for RegisterWindowKind; answers 1. */                            \
  X(DLLInit, init, std::int32_t(vantorel::PluginCallbacks*, vantorel::PluginInfo*, std::uint32_t)) \
  /* Before the library is unloaded. */                                                            \
  X(DLLKill, kill, void())                                                                         \
  /* Answers the reference number that DLLInitPrivate handed over. */                              \
  X(DLLGetReferenceNumber, getReferenceNumber, std::int32_t())

namespace vantorel {

// The exports' types: `DLLInitFn` and so on.
#define VANTOREL_EXPORT_TYPE(Name, member, Signature) \
  using Name##Fn = CdeclPointer<Signature>::Type;
VANTOREL_PLUGIN_EXPORTS(VANTOREL_EXPORT_TYPE)
#undef VANTOREL_EXPORT_TYPE

// The exports' names by name, `exports::kDLLInit`, for every place that
// names one: the host's calls and the events that record them.
namespace exports {
#define VANTOREL_EXPORT_NAME_CONSTANT(Name, ...) inline constexpr const char* k##Name = #Name;
VANTOREL_PLUGIN_EXPORTS(VANTOREL_EXPORT_NAME_CONSTANT)
#undef VANTOREL_EXPORT_NAME_CONSTANT
}  // namespace exports

// Every export's name, in the list's order.
inline constexpr const char* kPluginExportNames[] = {
#define VANTOREL_EXPORT_NAME(Name, ...) #Name,
    VANTOREL_PLUGIN_EXPORTS(VANTOREL_EXPORT_NAME)
#undef VANTOREL_EXPORT_NAME
};

constexpr std::int32_t kSdkVersion = 200;

}  // namespace vantorel
