// The Windows plug-in file's instructions along each benchmark case's path,
// beside its floor's, counted by single-stepping with the x86 trap flag.
//
// For each case and subject (the plug-in file, loaded as the host loads it,
// and the floor compiled into this program), the case's state is prepared as
// the benchmarks prepare it and the case's call into the handler is run with
// the trap flag set: after every instruction the processor raises a
// single-step exception, whose vectored handler notes the address of the
// next instruction and its stack pointer, sets the flag again and continues.
// What the handler executes, from its first instruction to its return, is
// then split up:
//   - the null world's slots, from their entry to their return (and whatever
//     they call), are the host's share and are left out;
//   - the rest is the subject's cost: its own module's instructions (the
//     plug-in file, or this program for the floor) and those of the system
//     DLLs it calls (the C runtime, kernel32, ntdll, ...).
//
// The first traced call of a case is a warm-up, reported but not compared:
// the C runtime and the system DLLs may set themselves up on first use (the
// time functions, a thread's data). The calls after it must follow the same
// path, address for address, or the program exits with 1.
//
// Output, one line each (addresses in the plug-in file as offsets from its
// image base, in hexadecimal):
//   count CASE SUBJECT GLIDERS own=N system=N unattributed=N host=N first_own=N first_system=N
//   module CASE SUBJECT NAME N        system instructions by DLL
//   path CASE own OFFSET              the plug-in's path, in order
//   path CASE system NAME N           N instructions in a system DLL at this point
//   path CASE host SLOT NAME N        a host call, of N instructions (left out)
//
// Threading: one thread; the recorder runs in the exception handler of that
// thread.
#include <windows.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "abi/slots.h"
#include "bench/cases.h"
#include "bench/null_world.h"
#include "host/internal/slot_entries.h"

namespace bench {
namespace {

constexpr std::uint32_t kTrapFlag = 0x100;
constexpr std::size_t kStepCapacity = std::size_t(1) << 22;

struct Step {
  std::uint32_t eip;  // the instruction about to run
  std::uint32_t esp;  // the stack pointer before it runs
};

// The recorder's buffer, allocated before the first traced call so that the
// exception handler allocates nothing.
std::vector<Step> steps;
std::size_t stepCount = 0;
bool stepsOverflowed = false;
std::atomic<bool> recording = false;

LONG CALLBACK OnSingleStep(EXCEPTION_POINTERS* exception) {
  if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_SINGLE_STEP) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  // The one step after recording stops lands here too; the flag stays off.
  if (!recording.load(std::memory_order_relaxed)) return EXCEPTION_CONTINUE_EXECUTION;
  CONTEXT* context = exception->ContextRecord;
  if (stepCount < steps.size()) {
    steps[stepCount++] = {std::uint32_t(context->Eip), std::uint32_t(context->Esp)};
  } else {
    stepsOverflowed = true;
  }
  context->EFlags |= kTrapFlag;
  return EXCEPTION_CONTINUE_EXECUTION;
}

// Runs the case's call single-stepped; the steps are in steps[0, stepCount).
void RecordRun(Case c, const Subject& subject) {
  stepCount = 0;
  stepsOverflowed = false;
  recording.store(true);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  __builtin_ia32_writeeflags_u32(__builtin_ia32_readeflags_u32() | kTrapFlag);
  Run(c, subject);
  recording.store(false);
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

// A loaded image: the plug-in file, this program or a system DLL.
struct Module {
  std::uintptr_t base = 0;
  std::uintptr_t end = 0;
  std::string name;
};

// The image that holds `address`, or null when none does.
const Module* FindModule(std::uintptr_t address) {
  static std::vector<std::unique_ptr<Module>> modules;
  for (const auto& module : modules) {
    if (address >= module->base && address < module->end) return module.get();
  }
  HMODULE handle = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(address), &handle)) {
    return nullptr;
  }
  auto module = std::make_unique<Module>();
  module->base = reinterpret_cast<std::uintptr_t>(handle);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module->base);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(module->base + dos->e_lfanew);
  module->end = module->base + headers->OptionalHeader.SizeOfImage;
  char path[MAX_PATH] = {};
  GetModuleFileNameA(handle, path, sizeof path);
  std::string file = path;
  std::size_t slash = file.find_last_of("\\/");
  module->name = slash == std::string::npos ? file : file.substr(slash + 1);
  modules.push_back(std::move(module));
  return modules.back().get();
}

// The address of the handler that the case's call enters.
std::uintptr_t HandlerAddress(Case c, const Subject& subject) {
  switch (HandlerOf(c)) {
    case Handler::kTimeSlice:
      return reinterpret_cast<std::uintptr_t>(subject.timeSlice);
    case Handler::kKeyEvent:
      return reinterpret_cast<std::uintptr_t>(subject.keyEvent);
    case Handler::kUiEvent:
      return reinterpret_cast<std::uintptr_t>(subject.uiEvent);
  }
  return 0;
}

// An entry of the null world's call table: where the host's share starts.
struct SlotEntry {
  std::uint32_t address;
  int slot;
  friend bool operator<(const SlotEntry& a, const SlotEntry& b) { return a.address < b.address; }
};

std::vector<SlotEntry> SlotEntries() {
  const vantorel::HostCallTable& table = nullworld::Table();
  std::vector<SlotEntry> entries;
  for (int slot = 0; slot < int(vantorel::kHostSlotCount); ++slot) {
    entries.push_back({std::uint32_t(reinterpret_cast<std::uintptr_t>(table.slot[slot])), slot});
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The slot at `address`, or -1.
int SlotAt(const std::vector<SlotEntry>& slots, std::uint32_t address) {
  auto entry = std::lower_bound(slots.begin(), slots.end(), SlotEntry{address, 0});
  return entry != slots.end() && entry->address == address ? entry->slot : -1;
}

// A host call in a path: which slot, and the instructions it took.
struct HostCall {
  int slot;
  std::uint64_t instructions;
  friend bool operator==(const HostCall&, const HostCall&) = default;
};

// In a path's addresses, the place of a host call (no instruction is at 0).
constexpr std::uint32_t kHostCallMark = 0;

// What one traced call executed in the handler, the host's share left out.
struct Path {
  std::vector<std::uint32_t> addresses;  // the subject's instructions and host calls, in order
  std::vector<HostCall> hostCalls;       // the host calls, in order
  std::uint64_t host = 0;                // instructions in the null world's slots
  std::string error;                     // why the trace is unusable, if it is
};

// Walks the steps from the handler's entry to its return. A call returns at
// the first step whose stack pointer lies above the one at its entry (the
// return address popped): so for the handler, and so for each slot.
Path Walk(std::uintptr_t handler, const std::vector<SlotEntry>& slots) {
  Path path;
  if (stepsOverflowed) {
    path.error = "more steps than the recorder holds";
    return path;
  }
  std::size_t i = 0;
  while (i < stepCount && steps[i].eip != handler) ++i;
  if (i == stepCount) {
    path.error = "the handler was never entered";
    return path;
  }
  const std::uint32_t handlerEsp = steps[i].esp;
  bool inSlot = false;
  std::uint32_t slotEsp = 0;
  bool returned = false;
  for (; i < stepCount; ++i) {
    const Step& step = steps[i];
    if (step.esp > handlerEsp) {
      returned = true;
      break;
    }
    if (inSlot && step.esp > slotEsp) inSlot = false;
    if (!inSlot) {
      int slot = SlotAt(slots, step.eip);
      if (slot >= 0) {
        inSlot = true;
        slotEsp = step.esp;
        path.addresses.push_back(kHostCallMark);
        path.hostCalls.push_back({slot, 0});
      }
    }
    if (inSlot) {
      ++path.host;
      ++path.hostCalls.back().instructions;
    } else {
      path.addresses.push_back(step.eip);
    }
  }
  if (!returned) path.error = "the handler did not return while traced";
  return path;
}

// A path's instructions by where they lie.
struct Tally {
  std::uint64_t own = 0;           // in the subject's module
  std::uint64_t system = 0;        // in other modules: the system DLLs
  std::uint64_t unattributed = 0;  // in no module at all
  std::uint64_t program = 0;       // in this program, when it is not the subject's module
  std::vector<std::pair<std::string, std::uint64_t>> byModule;  // the system DLLs'
};

Tally Count(const Path& path, const Module* own) {
  Tally tally;
  for (std::uint32_t address : path.addresses) {
    if (address == kHostCallMark) continue;
    const Module* module = FindModule(address);
    if (module == own) {
      ++tally.own;
    } else if (module == nullptr) {
      ++tally.unattributed;
    } else if (module == FindModule(reinterpret_cast<std::uintptr_t>(&OnSingleStep))) {
      ++tally.program;
    } else {
      ++tally.system;
      auto entry = std::find_if(tally.byModule.begin(), tally.byModule.end(),
                                [&](const auto& e) { return e.first == module->name; });
      if (entry == tally.byModule.end()) {
        tally.byModule.emplace_back(module->name, 1);
      } else {
        ++entry->second;
      }
    }
  }
  return tally;
}

// Prints the plug-in's path: its own addresses as offsets from the image
// base, each stretch in a system DLL as one line, each host call as one.
void PrintPath(Case c, const Path& path, const Module* own) {
  std::size_t hostCall = 0;
  const Module* stretch = nullptr;
  std::uint64_t stretchLength = 0;
  auto endStretch = [&] {
    if (stretchLength == 0) return;
    std::printf("path %s system %s %llu\n", CaseName(c),
                stretch != nullptr ? stretch->name.c_str() : "?",
                static_cast<unsigned long long>(stretchLength));
    stretchLength = 0;
  };
  for (std::uint32_t address : path.addresses) {
    if (address == kHostCallMark) {
      endStretch();
      const HostCall& call = path.hostCalls[hostCall++];
      std::printf("path %s host %d %s %llu\n", CaseName(c), call.slot, standin::SlotName(call.slot),
                  static_cast<unsigned long long>(call.instructions));
      continue;
    }
    const Module* module = FindModule(address);
    if (module == own) {
      endStretch();
      std::printf("path %s own %x\n", CaseName(c), unsigned(address - own->base));
    } else {
      if (module != stretch) endStretch();
      stretch = module;
      ++stretchLength;
    }
  }
  endStretch();
}

// Traces one case of one subject: a warm-up call, then `runs` calls that
// must follow the same path. Returns false when they do not, or when a trace
// is unusable.
bool TraceCase(const std::string& pluginFile, Case c, bool floor, int runs,
               const std::vector<SlotEntry>& slots) {
  const char* name = floor ? "floor" : "plugin";
  std::unique_ptr<Session> session =
      floor ? OpenFloor(nullworld::Table(), false) : OpenPluginFile(pluginFile, nullworld::Table());
  const Subject& subject = session->subject();
  Prepare(c, subject, kWindowFleet);
  const std::uintptr_t handler = HandlerAddress(c, subject);
  const Module* own = FindModule(handler);
  std::vector<Path> paths;
  for (int run = 0; run <= runs; ++run) {
    RecordRun(c, subject);
    paths.push_back(Walk(handler, slots));
    if (NeedsRestore(c)) Restore(c, subject, kWindowFleet);
    if (!paths.back().error.empty()) {
      std::printf("error %s %s: %s\n", CaseName(c), name, paths.back().error.c_str());
      return false;
    }
  }
  const Path& first = paths.front();
  const Path& steady = paths.back();
  bool same = true;
  for (std::size_t run = 1; run + 1 < paths.size(); ++run) {
    if (paths[run].addresses != steady.addresses || paths[run].hostCalls != steady.hostCalls) {
      std::printf("unstable %s %s: run %zu took %zu instructions, run %zu took %zu\n", CaseName(c),
                  name, run, paths[run].addresses.size(), paths.size() - 1,
                  steady.addresses.size());
      same = false;
    }
  }
  Tally tally = Count(steady, own);
  Tally firstTally = Count(first, own);
  if (tally.program != 0) {
    std::printf("error %s %s: %llu instructions in this program outside the null world's slots\n",
                CaseName(c), name, static_cast<unsigned long long>(tally.program));
    same = false;
  }
  std::printf(
      "count %s %s %d own=%llu system=%llu unattributed=%llu host=%llu first_own=%llu "
      "first_system=%llu\n",
      CaseName(c), name, kWindowFleet, static_cast<unsigned long long>(tally.own),
      static_cast<unsigned long long>(tally.system),
      static_cast<unsigned long long>(tally.unattributed),
      static_cast<unsigned long long>(steady.host), static_cast<unsigned long long>(firstTally.own),
      static_cast<unsigned long long>(firstTally.system + firstTally.unattributed));
  for (const auto& [module, count] : tally.byModule) {
    std::printf("module %s %s %s %llu\n", CaseName(c), name, module.c_str(),
                static_cast<unsigned long long>(count));
  }
  if (!floor) PrintPath(c, steady, own);
  return same;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  CLI::App app{
      "Counts the instructions that the Windows plug-in file and its floors execute in "
      "each benchmark case, single-stepped with the trap flag."};
  std::string pluginFile = VANTOREL_PLUGIN_FILE;
  int runs = 3;
  std::vector<std::string> caseNames;
  app.add_option("--plugin", pluginFile, "the plug-in file")->capture_default_str();
  app.add_option("--runs", runs, "traced calls per case after the warm-up, compared")
      ->check(CLI::Range(2, 100))
      ->capture_default_str();
  app.add_option("--case", caseNames, "only these cases (default: all)");
  CLI11_PARSE(app, argc, argv);

  std::vector<bench::Case> cases;
  for (const std::string& name : caseNames) {
    std::optional<bench::Case> c = bench::ParseCase(name);
    if (!c) {
      std::fprintf(stderr, "no case %s\n", name.c_str());
      return 2;
    }
    cases.push_back(*c);
  }
  if (cases.empty()) cases.assign(std::begin(bench::kCases), std::end(bench::kCases));

  bench::steps.resize(bench::kStepCapacity);
  AddVectoredExceptionHandler(1, bench::OnSingleStep);
  const std::vector<bench::SlotEntry> slots = bench::SlotEntries();
  bool ok = true;
  for (bench::Case c : cases) {
    for (bool floor : {false, true}) {
      ok = bench::TraceCase(pluginFile, c, floor, runs, slots) && ok;
    }
  }
  std::fflush(stdout);
  return ok ? 0 : 1;
}
