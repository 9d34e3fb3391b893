// The stand-in host's own checks on a loaded plug-in, and its loader.
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

#include "tests/host/slot_callers.h"
#include "validator/checks/plugin_fixture.h"

namespace standin::testing {

// The fixtures the host's tests share with the validator's checks.
using namespace validator::checks;
using validator::checks::Describe;  // not the host's, of allocation counts
namespace {

// The stand-in host's own checks.

// A slot the stand-in host does not answer gives 0 and is not judged: no
// violation, but a note of the slot, which a check reports as not judged.
TEST(StandInHostUnansweredSlots, AreNotedNotFlagged) {
  StandInHost host;
  host.Boot(VANTOREL_PLUGIN_FILE);
  // Called through the trap's own type: a call through any other is
  // undefined, and the sanitizer build stops at it.
  using Unused = std::int32_t(VANTOREL_CDECL*)();
  EXPECT_EQ(reinterpret_cast<Unused>(host.table().slot[300])(), 0);
  reinterpret_cast<Unused>(host.table().slot[1])();
  reinterpret_cast<Unused>(host.table().slot[300])();
  EXPECT_TRUE(host.violations().empty());
  EXPECT_EQ(host.UnansweredText(),
            "slots 1 and 300 are not answered by this stand-in host: not judged");
  EXPECT_EQ(host.SlotCalls(300).size(), 2u) << "every call stays in the record";
}

// A slot called on a thread other than the host's touches nothing of the
// host's: it is answered 0, the plug-in's outputs stay as they were, no call
// is recorded. The host's thread reports it at the end of its next call into
// the plug-in, once per slot.
TEST_F(PluginTest, ASlotCalledFromAnotherThreadIsAViolationThatTouchesNothing) {
  std::int32_t result = -1, first = -1, second = -1;
  auto calls = [&] {
    result = slot::GetKeyBinding(host, vantorel::MakeTag("atch"), &first, &second);
    using Unused = std::int32_t(VANTOREL_CDECL*)();
    reinterpret_cast<Unused>(host.table().slot[300])();
  };
  std::thread(calls).join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(second, -1);
  EXPECT_TRUE(host.events().empty()) << Describe(host.events());
  EXPECT_TRUE(host.violations().empty());

  host.TimeSlice();
  std::thread(calls).join();
  host.TimeSlice();
  ASSERT_EQ(host.violations().size(), 2u);  // in slot order
  EXPECT_TRUE(IsViolation(
      host.violations()[0],
      Violation::Of("unexpected host slot 300 called from another thread").Concerning(300)));
  EXPECT_EQ(host.violations()[1].slot, vantorel::slots::kGetKeyBinding);
  EXPECT_EQ(host.violations()[1].Sentence(),
            "host slot 359 GetKeyBinding called from another thread, not the one the host calls "
            "the plug-in on; the host answered 0 and did nothing: it takes calls on its own "
            "thread only");
  expectedViolations = 2;
}

// An event listener hears what its filter lets through, in the order the
// host tells them, and nothing once removed; one without a filter hears all.
// The flight's listeners rely on it to be told of few of a frame's calls.
TEST_F(LoadedPluginTest, AnEventListenerHearsTheEventsItsFilterLetsThrough) {
  namespace slots = vantorel::slots;
  using Filter = StandInHost::EventFilter;
  struct Case {
    const char* what;
    Filter filter;
  };
  const Case cases[] = {
      {"everything", Filter::All()},
      {"two slots", Filter::Slots({slots::kSetObjectName, slots::kShowMessage}, false, false)},
      {"callbacks and a slot", Filter::Slots({slots::kGetUserAircraft}, true, false)},
      {"exports alone", Filter::Slots({}, false, true)},
  };
  std::vector<std::vector<HostEvent>> heard(std::size(cases));
  std::vector<int> listeners;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    listeners.push_back(host.AddEventListener(
        [&heard, i](const HostEvent& event) { heard[i].push_back(event); }, cases[i].filter));
  }
  host.InitPrivate(StandInHost::kReferenceNumber);
  host.Init(StandInHost::kInitValue);
  for (int frame = 0; frame < 3; ++frame) host.TimeSlice();
  void* glider = NewGlider(host);
  slot::SetObjectName(host, HandleOf(glider), "GLD1", "GLD1");
  slot::ShowMessage(host, "GLIDER DETACHED", 1);
  const std::size_t recorded = host.events().size();
  for (int listener : listeners) host.RemoveEventListener(listener);
  host.TimeSlice();

  EXPECT_EQ(heard[0].size(), recorded) << "every event, none after the removal";
  auto texts = [](const std::vector<HostEvent>& events) {
    std::vector<std::string> lines;
    for (const HostEvent& event : events) lines.push_back(event.ToString());
    return lines;
  };
  for (std::size_t i = 1; i < std::size(cases); ++i) {
    std::vector<HostEvent> expected;
    for (const HostEvent& event : heard[0]) {
      if (cases[i].filter.Hears(event)) expected.push_back(event);
    }
    EXPECT_FALSE(expected.empty()) << cases[i].what;
    EXPECT_EQ(texts(heard[i]), texts(expected)) << cases[i].what;
  }
}

TEST(PluginLibrary, AMissingFileIsAnErrorThatNamesIt) {
  StandInHost host;
  try {
    host.Load("/nonexistent/Nothing.so");
    FAIL() << "loaded a file that does not exist";
  } catch (const PluginLoadError& error) {
    EXPECT_NE(std::string(error.what()).find("/nonexistent/Nothing.so"), std::string::npos)
        << error.what();
  }
}

#if !defined(_WIN32)
// The unload tells whether the plug-in left the process: here the test's own
// reference keeps it loaded, and once that is given back the next load's
// unload takes it out.
TEST(PluginLibrary, OneStillLoadedAfterTheUnloadIsNamed) {
  std::unique_ptr<PluginLibrary> library = PluginLibrary::Open(VANTOREL_PLUGIN_FILE);
  void* held = dlopen(PluginLibrary::FileToLoad(VANTOREL_PLUGIN_FILE).c_str(), RTLD_NOW);
  ASSERT_NE(held, nullptr) << dlerror();
  std::string why;
  EXPECT_FALSE(library->Unload(&why));
  EXPECT_EQ(why, std::string(VANTOREL_PLUGIN_FILE) + ": the plug-in stayed loaded after dlclose");
  dlclose(held);

  std::unique_ptr<PluginLibrary> again = PluginLibrary::Open(VANTOREL_PLUGIN_FILE);
  why.clear();
  EXPECT_TRUE(again->Unload(&why)) << why;
  EXPECT_EQ(dlopen(PluginLibrary::FileToLoad(VANTOREL_PLUGIN_FILE).c_str(), RTLD_NOW | RTLD_NOLOAD),
            nullptr);
}
#endif

}  // namespace
}  // namespace standin::testing
