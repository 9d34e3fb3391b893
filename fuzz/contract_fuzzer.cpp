// The contract fuzzer. Each input is a host script (validator/host_script.h) run
// against a freshly loaded and booted plug-in in the stand-in host, with the
// contract monitor watching; after every step, any contract violation, host
// slot misuse or sanitizer report ends the run as a finding.
//
//   vantorel_contract_fuzzer -max_total_time=60 CORPUS_DIR   # fuzz
//   vantorel_contract_fuzzer CRASH_FILE                      # replay one input
//   vantorel_contract_fuzzer --write-seeds=DIR               # write the seeds
//
// VANTOREL_PLUGIN names another plug-in file; VANTOREL_FUZZ_TRACE=1 prints
// every step as it runs (for replaying a finding).
//
// The plug-in of an input stays loaded until the next input begins (or the
// program ends): libFuzzer reads the coverage counters in the plug-in's
// memory after the input returns. It is then unloaded, and the host checks
// that it left the process.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "fuzz/recent_calls.h"
#include "fuzz/seeds.h"
#include "runner/flight/ui_driver.h"
#include "runner/flight/vantorel_rules.h"
#include "validator/host_script.h"

namespace {

using standin::StandInHost;

// $VANTOREL_PLUGIN, else the plug-in beside the fuzzer (where fuzz/build.sh
// puts it), else the one this build made.
std::string PluginPath() {
  const char* path = std::getenv("VANTOREL_PLUGIN");
  if (path != nullptr && *path != '\0') return path;
  char self[4096] = {};
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    std::string beside(self, std::size_t(length));
    beside = beside.substr(0, beside.rfind('/') + 1) + "Vantorel.so";
    if (access(beside.c_str(), R_OK) == 0) return beside;
  }
  return VANTOREL_PLUGIN_FILE;
}

bool Tracing() {
  const char* trace = std::getenv("VANTOREL_FUZZ_TRACE");
  return trace != nullptr && *trace != '\0' && *trace != '0';
}

// The last calls of the input running, or of the one before while its
// plug-in unloads. One for the whole run, so that the room its calls take is
// reused from input to input.
vantorel::fuzz::RecentCalls recentCalls;

// The project's own plug-in is held to the host's contract and to its own
// rules.
struct Session {
  StandInHost host;
  runner::VantorelRules rules{host};
  vantorel::fuzz::RecentCalls& recent = recentCalls;
};

std::unique_ptr<Session> previous;
// Where the plug-in was mapped at the first load. The loader maps each new
// load into the space the last unload left, so every load lands there again;
// were one to land elsewhere, libFuzzer would be left with pointers to
// coverage counters in unmapped memory, so the fuzzer stops instead.
const void* pluginBase = nullptr;

[[noreturn]] void Finding(Session& session, const char* when) {
  session.recent.Keep(session.host);
  std::fprintf(stderr, "\n=== contract violation %s ===\n", when);
  for (const standin::Violation& violation : session.host.violations()) {
    std::fprintf(stderr, "  %s\n", violation.Sentence().c_str());
  }
  session.recent.Print(stderr);
  std::fprintf(stderr, "(replay with VANTOREL_FUZZ_TRACE=1 to see the steps)\n");
  std::abort();
}

void CheckNow(Session& session, const char* when) {
  session.host.CheckContract();
  session.rules.Check();
  if (!session.host.violations().empty()) Finding(session, when);
}

void UnloadPrevious() {
  if (!previous) return;
  previous->host.Unload();
  CheckNow(*previous, "while unloading the plug-in of the previous input");
  previous.reset();
}

void CheckPluginBase(Session& session) {
  Dl_info info{};
  auto entry = reinterpret_cast<void*>(session.host.callbacks().handleTimeSlice);
  if (dladdr(entry, &info) == 0) return;
  if (pluginBase == nullptr) pluginBase = info.dli_fbase;
  if (info.dli_fbase != pluginBase) {
    std::fprintf(stderr,
                 "contract fuzzer: the plug-in was mapped at %p, not at %p as before; "
                 "its coverage counters would be lost (a harness fault, not a finding)\n",
                 info.dli_fbase, pluginBase);
    std::_Exit(3);
  }
}

int WriteSeeds(const std::string& folder) {
  for (const vantorel::fuzz::Seed& seed : vantorel::fuzz::Seeds()) {
    std::string path = folder + "/" + seed.name;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(seed.bytes.data()),
               std::streamsize(seed.bytes.size()));
    if (!file) {
      std::fprintf(stderr, "contract fuzzer: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s (%zu bytes)\n", path.c_str(), seed.bytes.size());
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    const char* flag = "--write-seeds=";
    if (std::strncmp((*argv)[i], flag, std::strlen(flag)) == 0) {
      std::exit(WriteSeeds((*argv)[i] + std::strlen(flag)));
    }
  }
  std::atexit(UnloadPrevious);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  UnloadPrevious();
  recentCalls.Clear();
  auto session = std::make_unique<Session>();
  static const std::string plugin = PluginPath();
  session->host.Boot(plugin);
  CheckPluginBase(*session);
  standin::SetUpUserInterface(session->host);
  CheckNow(*session, "while booting");

  validator::ScriptRunner runner(session->host);
  runner.trace = Tracing();
  validator::ByteReader input(data, size);
  runner.Run(input, [&] {
    CheckNow(*session, "after a step");
    // A traced run prints the whole record at its end.
    if (!runner.trace) session->recent.Keep(session->host);
  });
  if (runner.trace) {
    for (const standin::HostEvent& event : session->host.events()) {
      std::fprintf(stderr, "  %s\n", event.ToString().c_str());
    }
  }

  previous = std::move(session);
  return 0;
}
