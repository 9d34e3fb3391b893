// The contract any plug-in of this host must honour, whatever it does: the
// file loads with the five exports, DLLInit stays within the records it is
// handed and has every handler in place before it calls RegisterWindowKind,
// and the stand-in host and its contract monitor flag nothing under scripted
// use (the shipped scenarios' flights), under random use, and over many
// loads.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "abi/exports.h"
#include "host/core/contract_monitor.h"
#include "runner/flight/flight.h"
#include "runner/flight/ui_driver.h"
#include "runner/scenario/scenario_parser.h"
#include "validator/checks/check_options.h"
#include "validator/checks/check_registry.h"
#include "validator/checks/plugin_fixture.h"
#include "validator/memory_use.h"
#include "validator/random_use.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace validator::checks {

// The stand-in host; the fixtures the checks share with the host's own
// tests are in this namespace.
using namespace standin;

namespace {

std::string Joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& text : texts) all += (all.empty() ? "" : ", ") + text;
  return all.empty() ? "(none)" : all;
}

std::string Violations(const StandInHost& host) {
  std::string all;
  for (const Violation& violation : host.violations()) all += "\n  " + violation.Sentence();
  return all;
}

static_assert(std::size(vantorel::kPluginExportNames) == 5, "the texts here count five exports");

// The exports of the file that the loader finds by name.
std::vector<std::string> MissingExports(const std::string& given, std::string* error) {
  std::vector<std::string> missing;
  const std::string path = PluginLibrary::FileToLoad(given);
#if defined(_WIN32)
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) {
    *error = "the loader refused it (error " + std::to_string(GetLastError()) + ")";
    return missing;
  }
  for (const char* name : vantorel::kPluginExportNames) {
    if (GetProcAddress(module, name) == nullptr) missing.push_back(name);
  }
  FreeLibrary(module);
#else
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    *error = std::string("the loader refused it: ") + dlerror();
    return missing;
  }
  for (const char* name : vantorel::kPluginExportNames) {
    if (dlsym(module, name) == nullptr) missing.push_back(name);
  }
  dlclose(module);
#endif
  return missing;
}

VANTOREL_CHECK(Contract, ContractLoad, TheFileLoadsWithTheFiveExports,
               "the system's loader takes the file, and the five exports are found by name") {
  std::string error;
  std::vector<std::string> missing = MissingExports(PluginPath(), &error);
  if (!error.empty()) FAIL() << "expected the file to load, got: " << error;
  if (!missing.empty()) {
    ADD_FAILURE() << "expected the five exports "
                  << Joined({std::begin(vantorel::kPluginExportNames),
                             std::end(vantorel::kPluginExportNames)})
                  << "; missing: " << Joined(missing);
  }
}

VANTOREL_CHECK(Contract, ContractLoad, ItBootsAndUnloadsCompletely,
               "load, DLLInitPrivate, DLLInit, DLLKill and unload keep the contract, and "
               "the file leaves the process") {
  StandInHost host;
  host.Boot(PluginPath());
  host.Kill();
  host.Unload();
  if (!host.violations().empty())
    ADD_FAILURE() << "expected no violation, got:" << Violations(host);
}

// DLLInit is handed the information record and the callback table with the
// host's own bytes around and between them.
class ContractBoot : public LoadedPluginTest {
 protected:
  void SetUp() override {
    LoadedPluginTest::SetUp();
    host.InitPrivate(StandInHost::kReferenceNumber);
  }
};

VANTOREL_CHECK_F(Contract, ContractBoot, DLLInitWritesTheInfoRecordWithinItsBounds,
                 "DLLInit writes nothing past the information record, and each text it writes "
                 "ends within its field") {
  host.Init(StandInHost::kInitValue);
  const std::uint8_t* bytes = host.infoBytes();
  for (std::size_t i = sizeof(vantorel::PluginInfo); i < StandInHost::kInfoBytes; ++i) {
    ASSERT_EQ(int(bytes[i]), int(StandInHost::HostInfoByte(i)))
        << "expected the host's byte past the information record at offset " << i << " untouched";
  }
  // A text field the plug-in wrote ends within the field.
  const char* names[] = {"name", "copyright", "author", "version", "email"};
  for (std::size_t field = 0; field < 5; ++field) {
    std::size_t from = field * vantorel::kPluginInfoTextSize;
    bool written = false, terminated = false;
    for (std::size_t i = from; i < from + vantorel::kPluginInfoTextSize; ++i) {
      written = written || bytes[i] != StandInHost::HostInfoByte(i);
      if (bytes[i] == 0) {
        terminated = true;
        break;
      }
    }
    if (written && !terminated)
      ADD_FAILURE() << "expected the " << names[field] << " field to end with a 0 within its "
                    << vantorel::kPluginInfoTextSize << " bytes";
  }
}

VANTOREL_CHECK_F(Contract, ContractBoot, DLLInitLeavesTheHostsOwnCallbackEntries,
                 "DLLInit changes no callback entry but the eight handlers'") {
  host.Init(StandInHost::kInitValue);
  const auto* entries = reinterpret_cast<const vantorel::HostCallbackEntry*>(&host.callbacks());
  for (std::size_t i = 0; i < vantorel::kPluginCallbackEntries; ++i) {
    if (std::any_of(std::begin(vantorel::kPluginCallbackList),
                    std::end(vantorel::kPluginCallbackList),
                    [&](const vantorel::CallbackEntryName& handler) {
                      return std::size_t(handler.entry) == i;
                    }))
      continue;
    EXPECT_EQ(reinterpret_cast<const void*>(entries[i]),
              reinterpret_cast<const void*>(StandInHost::HostCallbackValue(i)))
        << "expected the host's own callback entry " << i << " untouched";
  }
}

VANTOREL_CHECK_F(Contract, ContractBoot, EveryHandlerIsInPlaceBeforeDLLInitCallsSlot5,
                 "when DLLInit calls slot 5, the handlers it installs are in place already") {
  const auto* entries = reinterpret_cast<const vantorel::HostCallbackEntry*>(&host.callbacks());
  std::vector<vantorel::HostCallbackEntry> atAnnouncement;
  int listener = host.AddEventListener([&](const HostEvent& event) {
    if (event.kind == HostEvent::Kind::kSlot &&
        event.number == vantorel::slots::kRegisterWindowKind && atAnnouncement.empty()) {
      // The table as DLLInit has it now (the host lends it for that call).
      const auto* lent = reinterpret_cast<const vantorel::HostCallbackEntry*>(&host.callbacks());
      for (const auto& handler : vantorel::kPluginCallbackList) {
        atAnnouncement.push_back(lent[handler.entry]);
      }
    }
  });
  host.Init(StandInHost::kInitValue);
  host.RemoveEventListener(listener);
  if (atAnnouncement.empty()) return;  // DLLInit did not call RegisterWindowKind
  std::vector<std::string> late;
  for (std::size_t k = 0; k < std::size(vantorel::kPluginCallbackList); ++k) {
    const vantorel::CallbackEntryName& handler = vantorel::kPluginCallbackList[k];
    if (atAnnouncement[k] != entries[handler.entry]) late.push_back(handler.name);
  }
  if (!late.empty())
    ADD_FAILURE() << "expected every handler in place when DLLInit calls slot "
                  << vantorel::slots::kRegisterWindowKind
                  << " (RegisterWindowKind); installed after it: " << Joined(late);
}

// Scripted use: each shipped scenario flown through the plug-in, watched by
// the contract monitor. Whether the flight meets the scenario's expectations
// is the plug-in's behaviour, not its contract.
class ContractScriptedUse : public ::testing::TestWithParam<std::string> {};

VANTOREL_CHECK_P(Contract, ContractScriptedUse, TheFlightKeepsTheContract,
                 "a shipped scenario flown through the plug-in breaks no rule of the host's "
                 "interface (actions it does not offer are skipped)") {
  runner::Scenario scenario = runner::LoadScenario(GetParam());
  runner::FlightOptions options;
  options.plugin = PluginPath();
  // The scenarios are written for the project's plug-in; another offers
  // other menus and windows, and only the contract is judged here.
  options.skipUnplayableActions = true;
  options.vantorelRules = false;
  runner::FlightRecord record = runner::FlyScenario(scenario, options);
  if (!record.skippedActions.empty()) {
    ::testing::Test::RecordProperty(
        "note", std::to_string(record.skippedActions.size()) +
                    " actions skipped, the first: " + record.skippedActions.front());
  }
  std::string all;
  for (const Violation& violation : record.violations) all += "\n  " + violation.Sentence();
  if (!record.violations.empty())
    ADD_FAILURE() << "expected no contract violation in " << GetParam() << ", got:" << all;
  else if (!record.unanswered.empty())
    GTEST_SKIP() << record.unanswered;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ContractScriptedUse,
                         ::testing::ValuesIn(validator::ScenarioFiles()), validator::ScenarioName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ContractScriptedUse);

// Random use: bounded sequences of host events, the contract fuzzer's host
// script; a finding is shrunk, saved, and named with its replay command.
VANTOREL_CHECK(Contract, ContractRandomUse, BoundedRandomSequencesKeepTheContract,
               "random sequences of host events break no rule of the host's interface; a "
               "finding is shrunk and saved for replay") {
  const validator::CheckOptions& options = validator::Options();
  validator::RandomUseResult result =
      validator::RunRandomUse(PluginPath(), options, validator::Rules::kContract);
  ::testing::Test::RecordProperty("note", result.summary);
  if (!result.finding.empty())
    ADD_FAILURE() << result.finding;
  else if (!result.unanswered.empty())
    GTEST_SKIP() << result.unanswered;
}

// Many loads: load, boot, use (a fleet built, frames, a key, the fleet taken
// down) and unload a thousand times in one process; the process grows by no
// more than noise (validator/memory_use.h has the allowances, and the check's
// note prints each measure beside its own) and keeps nothing of the plug-in
// mapped.
VANTOREL_CHECK_RUNS_ALONE(ContractManyLoads,
                          AThousandLoadsGrowTheProcessWithinItsAllowanceAndUnloadCompletely,
                          "it measures what the process holds before and after");
VANTOREL_CHECK(Contract, ContractManyLoads,
               AThousandLoadsGrowTheProcessWithinItsAllowanceAndUnloadCompletely,
               "a thousand loads, uses and unloads in one process: every unload complete, "
               "and the process grows by no more than its allowance (" +
                   std::to_string(validator::kHeapGrowthAllowed / 1024) + " KiB of heap, " +
                   std::to_string(validator::kResidentGrowthAllowedKiB) +
                   " KiB resident, no mapped region)") {
  constexpr int kWarmUp = 20;
  constexpr int kLoads = 1000;
  std::string path = PluginPath();
  validator::MemoryUse before;
  for (int i = 0; i < kWarmUp + kLoads; ++i) {
    if (i == kWarmUp) before = validator::MeasureMemoryUse();
    StandInHost host;
    host.Boot(path);
    SetUpUserInterface(host);
    host.TimeSlice();
    try {
      ChooseGliderCount(host, 2);  // a plug-in with the options window builds a fleet
    } catch (const UiDriverError&) {
    }
    host.TimeSlice();
    host.TimeSlice();
    host.KeyEvent(0, 0);
    // A plug-in may leave its fleet's memory to the process at unload; a
    // host that takes the fleet down first must get all of it back.
    host.ResetFleet();
    host.Kill();
    host.Unload();
    if (!host.violations().empty())
      FAIL() << "load " << i + 1 << ": expected no violation, got:" << Violations(host);
  }
  if (validator::kSanitized) {
    ::testing::Test::RecordProperty("note", std::to_string(kLoads) +
                                                " loads; memory not measured under the "
                                                "sanitizers, which keep freed memory aside");
    return;
  }
  validator::MemoryUse after = validator::MeasureMemoryUse();
  std::string figures = validator::CompareMemoryUse(before, after, kLoads);
  ::testing::Test::RecordProperty("note", figures);
  if (!validator::GrewWithin(before, after)) {
    ADD_FAILURE() << "expected growth within the allowance, got " << figures;
  }
}

// A long flight: the plug-in used as in a flight (a fleet built where it has
// the options window, frames, now and then a key), the host's record cleared
// as a long flight clears it. The heap at the end against a quarter of the
// way in: a plug-in that keeps what it allocates grows without end.
VANTOREL_CHECK_RUNS_ALONE(ContractLongFlight, MemoryDoesNotKeepGrowing,
                          "it measures the process's heap");
VANTOREL_CHECK(Contract, ContractLongFlight, MemoryDoesNotKeepGrowing,
               "a long flight of frames and key presses: the process's heap does not keep "
               "growing (a warning, a failure with --strict)") {
  // Under the sanitizers the heap is not measured: a short flight serves.
  const int kFrames = validator::kSanitized ? 2000 : 20000;
  StandInHost host;
  host.Boot(PluginPath());
  SetUpUserInterface(host);
  host.TimeSlice();
  try {
    ChooseGliderCount(host, 2);
  } catch (const UiDriverError&) {
  }
  validator::MemoryUse quarter;
  for (int frame = 1; frame <= kFrames; ++frame) {
    if (frame == kFrames / 4) quarter = validator::MeasureMemoryUse();
    host.TimeSlice();
    if (frame % 500 == 0) host.KeyEvent(14, (frame / 500) % 2);
    host.ClearEvents();
  }
  validator::MemoryUse end = validator::MeasureMemoryUse();
  host.Kill();
  host.Unload();
  if (!host.violations().empty()) FAIL() << "expected no violation, got:" << Violations(host);
  if (validator::kSanitized) {
    ::testing::Test::RecordProperty("note", std::to_string(kFrames) +
                                                " frames; memory not measured under the "
                                                "sanitizers, which keep freed memory aside");
    return;
  }
  std::int64_t grown = end.heapBytes - quarter.heapBytes;
  std::string figures = std::to_string(kFrames) + " frames: heap in use " +
                        std::to_string(quarter.heapBytes) + " -> " + std::to_string(end.heapBytes) +
                        " bytes from a quarter of the way in";
  ::testing::Test::RecordProperty("note", figures);
  if (grown > 64 * 1024) {
    ::testing::Test::RecordProperty(
        "warn", "the heap grew by " + std::to_string(grown) +
                    " bytes over the last three quarters of a long flight (" + figures +
                    "): memory that keeps growing ends a long session");
  }
}

}  // namespace
}  // namespace validator::checks
