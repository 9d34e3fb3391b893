// The state a plug-in shares with its host because it lives in the host's
// process, compared around every call into the plug-in and after the unload.
// A plug-in that changes it changes the host:
//
//   around every call (cheap: a few system calls and compares, about a
//   microsecond a call on Linux):
//     - the working folder, which the host's relative paths are read from;
//     - the umask, which every file the host creates gets its permissions by;
//     - the environment (on Windows the system's block and the C runtime's
//       copy, which are kept apart), which the host and what it starts read;
//     - the locale, LC_NUMERIC above all (a decimal comma makes the host
//       write 1,500000 and read "1.5" as 1), and on Linux the thread's own
//       (uselocale);
//     - Linux: the host thread's signal mask;
//     - Linux: the descriptors, by the lowest free one: a call that opens one
//       takes it, and one that closes a descriptor of the host's frees a
//       lower one;
//   at the boundaries (dearer: a list of threads, every signal's
//   disposition, the handle count), taken before the load and after DLLKill
//   and the unload, and (the handle count) after each export:
//     - the threads started since the load that still run after DLLKill or
//       the unload, and whether their stack holds code of the plug-in's (on
//       Windows, where the system starts threads of its own, only those that
//       started in the plug-in's code or hold it on their stack);
//     - a descriptor or handle opened in a call and still open after the
//       unload: one leaked by every load;
//     - every signal's disposition (Windows: the C runtime's signals and the
//       unhandled-exception filter): one changed since the load, or a handler
//       that points into the plug-in's code after the unload.
// The working folder, umask, locale and signal mask are put back after a
// change is named, so that the host goes on with its own; the environment and
// dispositions are put back at the unload.
//
// Each kind of change is reported once per load, naming the call that made it
// (load and unload for the plug-in's constructors and destructors), the state
// before and after, and why a host cares.
//
// Threading: the host's thread.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace standin {

// The ids of the process's threads that still run; cheap, under wine too.
std::set<std::uint32_t> ThreadsOfTheProcess();

class ProcessWatch {
 public:
  // What is compared around every call.
  struct Snapshot {
    // Shared with the snapshot before while it is the same, so that a call
    // copies no text.
    std::shared_ptr<const std::string> folder;
    std::uint32_t umask = 0;
    std::uint64_t environment = 0;     // a digest of the variables
    std::uint64_t crtEnvironment = 0;  // Windows: the C runtime's copy
    std::string locale;                // setlocale(LC_ALL, 0)
    const void* threadLocale = nullptr;
    std::uint64_t signalMask = 0;
    int lowestFreeDescriptor = -1;

    bool operator==(const Snapshot& other) const;
  };

  ProcessWatch();
  ~ProcessWatch();
  ProcessWatch(const ProcessWatch&) = delete;
  ProcessWatch& operator=(const ProcessWatch&) = delete;

  // Before the loader runs: the state of the process without the plug-in.
  void BeforeLoad();
  // After it: the plug-in's code is the module that holds `address`. What
  // the loading changed is kept for TakeLoadChanges.
  void AfterLoad(const void* address, const std::string& path);
  std::vector<std::string> TakeLoadChanges();

  // Around a call into the plug-in, `entry` ("DLLInit", "HandleTimeSlice"),
  // in `frame` (-1: none named). After returns what the call changed, each
  // kind once per load.
  // The state before a call reads the system again only when `fresh` or at
  // the first call since a boundary (the load, an export): between them the
  // host changes none of it, and puts back what a call changed.
  Snapshot Before(bool fresh = false);
  std::vector<std::string> After(const char* entry, std::int64_t frame, const Snapshot& before);

  // Around the export `call` (DLLInitPrivate, DLLInit, DLLKill): the handles
  // it opened (Windows).
  void BeforeExport();
  std::vector<std::string> AfterExport(const char* call);
  // A call that used `bytes` of stack, more than a plug-in may take
  // (host/calls/call_stack.h), once per load.
  std::vector<std::string> StackUsed(const char* entry, std::int64_t frame, std::size_t bytes);
  // After DLLKill: the plug-in's threads that still run.
  std::vector<std::string> AfterKill();
  // After the unload: threads, descriptors and handles, signal dispositions.
  std::vector<std::string> AfterUnload();

  // Why a part of the comparison cannot be made here (a feature the system
  // lacks: wine's handle count), one text each; empty when all is made.
  static std::vector<std::string> NotCompared();

  // The kinds, each reported once per load.
  enum Kind {
    kFolder,
    kUmask,
    kEnvironment,
    kLocale,
    kSignalMask,
    kDescriptorClosed,
    kDescriptorLeaked,
    kThread,
    kSignalDisposition,
    kStack,
    kKinds
  };

 private:
  bool Report(Kind kind) {
    if (reported_.test(kind)) return false;
    reported_.set(kind);
    return true;
  }
  Snapshot Take();
  // The working folder's text, shared with the last snapshot's if the same.
  std::shared_ptr<const std::string> Folder(const char* text) const;
  std::string InPlugin(std::uintptr_t address) const;  // "faulty_plugin.so+0x1a2b"; empty if not
  std::vector<std::string> Threads(const char* when);

  std::bitset<kKinds> reported_;
  std::string plugin_;  // the file's name
  // The plug-in's load address, and where its code lies (Linux: its
  // executable segments; Windows: its image).
  std::uintptr_t pluginBase_ = 0, pluginStart_ = 0, pluginEnd_ = 0;
  std::vector<std::string> environment_;  // the variables as last seen, to name a change
  std::shared_ptr<const std::vector<std::string>> crtEnvironment_;  // shared by the loads
  std::uint64_t lastCrtDigest_ = 0;                                 // of those lists
#if defined(_WIN32)
  std::uint64_t lastDigest_ = 0;
#endif
  Snapshot loadSnapshot_;
  Snapshot last_;  // as the last call left the process, once the host put back its own
  bool lastValid_ = false;
  std::vector<std::string> loadChanges_;
  std::set<std::uint32_t> threadsBefore_;  // ids of the threads before the load
  std::set<std::uint32_t> threadsReported_;
  struct Opened {
    int descriptor;
    std::string call;
    std::string what;
  };
  std::vector<Opened> opened_;  // descriptors opened in calls
#if defined(_WIN32)
  // Windows: the handle count before the load and before the export in
  // progress, the first export it grew in; where handles are not counted,
  // the next handle's value before the export (opened_ holds what each took).
  long handlesBefore_ = -1;
  long handlesAtExport_ = -1;
  std::string handlesOpenedIn_;
  std::uintptr_t nextHandleAtExport_ = 0;
  // The last thread of the list taken before the load, held open (by the
  // process's record of the threads listed, of the generation below) from
  // the load to the unload: while it runs and none follows it, no thread
  // has started since.
  void* lastThread_ = nullptr;
  std::uint64_t heldGeneration_ = 0;
#endif
  struct Disposition;
  std::vector<Disposition> dispositions_;  // before the load, by signal
};

}  // namespace standin
