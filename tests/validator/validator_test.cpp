// The validator against plug-ins that break the contract: each fault of the
// faulty plug-in (tests/plugins/faulty_plugin, its fault picked through the
// environment) and the broken plug-in's missing exports are reported by the
// check that should report them, a crash and a hang are reported with the
// handler and slot they happened in while the run carries on, a finding of
// random use replays from its saved script (and a crash or hang in replay is
// reported too), and bad input is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fleet/glider_record.h"
#include "tests/plugins/faulty_plugin/expected_messages.h"
#include "tests/plugins/faulty_plugin/faults.h"
#include "tests/test_paths.h"
#include "validator/checks/fleet_test_support.h"
#include "validator/memory_use.h"
#include "validator/shell_word.h"

// The checks' own copy of the glider record's layout, which they find the
// plug-in's glider array by, is the plug-in's.
static_assert(validator::checks::kGliderRecordBytes == sizeof(vantorel::GliderRecord));
static_assert(validator::checks::kGliderNameOffset == offsetof(vantorel::GliderRecord, name));
static_assert(std::string_view(validator::checks::kGliderNameFormat) ==
              vantorel::kGliderNameFormat);

#if !defined(_WIN32)
#include <sys/wait.h>

#include <nlohmann/json.hpp>

namespace standin::testing {

// The fixtures the host's tests share with the validator's checks.
using namespace validator::checks;
namespace {

using faulty::Fault;

struct Outcome {
  int status = -1;
  std::string output;
};

// Runs the validator with `arguments`, the faulty plug-in's fault set; the
// output is stdout and stderr, or stdout alone.
Outcome Validator(const std::string& arguments, Fault fault = Fault::kNone,
                  bool withStderr = true) {
  std::string command = std::string(faulty::kFaultVariable) + "=" +
                        std::to_string(static_cast<int>(fault)) + " " + VANTOREL_VALIDATE_PROGRAM +
                        " " + arguments + (withStderr ? " 2>&1" : " 2>/dev/null");
  Outcome run;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.output.append(buffer, n);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string Faulty() { return FaultyPluginPath(); }

struct FaultCase {
  const char* name;
  Fault fault;
  const char* only;         // the check that must report it
  const char* status;       // FAIL, CRASHED, TIMEOUT
  const char* expected;     // part of its message
  const char* also = "";    // and another part
  const char* detail = "";  // and a third
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// A fault that fails its check with the message the host's own test expects
// (tests/plugins/faulty_plugin/expected_messages.h), and a detail the validator's
// report holds besides.
FaultCase Failed(Fault fault, const char* only, const char* detail = "") {
  const faulty::ExpectedMessage& message = faulty::ExpectedMessageOf(fault);
  return {message.name, fault, only, "FAIL", message.text, message.also, detail};
}

class ValidatorFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ValidatorFaultTest, IsReportedByItsCheck) {
  const FaultCase& c = GetParam();
  Outcome run =
      Validator("validate " + Faulty() + " --hang-after 2 --only '" + c.only + "'", c.fault);
  EXPECT_EQ(run.status, 1) << run.output;
  std::string line = std::string(c.status);
  EXPECT_NE(run.output.find(line), std::string::npos)
      << "expected a " << c.status << " line, got:\n"
      << run.output;
  EXPECT_NE(run.output.find(c.expected), std::string::npos)
      << "expected \"" << c.expected << "\", got:\n"
      << run.output;
  EXPECT_NE(run.output.find(c.also), std::string::npos) << "expected \"" << c.also << "\", got:\n"
                                                        << run.output;
  EXPECT_NE(run.output.find(c.detail), std::string::npos)
      << "expected \"" << c.detail << "\", got:\n"
      << run.output;
  EXPECT_NE(run.output.find("reproduce: "), std::string::npos) << run.output;
}

constexpr const char* kRandomUse = "ContractRandomUse";
// Random use at the behaviour level, held to Vantorel's own rules too.
constexpr const char* kVantorelRandomUse = "^RandomUse.BoundedRandomSequencesKeepVantorelsRules$";

// AddressSanitizer takes a bad access first, reports it and aborts: the
// crash is then SIGABRT, still in the same handler and slot.
#if defined(__SANITIZE_ADDRESS__)
#define VANTOREL_SEGV(address) ""
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTOREL_SEGV(address) ""
#endif
#endif
#ifndef VANTOREL_SEGV
#define VANTOREL_SEGV(address) "SIGSEGV at address " address ", instruction "
#endif

INSTANTIATE_TEST_SUITE_P(
    FaultyPlugin, ValidatorFaultTest,
    ::testing::Values(
        Failed(Fault::kAddressForHandle, kRandomUse), Failed(Fault::kPushAfterRelease, kRandomUse),
        Failed(Fault::kReleaseWithoutZeroing, kRandomUse), Failed(Fault::kReleaseTwice, kRandomUse),
        Failed(Fault::kPushBeforeIntoTheWorld, kRandomUse),
        Failed(Fault::kTwoNames, kVantorelRandomUse), Failed(Fault::kWriteAfterRelease, kRandomUse),
        Failed(Fault::kFourGliders, kVantorelRandomUse),
        Failed(Fault::kForeignText, kVantorelRandomUse),
        Failed(Fault::kKeyEventAnswersTwo, kVantorelRandomUse),
        Failed(Fault::kRefAndPositionSwapped, kRandomUse),
        FaultCase{"UnsetCallback", Fault::kUnsetCallback, kRandomUse, "FAIL",
                  "the plug-in installed no SetUpMenus handler (callback entry 51 still holds "
                  "the host's own value)"},
        FaultCase{"Slot5BeforeCallbacks", Fault::kSlot5BeforeCallbacks,
                  "ContractBoot.EveryHandlerIsInPlaceBeforeDLLInitCallsSlot5", "FAIL",
                  "installed after it: RegisterKeyCommands, ResetFleet, ForwardObjectWord, "
                  "CreateWindowObject, HandleTimeSlice, HandleUiEvent, HandleKeyEvent, "
                  "SetUpMenus"},
        FaultCase{"BadPointerToHost", Fault::kBadPointerToHost, kRandomUse, "CRASHED",
                  "in HandleTimeSlice (frame 1), serving slot 119 SetObjectPosition(raw 0x",
                  VANTOREL_SEGV("0x00000010")},
        FaultCase{"CrashInHandler", Fault::kCrashInHandler, kRandomUse, "CRASHED",
                  VANTOREL_SEGV("0x00000000"), "in HandleTimeSlice (frame 1)"},
        FaultCase{"HangInHandler", Fault::kHangInHandler, kRandomUse, "TIMEOUT",
                  "no end after 2 s, in HandleTimeSlice (frame 1)"},
        // The budget is judged on the calls of the checks run beside it.
        FaultCase{"SlowFrame", Fault::kSlowFrame, "ContractRandomUse|ContractCost.NoCall",
                  "FAIL     ContractCost.NoCallTakesLongerThanAFrame", "HandleTimeSlice took ",
                  "longer than the budget of 16.6667 ms"}),
    [](const auto& param) { return std::string(param.param.name); });

// The faults of the call itself. Each time-slice fault is committed in every
// frame of a whole scripted flight, which the host flies to its end with its
// own state put back after each call: the check fails, it does not crash.
// The faulty plug-in binds no keys, so the flight sends it no key events:
// the stdcall key handler is found by random use.
constexpr const char* kScriptedFlight = "ContractScriptedUse.TheFlightKeepsTheContract/default$";

INSTANTIATE_TEST_SUITE_P(
    CallFaults, ValidatorFaultTest,
    ::testing::Values(
        Failed(Fault::kEbxChanged, kScriptedFlight), Failed(Fault::kEsiChanged, kScriptedFlight),
        Failed(Fault::kEdiChanged, kScriptedFlight), Failed(Fault::kEbpChanged, kScriptedFlight),
        Failed(Fault::kStdcallKeyHandler, kRandomUse),
        Failed(Fault::kDirectionFlagSet, kScriptedFlight),
        // A fresh process, the validator's, runs with the x87 unit and MXCSR
        // as the system sets them up.
        Failed(Fault::kX87RoundingChanged, kScriptedFlight, "0x037f before, 0x0f7f after"),
        Failed(Fault::kX87PrecisionChanged, kScriptedFlight,
               "0x037f before, 0x007f after (precision 64 -> 24 bits)"),
        Failed(Fault::kX87ValueLeft, kScriptedFlight),
        Failed(Fault::kFlushToZeroSet, kScriptedFlight, "0x1f80 before, 0x9f80 after"),
        Failed(Fault::kSlotFromAnotherThread, kRandomUse)),
    [](const auto& param) { return std::string(param.param.name); });

// The faults of the plug-in's own memory, named by the page heap at the
// call (FAIL) or at the instruction, where the process ends (CRASHED); the
// reason is the JSON's too. The sanitizer builds leave the page heap off.
class ValidatorMemoryFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ValidatorMemoryFaultTest, IsNamedAtTheContractLevelAndInTheJson) {
  if (validator::kSanitized) GTEST_SKIP() << "the page heap is off under the sanitizers";
  const FaultCase& c = GetParam();
  Outcome run = Validator(
      "validate " + Faulty() + " --level contract --only '" + c.only + "' --sequences 2 --json -",
      c.fault, false);
  EXPECT_EQ(run.status, 1) << run.output;
  nlohmann::json results = nlohmann::json::parse(run.output, nullptr, false);
  ASSERT_FALSE(results.is_discarded()) << run.output;
  std::string message;
  for (const auto& check : results["checks"]) {
    if (check["name"] == "ContractRandomUse.BoundedRandomSequencesKeepTheContract") {
      EXPECT_EQ(check["status"], c.status) << check;
      message = check["message"];
    }
  }
  EXPECT_NE(message.find(c.expected), std::string::npos)
      << "expected \"" << c.expected << "\", got:\n"
      << message;
  EXPECT_NE(message.find(c.also), std::string::npos) << "expected \"" << c.also << "\", got:\n"
                                                     << message;
}

FaultCase Crashed(const faulty::ExpectedMessage& message) {
  return {message.name, message.fault, kRandomUse, "CRASHED", message.text, message.also};
}

INSTANTIATE_TEST_SUITE_P(MemoryFaults, ValidatorMemoryFaultTest,
                         ::testing::Values(Failed(Fault::kWritePastTheEnd, kRandomUse),
                                           Failed(Fault::kFreeTwice, kRandomUse),
                                           Failed(Fault::kFreeNotFromTheHeap, kRandomUse),
                                           Crashed(faulty::kExpectedMemoryCrashes[0]),
                                           Crashed(faulty::kExpectedMemoryCrashes[1]),
                                           Crashed(faulty::kExpectedMemoryCrashes[2])),
                         [](const auto& param) { return std::string(param.param.name); });

// The process the plug-in shares with the host, compared by the stand-in
// host around every call and after DLLKill and the unload.
constexpr const char* kProcessCheck = "ContractProcess.TwoLivesLeaveTheProcessAsTheHostHadIt";

INSTANTIATE_TEST_SUITE_P(ProcessFaults, ValidatorFaultTest,
                         ::testing::Values(Failed(Fault::kWorkingFolderChanged, kProcessCheck),
                                           Failed(Fault::kUmaskChanged, kProcessCheck),
                                           Failed(Fault::kEnvironmentChanged, kProcessCheck),
                                           Failed(Fault::kNumericLocaleChanged, kProcessCheck),
                                           Failed(Fault::kAllSignalsBlocked, kProcessCheck),
                                           Failed(Fault::kHandlerLeftAfterUnload, kProcessCheck),
                                           Failed(Fault::kDescriptorPerLoad, kProcessCheck),
                                           Failed(Fault::kThreadLeftRunning, kProcessCheck)),
                         [](const auto& param) { return std::string(param.param.name); });

// A call that uses more of the stack than the host can spare fails the
// stack check, judged after the others on every call they made, and the
// check it was made in.
TEST(Validator, ACallThatUsesMoreThanHalfTheHostsStackFails) {
  if (validator::kSanitized) GTEST_SKIP() << "the stack is not measured under the sanitizers";
  Outcome run = Validator("validate " + Faulty() + " --only '" + std::string(kProcessCheck) +
                              "|ContractCost.EveryCallFits'",
                          Fault::kDeepStack);
  EXPECT_EQ(run.status, 1) << run.output;
  for (const char* expected :
       {"FAIL     ContractCost.EveryCallFitsInHalfTheHostsStack", "HandleTimeSlice used ",
        " KiB of stack in one call, more than 512 KiB: the host's thread "
        "has 1024 KiB in all",
        "FAIL     ContractProcess.", faulty::ExpectedMessageOf(Fault::kDeepStack).also}) {
    EXPECT_NE(run.output.find(expected), std::string::npos)
        << "expected \"" << expected << "\", got:\n"
        << run.output;
  }
}

// The contract level fails a plug-in that leaves its thread running, and
// the JSON results carry the reason.
TEST(Validator, AThreadLeftRunningFailsTheContractLevelWithItsReasonInTheJson) {
  Outcome run = Validator("validate " + Faulty() + " --level contract --json -",
                          Fault::kThreadLeftRunning, false);
  EXPECT_EQ(run.status, 1) << run.output;
  nlohmann::json results = nlohmann::json::parse(run.output, nullptr, false);
  ASSERT_FALSE(results.is_discarded()) << run.output;
  const char* expected = faulty::ExpectedMessageOf(Fault::kThreadLeftRunning).text;
  bool named = false;
  for (const auto& check : results["checks"]) {
    if (check["name"] == kProcessCheck) {
      EXPECT_EQ(check["status"], "FAIL") << check.dump();
      named = check["message"].get<std::string>().find(expected) != std::string::npos;
    }
  }
  EXPECT_TRUE(named) << "expected \"" << expected << "\" in " << kProcessCheck << ":\n"
                     << run.output;
}

// Changing the process and putting it back within the call (the locale, a
// thread started and joined, a file opened and closed) is no fault.
TEST(Validator, APluginThatUndoesWhatItChangesInTheProcessPassesTheContract) {
  Outcome run = Validator("validate " + Faulty() + " --level contract", Fault::kTidyProcessUse);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("FAIL"), std::string::npos) << run.output;
}

TEST(Validator, WithoutAFaultEveryContractCheckPasses) {
  Outcome run = Validator("validate " + Faulty() + " --level contract");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("FAIL"), std::string::npos) << run.output;
}

// Memory that keeps growing over a long flight is a warning: the run passes,
// unless --strict makes every warning a failure.
TEST(Validator, AHeapThatKeepsGrowingIsAWarningOrWithStrictAFailure) {
  if (validator::kSanitized) {
    GTEST_SKIP() << "the sanitizers keep freed memory aside and report the leak: the heap is "
                    "not measured";
  }
  const std::string longFlight = "validate " + Faulty() + " --only ContractLongFlight";
  Outcome run = Validator(longFlight, Fault::kGrowsEveryFrame);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("WARN     ContractLongFlight.MemoryDoesNotKeepGrowing"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("the heap grew by "), std::string::npos) << run.output;
  Outcome strict = Validator(longFlight + " --strict", Fault::kGrowsEveryFrame);
  EXPECT_EQ(strict.status, 1) << strict.output;
  Outcome clean = Validator(longFlight + " --strict");
  EXPECT_EQ(clean.status, 0) << clean.output;
}

// The border between the levels: what is Vantorel's own choice (its texts,
// its three gliders, one name per object, a key answer of 0 or 1) another
// plug-in may do otherwise and still pass the contract level.
TEST(Validator, VantorelsOwnRulesAreNoneOfTheContractLevel) {
  for (Fault fault :
       {Fault::kTwoNames, Fault::kFourGliders, Fault::kForeignText, Fault::kKeyEventAnswersTwo}) {
    Outcome run = Validator("validate " + Faulty() + " --level contract", fault);
    EXPECT_EQ(run.status, 0) << "fault " << int(fault) << ":\n" << run.output;
  }
}

// A slot the stand-in host does not answer is reported as not judged, not
// as a violation: the checks that met it are skipped, and the run passes.
TEST(Validator, ASlotTheHostDoesNotAnswerIsNotJudged) {
  Outcome run =
      Validator("validate " + Faulty() + " --level contract", Fault::kSlotOutsideTheContract);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("SKIP     ContractRandomUse"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("slot 1 is not answered by this stand-in host: not judged"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("FAIL"), std::string::npos) << run.output;
}

// The contract level holds every kind of use the contract is checked under,
// tables of cases among them; the behaviour level adds the behaviours.
TEST(Validator, TheContractLevelHoldsScriptedRandomAndRepeatedUse) {
  Outcome contract = Validator("validate " + Faulty() + " --level contract --list");
  ASSERT_EQ(contract.status, 0) << contract.output;
  for (const char* check : {"ContractLoad.", "ContractBoot.",
                            "Scenarios/ContractScriptedUse.TheFlightKeepsTheContract/",
                            "ContractRandomUse.", "ContractManyLoads."}) {
    EXPECT_NE(contract.output.find(check), std::string::npos)
        << "no " << check << " check at the contract level:\n"
        << contract.output;
  }
  EXPECT_EQ(contract.output.find("behaviour "), std::string::npos) << contract.output;
  Outcome behaviour = Validator("validate " + Faulty() + " --list");
  EXPECT_NE(behaviour.output.find("Scenarios/ContractScriptedUse."), std::string::npos);
  EXPECT_GT(behaviour.output.size(), contract.output.size());
}

TEST(Validator, ACrashAndAHangAreReportedAndTheOtherChecksGoOn) {
  for (Fault fault : {Fault::kCrashInHandler, Fault::kHangInHandler}) {
    Outcome run = Validator("validate " + Faulty() + " --level contract --hang-after 2", fault);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("PASS     ContractLoad.TheFileLoadsWithTheFiveExports"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(" passed, "), std::string::npos) << run.output;
  }
}

TEST(Validator, TheBrokenPluginsMissingExportsAreNamed) {
  Outcome run = Validator(std::string("validate ") + VANTOREL_BROKEN_PLUGIN_FILE +
                          " --only ContractLoad.TheFileLoads");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("FAIL     ContractLoad.TheFileLoadsWithTheFiveExports"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("missing: DLLInitPrivate, DLLKill, DLLGetReferenceNumber"),
            std::string::npos)
      << run.output;
}

// A file that does not load, or lacks an export, is one failure that says
// why; the checks that need the plug-in loaded are counted as not run.
TEST(Validator, AFileWithoutItsExportsIsOneFailureAndTheRestAreNotRun) {
  Outcome run = Validator(std::string("validate ") + VANTOREL_BROKEN_PLUGIN_FILE);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("FAIL     ContractLoad.TheFileLoadsWithTheFiveExports"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("FAIL     ContractLoad.ItBoots"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("checks not run: they need the plug-in loaded"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("contract: 0 passed, 1 failed, "), std::string::npos) << run.output;
  // Even when the load check is not among those asked for.
  Outcome only =
      Validator(std::string("validate ") + VANTOREL_BROKEN_PLUGIN_FILE + " --only ContractBoot");
  EXPECT_EQ(only.status, 1) << only.output;
  EXPECT_NE(only.output.find("missing: DLLInitPrivate, DLLKill, DLLGetReferenceNumber"),
            std::string::npos)
      << only.output;
  EXPECT_NE(only.output.find("contract: 0 passed, 1 failed, 3 not run"), std::string::npos)
      << only.output;
}

// --only and --skip choose what is printed, run and counted, the check that
// runs first to see the file load and the budgets judged after the others
// among them.
struct ChoiceCase {
  const char* name;
  std::string options;
  std::vector<std::string> printed;  // the checks printed, in order, each PASS
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class ValidatorChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ValidatorChoiceTest, PrintsRunsAndCountsOnlyTheChecksChosen) {
  const ChoiceCase& c = GetParam();
  Outcome run = Validator("validate " + Faulty() + " " + c.options + " -j 1");
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<std::string> printed;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    for (const char* status : {"PASS ", "WARN ", "FAIL ", "SKIP ", "CRASHED ", "NOT RUN "}) {
      if (line.rfind(status, 0) != 0) continue;
      std::size_t name = line.find_first_not_of(' ', std::strlen(status));
      printed.push_back(line.substr(name, line.find(' ', name) - name));
    }
  }
  EXPECT_EQ(printed, c.printed) << run.output;
  std::string counts = "contract: " + std::to_string(c.printed.size()) + " passed, 0 failed\n";
  EXPECT_NE(run.output.find(counts), std::string::npos) << "no '" << counts << "' in:\n"
                                                        << run.output;
}

const char* const kBootInfo = "ContractBoot.DLLInitWritesTheInfoRecordWithinItsBounds";
const char* const kBootEntries = "ContractBoot.DLLInitLeavesTheHostsOwnCallbackEntries";
const char* const kBootSlot5 = "ContractBoot.EveryHandlerIsInPlaceBeforeDLLInitCallsSlot5";
const char* const kCallBudget = "ContractCost.NoCallTakesLongerThanAFrame";

INSTANTIATE_TEST_SUITE_P(
    Choices, ValidatorChoiceTest,
    ::testing::Values(
        ChoiceCase{"OneSuite", "--only '^ContractBoot'", {kBootInfo, kBootEntries, kBootSlot5}},
        ChoiceCase{"OneSuiteLessOne",
                   "--only '^ContractBoot' --skip InfoRecord",
                   {kBootEntries, kBootSlot5}},
        ChoiceCase{"ACheckAndABudget",
                   "--only 'ContractBoot.DLLInitLeaves|ContractCost.NoCall'",
                   {kBootEntries, kCallBudget}}),
    [](const auto& param) { return std::string(param.param.name); });

// A behaviour check that a plug-in other than Vantorel stops short (it has
// no such menu entry, no such key) says what Vantorel would have done and
// what the plug-in did, never the test framework's words.
TEST(Validator, ABehaviourCheckStoppedShortSaysWhatVantorelWouldHaveDone) {
  struct Case {
    const char* check;
    const char* expected;
  };
  const Case cases[] = {
      {"^UiTest.FirstSelectionOpensOneVisibleWindowWithTheThreeCounts$",
       "Vantorel adds the entry 'gldw' to the menu 'plug' in SetUpMenus, which this check "
       "chooses; this plug-in does not: the menu bar has no entry 'gldw' in a menu 'plug'"},
      {"^KeyEventTest.KeysAreIgnoredWithoutAskingTheHostWhileNoGlidersAreRequested$",
       "Vantorel registers the key command 'atch' with a key bound to it, which this check "
       "presses; this plug-in does not: no key is bound to 'atch'"},
      {"^Scenarios/ScriptedUse.TheFlightMeetsItsScenarioAndVantorelsRules/menu_counts$",
       "Vantorel offers what the scenario's actions choose; this plug-in does not: "},
  };
  for (const Case& c : cases) {
    Outcome run = Validator("validate " + Faulty() + " --only '" + c.check + "'");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << c.check << ":\n" << run.output;
    EXPECT_EQ(run.output.find("C++ exception"), std::string::npos) << run.output;
  }
}

// --list shows what a run with the same choice would run.
TEST(Validator, ListsOnlyTheChecksChosen) {
  Outcome run = Validator("validate " + Faulty() + " --list --only '^ContractBoot'");
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* name : {kBootInfo, kBootEntries, kBootSlot5}) {
    EXPECT_NE(run.output.find(name), std::string::npos) << run.output;
  }
  EXPECT_EQ(run.output.find("ContractCost"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("ContractLoad"), std::string::npos) << run.output;
}

// --timeout bounds each call into the plug-in, not the check: a round of
// random use far longer than the limit, whose every call returns at once,
// passes.
TEST(Validator, ALongCheckWhoseCallsReturnIsNoHang) {
  Outcome run = Validator("validate " + Faulty() + " --only " + kRandomUse +
                          " --sequences 1500 --timeout 0.2");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("PASS     " + std::string(kRandomUse)), std::string::npos)
      << run.output;
}

// The plug-in named as a file of the current folder, the level spelled
// either way, and the results as JSON on standard output.
TEST(Validator, TakesABareFileNameEitherSpellingAndJsonOnStandardOutput) {
  std::filesystem::path plugin(Faulty());
  std::string command = "cd " + plugin.parent_path().string() + " && " +
                        std::string(faulty::kFaultVariable) + "=0 " + VANTOREL_VALIDATE_PROGRAM +
                        " validate " + plugin.filename().string() +
                        " --level behavior --only 'ContractLoad|ContractCost' --json - 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  nlohmann::json results = nlohmann::json::parse(output, nullptr, false);
  ASSERT_FALSE(results.is_discarded()) << "standard output is not JSON alone:\n" << output;
  EXPECT_EQ(results["level"], "behaviour");
  // The two ContractLoad checks, and the two budgets and the stack judged on
  // their calls (the stack skipped under the sanitizers, which the JSON
  // counts among the passed).
  EXPECT_EQ(results["passed"], 5) << output;
}

TEST(Validator, ARandomFindingReplaysFromItsSavedScript) {
  std::string findings = TempPath("validator_findings");
  std::filesystem::remove_all(findings);
  Outcome run =
      Validator("validate " + Faulty() + " --only " + kRandomUse + " --findings " + findings,
                Fault::kUnsetCallback);
  ASSERT_EQ(run.status, 1) << run.output;
  std::string script;
  for (const auto& entry : std::filesystem::directory_iterator(findings)) {
    script = entry.path().string();
  }
  ASSERT_FALSE(script.empty()) << run.output;
  // A finding of the contract level replays at that level.
  EXPECT_NE(run.output.find("replay " + script + " --plugin " + Faulty() + " --level contract\n"),
            std::string::npos)
      << run.output;

  Outcome replay = Validator("replay " + script + " --plugin " + Faulty() + " --level contract",
                             Fault::kUnsetCallback);
  EXPECT_EQ(replay.status, 1) << replay.output;
  // The verdict comes last, as validate ends with its counts.
  EXPECT_NE(replay.output.find(script + ": did not keep the contract (1 violation in 1 event)\n"),
            std::string::npos)
      << replay.output;
  // -q: the violation and the verdict, no host call.
  Outcome quiet = Validator("replay -q " + script + " --plugin " + Faulty() + " --level contract",
                            Fault::kUnsetCallback);
  EXPECT_EQ(quiet.status, 1) << quiet.output;
  EXPECT_EQ(quiet.output.find("DLLInit("), std::string::npos) << quiet.output;
  EXPECT_NE(quiet.output.find("violation: the plug-in installed no SetUpMenus handler"),
            std::string::npos)
      << quiet.output;
  EXPECT_NE(replay.output.find("export DLLInit("), std::string::npos) << replay.output;
  EXPECT_NE(replay.output.find("violation: the plug-in installed no SetUpMenus handler"),
            std::string::npos)
      << replay.output;
  std::filesystem::remove_all(findings);
}

// A failure's reproduce line carries the options that shaped its check.
TEST(Validator, TheReproduceLineKeepsTheOptionsThatShapedTheCheck) {
  std::string findings = TempPath("validator_findings_shaped");
  std::filesystem::remove_all(findings);
  Outcome run = Validator("validate " + Faulty() + " --only " + kRandomUse +
                              " --seed 7 --sequences 3 --events 40 --repeat 2 --timeout 30"
                              " --findings " +
                              findings,
                          Fault::kUnsetCallback);
  EXPECT_EQ(run.status, 1) << run.output;
  // --timeout, the older name, is taken; the line gives the one name of every command.
  EXPECT_NE(run.output.find("$' --seed 7 --sequences 3 --events 40 --repeat 2 --hang-after 30\n"),
            std::string::npos)
      << run.output;
  std::filesystem::remove_all(findings);
}

// A command the validator prints to run again gives the shell back each
// text it quotes, whatever bytes the text holds.
TEST(Validator, ShellWordsReadBackAsTheirTexts) {
  const std::vector<std::string> texts = {"build/Vantorel.so",
                                          "",
                                          "two words",
                                          "it's",
                                          "$HOME",
                                          "`id`",
                                          "$(id)",
                                          "a\nb",
                                          "*.dll",
                                          "~root",
                                          "#x",
                                          "!x",
                                          "a\\b",
                                          "^Suite\\.Test$",
                                          "x;y|z&",
                                          "\"'\"",
                                          "\xc3\xa9t\xc3\xa9"};
  for (const std::string& text : texts) {
    std::string command = "printf %s " + validator::ShellWord(text);
    FILE* shell = popen(command.c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string read;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, shell)) > 0;)
      read.append(buffer, n);
    EXPECT_EQ(pclose(shell), 0) << command;
    EXPECT_EQ(read, text) << command;
  }
  EXPECT_EQ(validator::ShellWord("build/Vantorel.so"), "build/Vantorel.so");
}

// Any bytes are a script: two zero bytes are one frame, whose time slice the
// faulty plug-in crashes or hangs in. Either ends the replay with a line
// that names the handler, after the host calls so far, on one stream.
struct ReplayEnd {
  const char* name;
  Fault fault;
  int status;
  const char* expected;
};
void PrintTo(const ReplayEnd& c, std::ostream* os) { *os << c.name; }

class ValidatorReplayEndTest : public ::testing::TestWithParam<ReplayEnd> {};

TEST_P(ValidatorReplayEndTest, IsReportedWithItsExitStatus) {
  // A sanitizer may see the bad write first: made to abort, it leaves the
  // host a crash to report (SIGABRT, or SIGSEGV where it did not look).
  // Without a sanitizer these change nothing.
  for (const char* variable : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    const char* before = std::getenv(variable);
    std::string options = before != nullptr && *before ? std::string(before) + ":" : "";
    setenv(variable, (options + "abort_on_error=1").c_str(), 1);
  }
  std::string script = TempPath("validator_one_frame.script");
  std::ofstream(script, std::ios::binary).write("\0\0", 2);
  Outcome run = Validator("replay " + script + " --plugin " + Faulty() + " --hang-after 1",
                          GetParam().fault, false);
  EXPECT_EQ(run.status, GetParam().status) << run.output;
  EXPECT_NE(run.output.find("step: 1 frames\n  callback 6 HandleTimeSlice()\nreplay stopped: " +
                            std::string(GetParam().expected)),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("in HandleTimeSlice (frame 1)"), std::string::npos) << run.output;
  std::filesystem::remove(script);
}

INSTANTIATE_TEST_SUITE_P(Faults, ValidatorReplayEndTest,
                         ::testing::Values(ReplayEnd{"Crash", Fault::kCrashInHandler, 3,
                                                     VANTOREL_SEGV("")[0] != '\0'
                                                         ? "the plug-in crashed: SIGSEGV"
                                                         : "the plug-in crashed: SIG"},
                                           ReplayEnd{"Hang", Fault::kHangInHandler, 4,
                                                     "the plug-in hung: no return after 1 s"}),
                         [](const auto& param) { return std::string(param.param.name); });

// The real plug-in behind one host slot answered a little differently
// (tests/plugins/faulty_plugin/mutant_plugin.cpp): a value's width, a read cached
// where it must be made each time, a comparison one step off; or behind a
// time-slice handler that allocates in every frame.
struct MutantCase {
  const char* name;
  const char* mutation;
  const char* only;
  const char* expected;
};
void PrintTo(const MutantCase& c, std::ostream* os) { *os << c.name; }

Outcome Mutant(const std::string& mutation, const std::string& arguments) {
  std::string command = "VANTOREL_MUTANT=" + mutation + " " + VANTOREL_VALIDATE_PROGRAM +
                        " validate " + VANTOREL_MUTANT_PLUGIN_FILE + " " + arguments + " 2>&1";
  Outcome run;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    run.output.append(buffer, n);
  }
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class ValidatorMutantTest : public ::testing::TestWithParam<MutantCase> {};

TEST_P(ValidatorMutantTest, IsCaughtByTheBehaviourCheck) {
  const MutantCase& c = GetParam();
  Outcome run = Mutant(c.mutation, std::string("--only '") + c.only + "'");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("FAIL     "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(c.expected), std::string::npos)
      << "expected \"" << c.expected << "\", got:\n"
      << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Mutants, ValidatorMutantTest,
    ::testing::Values(
        MutantCase{"FloatPassedAsDouble", "float-as-double",
                   "LineupTest.SlotTwoOhNineGetsTheFloatRadiansAndItsResultIsTheHeading",
                   "Which is: 3.6893488147419103e+19"},
        MutantCase{"KeyBindingsReadOnce", "bindings-cached",
                   "KeyEventTest.ARebindingIsMatchedAtTheNextPress", "host.KeyEvent(14, 0)"},
        MutantCase{"AtLeastTenForMoreThanTen", "at-least-ten",
                   "ReleaseTest.ReleasedOnlyMoreThanTenAboveTheGround/ExactlyTenIsHeld$",
                   "FAIL     Heights/ReleaseTest.ReleasedOnlyMoreThanTenAboveTheGround/"
                   "ExactlyTenIsHeld"},
        MutantCase{"AllocatesInEveryFrame", "frame-allocates",
                   "TowCycleTest.OnlyARebuildFrameAllocates",
                   "frame 1 (the rebuild from none to two gliders): expected 1 allocation, 144 "
                   "bytes, got 2 allocations, 176 bytes (operator new[]: 1, 32 bytes; "
                   "ProcessHeapAllocate: 1, 144 bytes), 1 free (operator delete[]: 1)"}),
    [](const auto& param) { return std::string(param.param.name); });

// The control: the same wrapper passing every call through passes every
// check, so that what the mutants fail is their mutation.
TEST(ValidatorMutant, WithoutAMutationEveryCheckPasses) {
  Outcome run = Mutant("", "");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find(" passed, 0 failed"), std::string::npos) << run.output;
}

// The results as a CI server reads them: every check with its status, the
// first failure and the command that reproduces it.
TEST(Validator, WritesTheResultsAsJsonAndJunit) {
  std::string json = TempPath("validator_results.json");
  std::string junit = TempPath("validator_results.xml");
  Outcome run = Validator("validate " + Faulty() +
                              " --only 'ContractLoad|ContractRandomUse|ContractCost' --json " +
                              json + " --junit " + junit,
                          Fault::kCrashInHandler);
  ASSERT_EQ(run.status, 1) << run.output;

  std::ifstream jsonFile(json);
  nlohmann::json results = nlohmann::json::parse(jsonFile, nullptr, false);
  ASSERT_FALSE(results.is_discarded()) << "not JSON: " << json;
  // With the two budgets and the stack judged on the calls the checks made
  // (the stack skipped under the sanitizers).
  EXPECT_EQ(results["passed"], 5);
  EXPECT_EQ(results["failed"], 1);
  EXPECT_TRUE(results["costs"].contains("DLLInit")) << results["costs"];
  std::map<std::string, std::string> status;
  for (const auto& check : results["checks"]) status[check["name"]] = check["status"];
  EXPECT_EQ(status["ContractLoad.TheFileLoadsWithTheFiveExports"], "PASS");
  EXPECT_EQ(status["ContractRandomUse.BoundedRandomSequencesKeepTheContract"], "CRASHED");

  std::ifstream xmlFile(junit);
  std::string xml((std::istreambuf_iterator<char>(xmlFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(xml.find("<testsuites name=\"validate\" tests=\"6\" failures=\"0\" errors=\"1\""),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<testcase classname=\"contract.ContractLoad\" "
                     "name=\"TheFileLoadsWithTheFiveExports\""),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<error type=\"CRASHED\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("reproduce: "), std::string::npos) << xml;
  std::filesystem::remove(json);
  std::filesystem::remove(junit);
}

// The results files follow the output-file rules: a file the program did not
// write stays as it was unless forced, checked before any check runs; its
// own files are overwritten.
TEST(Validator, OverwritesOnlyItsOwnResultsFilesUnlessForced) {
  const std::string quick = "validate " + Faulty() + " --only ContractLoad.TheFileLoads";
  for (const char* extension : {".json", ".xml"}) {
    std::string option = std::string(extension) == ".json" ? " --json " : " --junit ";
    std::string file = TempPath(std::string("validator_foreign") + extension);
    std::ofstream(file) << "someone else's\n";
    Outcome refused = Validator(quick + option + file);
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_NE(refused.output.find("did not write it; --force overwrites it"), std::string::npos)
        << refused.output;
    EXPECT_EQ(refused.output.find("PASS"), std::string::npos) << refused.output;
    std::ifstream untouched(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(untouched), {}), "someone else's\n");

    Outcome forced = Validator(quick + option + file + " --force");
    EXPECT_EQ(forced.status, 0) << forced.output;
    Outcome again = Validator(quick + option + file);
    EXPECT_EQ(again.status, 0) << again.output;
    std::filesystem::remove(file);
  }
}

struct BadInput {
  const char* name;
  std::string arguments;
  std::string expected;
};
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

class ValidatorBadInputTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(ValidatorBadInputTest, IsRefusedWithExitStatus2AndNamed) {
  Outcome run = Validator(GetParam().arguments);
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find(GetParam().expected), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ValidatorBadInputTest,
    ::testing::Values(
        BadInput{"NotAPlugin", "validate " + SourcePath("scenarios/default.scn"),
                 "default.scn: not an ELF file"},
        BadInput{"NoSuchFile", "validate /nonexistent/Nothing.so", "Nothing.so: no such file"},
        BadInput{"AFolder", "validate " + SourcePath("scenarios"),
                 "scenarios: a folder, not a file"},
        BadInput{"ReplayAFolder",
                 "replay " + SourcePath("scenarios") + " --plugin " + FaultyPluginPath(),
                 "scenarios: a folder, not a script file"},
        BadInput{
            "ResultsNotXml",
            "validate " + FaultyPluginPath() + " --junit " + SourcePath("scenarios/default.scn"),
            "--junit " + SourcePath("scenarios/default.scn") + ": the file name must end in .xml"},
        BadInput{"FindingsWithoutItsParent",
                 "validate " + FaultyPluginPath() + " --only " + kRandomUse +
                     " --findings /nonexistent/findings",
                 "--findings /nonexistent/findings: there is no folder /nonexistent"},
        BadInput{"UnknownOption", "validate " + FaultyPluginPath() + " --frobnicate",
                 "--frobnicate"},
        BadInput{"UnknownLevel", "validate " + FaultyPluginPath() + " --level all", "--level"},
        BadInput{"BadRegex", "validate " + FaultyPluginPath() + " --only '('",
                 "no regular expression"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace standin::testing
#endif
