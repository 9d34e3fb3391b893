// The plug-in's own memory under the page heap (host/memory/allocation_watch.h):
// a use of the plug-in as in a flight, every block it allocates placed
// against an inaccessible page and every block it frees kept closed for a
// while, names no block written past its end, used after free, freed twice
// or not from any heap. The page heap is on in every check; this one says
// what it held, and says SKIP where it is off.
#include <string>

#include "runner/flight/ui_driver.h"
#include "validator/checks/check_options.h"
#include "validator/checks/check_registry.h"
#include "validator/checks/plugin_fixture.h"

namespace validator::checks {

// The stand-in host; the fixtures the checks share with the host's own
// tests are in this namespace.
using namespace standin;

namespace {

std::string KiB(std::size_t bytes) { return std::to_string((bytes + 1023) / 1024) + " KiB"; }

VANTOREL_CHECK(Contract, ContractMemory, EveryBlockIsUsedWithinItsBoundsAndFreedOnce,
               "a flight's use with the page heap: no block of the plug-in's is written "
               "past its end or used after free, none is freed twice, and nothing is freed "
               "that no heap gave (SKIP with --no-page-heap or under the sanitizers)") {
  if (!AllocationWatch::PageHeapAvailable()) {
    GTEST_SKIP() << "the page heap is off in the sanitizer builds, whose allocator checks the "
                    "plug-in's blocks itself";
  }
  if (!AllocationWatch::PageHeapInUse()) GTEST_SKIP() << "the page heap is off (--no-page-heap)";
  StandInHost host;
  host.Boot(PluginPath());
  SetUpUserInterface(host);
  host.TimeSlice();
  for (int count : {3, 1, 2, 0, 2}) {
    try {
      ChooseGliderCount(host, count);  // a plug-in with the options window builds a fleet
    } catch (const UiDriverError&) {
    }
    for (int frame = 0; frame < 4; ++frame) host.TimeSlice();
    host.KeyEvent(0, 0);
  }
  host.ResetFleet();
  host.TimeSlice();
  AllocationCounts counts = host.allocations().Counts();
  PageHeapUse use = AllocationWatch::PageHeap();
  host.Kill();
  host.Unload();
  std::string all;
  for (const Violation& violation : host.violations()) all += "\n  " + violation.Sentence();
  EXPECT_TRUE(all.empty()) << "expected no violation, got:" << all;
  ::testing::Test::RecordProperty(
      "note", std::to_string(counts.allocations) + " blocks in the page heap, " +
                  KiB(use.openBytes) + " of pages open before DLLKill, the quarantine at most " +
                  KiB(use.quarantinePeak));
}

}  // namespace
}  // namespace validator::checks
