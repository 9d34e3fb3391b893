#include "validator/validator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "common/program_location.h"
#include "host/calls/call_stack.h"
#include "host/calls/crash_report.h"
#include "host/calls/progress.h"
#include "host/core/plugin_library.h"
#include "host/memory/allocation_watch.h"
#include "runner/exit_status.h"
#include "runner/flight/flight_guard.h"
#include "runner/flight/interruption.h"
#include "runner/trace/output_file.h"
#include "validator/check_kinds.h"
#include "validator/checks/check_registry.h"
#include "validator/checks/plugin_fixture.h"
#include "validator/child_process.h"
#include "validator/memory_use.h"
#include "validator/process_state.h"
#include "validator/random_use.h"
#include "validator/results.h"
#include "validator/shell_word.h"

namespace validator {

CheckOptions& Options() {
  static CheckOptions options;
  return options;
}

std::string ScenarioFolder() {
  if (const char* folder = std::getenv("VANTOREL_SCENARIOS"); folder != nullptr && *folder) {
    return folder;
  }
  return common::BesideProgram(VANTOREL_SCENARIO_FOLDER);
}

std::vector<std::string> ScenarioFiles() {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(ScenarioFolder(), error)) {
    if (entry.path().extension() == ".scn") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string ScenarioName(const ::testing::TestParamInfo<std::string>& param) {
  std::string name = std::filesystem::path(param.param).stem().string();
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

namespace {

using Clock = std::chrono::steady_clock;

// The check every other check needs passed: the file loads with its exports.
constexpr const char* kLoadCheck = "ContractLoad.TheFileLoadsWithTheFiveExports";
// The budgets, judged after the other checks on what their calls cost.
constexpr const char* kCallBudgetCheck = "ContractCost.NoCallTakesLongerThanAFrame";
constexpr const char* kFrameBudgetCheck = "ContractCost.EveryFrameStaysWithinTheFrameBudget";
constexpr const char* kStackCheck = "ContractCost.EveryCallFitsInHalfTheHostsStack";

// The level a run is asked for: the contract alone, or the behaviour too.
Level RunLevel(const ValidateOptions& options) {
  Level level = Level::kBehaviour;
  LevelNamed(options.level, &level);
  return level;
}

// googletest's registry, made once per process. Every check in it must be
// registered with its level and what it proves (checks/check_registry.h): one
// that is not stops the program here, before anything is run or listed.
void InitRegistry() {
  static bool done = false;
  if (done) return;
  done = true;
  int argc = 1;
  char name[] = "validate";
  char* argv[] = {name, nullptr};
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest& registry = *::testing::UnitTest::GetInstance();
  for (int i = 0; i < registry.total_test_suite_count(); ++i) {
    const ::testing::TestSuite& suite = *registry.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      std::string check = std::string(suite.name()) + "." + suite.GetTestInfo(j)->name();
      const RegisteredCheck* registered = FindCheck(check);
      if (registered == nullptr || registered->proves.empty()) {
        std::fprintf(stderr,
                     "%sthe check %s is not registered with its level and what it proves "
                     "(VANTOREL_CHECK, validator/checks/check_registry.h)\n",
                     kValidatePrefix, check.c_str());
        std::abort();
      }
    }
  }
}

// A registered check's level.
Level LevelOf(const std::string& check) { return FindCheck(check)->level; }

struct Planned {
  std::string name;
  Level level;
};

// Which checks a run has: those of its level that --only and --skip leave
// in. The same for the googletest checks and the budgets judged after them,
// for running, printing, counting and --list alike. Throws std::regex_error.
class Choice {
 public:
  explicit Choice(const ValidateOptions& options)
      : options_(options), only_(options.only), skip_(options.skip.empty() ? "$^" : options.skip) {}
  bool Has(const std::string& name, Level level) const {
    if (RunLevel(options_) == Level::kContract && level != Level::kContract) return false;
    if (!options_.only.empty() && !std::regex_search(name, only_)) return false;
    return options_.skip.empty() || !std::regex_search(name, skip_);
  }

 private:
  const ValidateOptions& options_;
  std::regex only_, skip_;
};

std::vector<Planned> SelectChecks(const Choice& choice) {
  InitRegistry();
  std::vector<Planned> checks;
  ::testing::UnitTest& registry = *::testing::UnitTest::GetInstance();
  for (int i = 0; i < registry.total_test_suite_count(); ++i) {
    const ::testing::TestSuite& suite = *registry.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      std::string name = std::string(suite.name()) + "." + suite.GetTestInfo(j)->name();
      Level level = LevelOf(name);
      if (choice.Has(name, level)) checks.push_back({name, level});
    }
  }
  return checks;
}

// What the user interface or a scenario's action needed, as the text of
// the error that stopped the check says it (runner/flight/ui_driver.cpp, the
// flight's FlightError), and what Vantorel does there; empty for another
// error.
struct Needed {
  std::regex error;
  const char* vantorel;  // $1, $2: the error's groups
};
const std::vector<Needed>& NeededTable() {
  static const std::vector<Needed> table = {
      {std::regex("^the menu bar has no entry ('[^']*') in a menu ('[^']*')$"),
       "Vantorel adds the entry $1 to the menu $2 in SetUpMenus, which this check chooses"},
      {std::regex("^no key is bound to ('[^']*')$"),
       "Vantorel registers the key command $1 with a key bound to it, which this check presses"},
      {std::regex("^there is no window ('[^']*')$"),
       "Vantorel opens the window $1 when its menu entry is chosen, which this check uses"},
      {std::regex("^the window ('[^']*') is hidden$"),
       "Vantorel shows the window $1 when its menu entry is chosen, which this check uses"},
      {std::regex("^the window ('[^']*') has no pop-up list ('[^']*')$"),
       "Vantorel's window $1 has the pop-up list $2, which this check uses"},
      {std::regex("^the pop-up list ('[^']*') shows no item .*$"),
       "Vantorel's pop-up list $1 shows the item this check chooses"},
      {std::regex("^the window ('[^']*') has no button ('[^']*')$"),
       "Vantorel's window $1 has the button $2, which this check presses"},
      {std::regex("^.*:[0-9]+: (the menu|no open window|no key|no key command).*$"),
       "Vantorel offers what the scenario's actions choose"},
  };
  return table;
}

// A check stopped by an error rather than by a failed expectation: what
// Vantorel would have done there, and what the plug-in did, in place of
// googletest's words about an exception.
std::string StoppedByAnError(const std::string& message, Level level) {
  static const std::regex thrown(
      "^C\\+\\+ exception with description \"([\\s\\S]*)\" thrown in the test body\\.?\\s*$");
  std::smatch found;
  if (!std::regex_match(message, found, thrown)) return message;
  std::string error = found[1];
  if (level == Level::kBehaviour) {
    for (const Needed& needed : NeededTable()) {
      std::smatch part;
      if (std::regex_match(error, part, needed.error)) {
        return part.format(needed.vantorel) + "; this plug-in does not: " + error;
      }
    }
    return "the check stopped where Vantorel would have gone on: " + error;
  }
  return "the check stopped on an error: " + error;
}

// Takes the first failure of the check, and its notes.
class FirstFailure : public ::testing::EmptyTestEventListener {
 public:
  explicit FirstFailure(Level level) : level_(level) {}
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (!(result.failed() || result.skipped()) || !message.empty()) return;
    message = StoppedByAnError(result.message(), level_);
    // ADD_FAILURE() and FAIL() put a line of their own first.
    if (message.rfind("Failed\n", 0) == 0) message.erase(0, 7);
    if (result.file_name() != nullptr) {
      where = std::filesystem::path(result.file_name()).filename().string() + ":" +
              std::to_string(result.line_number());
    }
  }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    const ::testing::TestResult& result = *info.result();
    skipped = result.Skipped();
    for (int i = 0; i < result.test_property_count(); ++i) {
      if (std::strcmp(result.GetTestProperty(i).key(), "note") == 0) {
        note = result.GetTestProperty(i).value();
      }
      if (std::strcmp(result.GetTestProperty(i).key(), "warn") == 0) {
        warning = result.GetTestProperty(i).value();
      }
    }
    ran = true;
  }
  std::string message, where, note;
  std::string warning;  // what a check that passed found worth a word
  bool skipped = false, ran = false;

 private:
  Level level_;
};

// Writes a check's result where the validator reads it, whole or not at all:
// a child that runs checks in turn is still running when the validator
// looks for the file.
void WriteResult(const nlohmann::json& result, const std::string& path) {
  const std::string part = path + ".part";
  std::ofstream(part) << result.dump() << "\n";
  std::error_code error;
  std::filesystem::rename(part, path, error);
}

// A child's side: checks run in this process, each by googletest with the
// others filtered out, each loading the plug-in afresh.
class CheckRunner {
 public:
  explicit CheckRunner(const ValidateOptions& options) {
    standin::crash::Install(2);
    checks::SetPluginPath(options.plugin);
    Options() = options.checks;
    standin::AllocationWatch::UsePageHeap(options.checks.pageHeap);
    InitRegistry();
    // The child's output is the plug-in's and the host's own; its results
    // go to the result files.
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
    // On Windows googletest watches each thread that uses its per-thread
    // state (SCOPED_TRACE's) from a thread of its own, made at the first use
    // and kept: made here, it is no state a check left.
    { SCOPED_TRACE(""); }
  }

  // Runs the check `name`, its progress kept in `progressFile` (none when
  // empty), and gives its result.
  nlohmann::json Run(const std::string& name, const std::string& progressFile) {
    if (!progressFile.empty()) standin::progress::MapFile(progressFile);
    standin::progress::SetCheck(name.c_str());
    GTEST_FLAG_SET(filter, name);
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    auto* failure = new FirstFailure(LevelOf(name));
    listeners.Append(failure);
    standin::costs::Clear();
    standin::costs::Enable(true);
    int status = RUN_ALL_TESTS();
    standin::costs::Enable(false);
    nlohmann::json result;
    if (!failure->ran) {
      result["status"] = StatusText(Status::kFail);
      result["message"] = "no check named " + name;
    } else if (failure->skipped) {
      result["status"] = StatusText(Status::kSkip);
      result["message"] = failure->message;
    } else if (status == 0 && failure->message.empty()) {
      result["status"] = StatusText(failure->warning.empty() ? Status::kPass : Status::kWarn);
      result["message"] = failure->warning;
    } else {
      result["status"] = StatusText(Status::kFail);
      result["message"] = failure->message;
    }
    result["where"] = failure->where;
    result["note"] = failure->note;
    result["costs"] = CostsToJson(standin::costs::Recorded());
    delete listeners.Release(failure);
    // Whatever the check printed is in the log before its result is read.
    std::fflush(nullptr);
    return result;
  }
};

int RunOneCheck(const ValidateOptions& options) {
  CheckRunner runner(options);
  WriteResult(runner.Run(options.runCheck, options.progressFile), options.resultFile);
  return 0;
}

// A child that runs checks in turn: each read from the channel as its name,
// its progress file and its result file. It ends when the channel does, or
// after a check that left the process other than it found it, so that the
// next check starts in a fresh child; the result says what it left.
int RunChecksInTurn(const ValidateOptions& options) {
  ChannelReader channel(options.checkChannel);
  CheckRunner runner(options);
  const ProcessState before = TakeProcessState();
  for (std::string name, progressFile, resultFile;
       channel.Read(&name) && channel.Read(&progressFile) && channel.Read(&resultFile);) {
    nlohmann::json result = runner.Run(name, progressFile);
    std::string left = FirstDifference(before, TakeProcessState());
    if (!left.empty()) {
      // Safe in JSON, whatever bytes the process holds.
      for (char& c : left) c = c >= ' ' && c <= '~' ? c : '?';
      result["left"] = left;
    }
    WriteResult(result, resultFile);
    if (!left.empty()) break;
  }
  return 0;
}

std::string RegexOf(const std::string& name) {
  std::string escaped = "^";
  for (char c : name) {
    if (std::strchr(".^$|()[]{}*+?\\", c) != nullptr) escaped += '\\';
    escaped += c;
  }
  return escaped + "$";
}

std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

// The options that shaped the checks, as a command line gives them: those
// that differ from their defaults. --level does not matter with --only.
std::string ShapingOptions(const ValidateOptions& options) {
  const ValidateOptions defaults;
  const CheckOptions& checks = options.checks;
  std::string text;
  if (checks.seed != defaults.checks.seed) text += " --seed " + std::to_string(checks.seed);
  if (checks.sequences != defaults.checks.sequences)
    text += " --sequences " + std::to_string(checks.sequences);
  if (checks.events != defaults.checks.events) text += " --events " + std::to_string(checks.events);
  if (checks.repeat != defaults.checks.repeat) text += " --repeat " + std::to_string(checks.repeat);
  if (options.callBudget != defaults.callBudget)
    text += " --call-budget " + SecondsText(options.callBudget);
  if (options.frameBudget != defaults.frameBudget)
    text += " --frame-budget " + SecondsText(options.frameBudget);
  if (options.strict) text += " --strict";
  if (!checks.pageHeap) text += " --no-page-heap";
  if (options.timeout != defaults.timeout) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", options.timeout);
    text += std::string(" --hang-after ") + seconds;
  }
  return text;
}

// Throws common::FileError unless the findings may go in `folder`: it
// is a folder, or one that can be made in a folder that exists.
void CheckFindingsFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::file_status status = fs::status(folder, error);
  if (fs::exists(status)) {
    if (!fs::is_directory(status))
      throw common::FileError("--findings " + folder + ": that is not a folder");
    return;
  }
  fs::path parent = fs::path(folder).parent_path();
  if (!parent.empty() && !fs::is_directory(parent, error))
    throw common::FileError("--findings " + folder + ": there is no folder " + parent.string());
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The last lines of a child's output, for a crash.
std::string Tail(const std::string& text, std::size_t lines) {
  std::size_t at = text.size();
  for (std::size_t n = 0; at > 0 && n <= lines;) {
    --at;
    if (text[at] == '\n') ++n;
  }
  return text.substr(at == 0 ? 0 : at + 1);
}

// A temporary folder of this run.
std::filesystem::path MakeRunFolder() {
  std::filesystem::path base = std::filesystem::temp_directory_path();
  auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
  for (int i = 0;; ++i) {
    std::filesystem::path folder =
        base / ("vantorel-validate-" + std::to_string(stamp) + "-" + std::to_string(i));
    if (std::filesystem::create_directory(folder)) return folder;
  }
}

// How long a check may run in all: a bound of its own, apart from the limit
// on each call into the plug-in, in proportion to the work it is asked to do.
// Random use is given time for each host event of each round; the other
// checks do a fixed amount of work. The sanitizers slow everything down.
double CheckBound(const std::string& name, const CheckOptions& checks) {
  const double slowdown = kSanitized ? 10 : 1;
  double seconds = 120;
  if (name.find("RandomUse") != std::string::npos) {
    constexpr double kSecondsPerEvent = 50e-6;
    seconds +=
        kSecondsPerEvent * double(checks.sequences) * double(checks.events) * double(checks.repeat);
  }
  return seconds * slowdown;
}

// The watchdog's view of one child: the call into the plug-in it is in (by
// the count of handler entries in its progress record), and since when.
struct CallWatch {
  Clock::time_point lastLook;
  bool inCall = false;
  std::uint32_t call = 0;  // the record's handler entries when the call was first seen
  Clock::time_point since;
};

// A check given to a child.
struct Running {
  CheckResult* of = nullptr;
  Clock::time_point started;
  double bound = 0;  // seconds the whole check may take
  CallWatch watch;
  std::string progress, result, log;
  std::uintmax_t logFrom = 0;  // where its output begins in the child's log
};

// A child: one started for one check (--run-check), or one that runs checks
// in turn, given each through its channel (--check-channel).
struct Child {
  std::unique_ptr<ChildProcess> process;
  bool inTurn = false;
  bool alone = false;          // runs in turn, given one check that runs alone
  bool closing = false;        // given no more: its check ends with it
  int given = 0;               // checks given so far
  Clock::time_point lastLook;  // when it was last asked whether it ended
  std::string log;
  Running check;  // the check it runs now
};

// Why the validator stopped a child before it ended.
enum class Stopped { kNo, kCallHung, kCheckTooLong };

// Looks at the child's progress record, at most every 50 ms: true when the
// call into the plug-in (or the host slot it serves) it is in has run past
// `limit` seconds (never when it is 0).
bool CallHung(Running& run, double limit, Clock::time_point now) {
  CallWatch& watch = run.watch;
  if (now - watch.lastLook < std::chrono::milliseconds(50)) return false;
  watch.lastLook = now;
  standin::progress::Record record{};
  if (!standin::progress::ReadFile(run.progress, &record) || record.handler[0] == '\0') {
    watch.inCall = false;
    return false;
  }
  if (!watch.inCall || watch.call != record.handled) {
    watch.inCall = true;
    watch.call = record.handled;
    watch.since = now;
    return false;
  }
  // 0: no limit, as --hang-after 0 waits for ever in every command.
  return limit > 0 && now - watch.since > std::chrono::duration<double>(limit);
}

void Finish(Running& run, const ChildEnd* end, Stopped stopped, CheckResult& check,
            double timeout) {
  check.seconds = std::chrono::duration<double>(Clock::now() - run.started).count();
  standin::progress::Record record{};
  bool haveRecord = standin::progress::ReadFile(run.progress, &record);
  std::string where = haveRecord ? standin::progress::Describe(record) : "before the check began";
  if (stopped == Stopped::kCallHung) {
    check.status = Status::kTimeout;
    check.message = "no end after " + SecondsText(timeout) + " s, " + where;
    return;
  }
  if (stopped == Stopped::kCheckTooLong) {
    check.status = Status::kOverrun;
    check.message = "the check ran past its bound of " + SecondsText(run.bound) +
                    " s; no call into the plug-in ran past " + SecondsText(timeout) +
                    " s (--hang-after). Ask it for less work (--sequences, --events, --repeat)";
    return;
  }
  std::string resultText = ReadAll(run.result);
  if (end->crash.empty() && end->exitCode == 0 && !resultText.empty()) {
    nlohmann::json result = nlohmann::json::parse(resultText, nullptr, false);
    if (!result.is_discarded()) {
      check.status = StatusNamed(result.value("status", ""));
      if (check.status == Status::kNone) check.status = Status::kFail;
      check.message = result.value("message", "");
      check.where = result.value("where", "");
      check.note = result.value("note", "");
      if (result.contains("costs")) check.costs = CostsFromJson(result["costs"]);
      return;
    }
  }
  check.status = Status::kCrashed;
  std::string what = haveRecord && record.crash[0] != '\0' ? std::string(record.crash) : end->crash;
  if (what.empty()) what = "exited with status " + std::to_string(end->exitCode);
  check.message = what + ", " + where;
  std::string log = ReadAll(run.log);
  std::string output = Tail(log.substr(std::min<std::size_t>(run.logFrom, log.size())), 6);
  if (!output.empty()) check.output = output;
}

// Why the file cannot be replayed; empty when it can (any bytes are a script).
std::string CheckScriptFile(const std::string& path) {
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(path, error);
  if (std::filesystem::is_directory(status)) return "a folder, not a script file";
  if (!std::filesystem::exists(status)) return "no such file";
  if (!std::filesystem::is_regular_file(status)) return "not a regular file";
  if (!std::ifstream(path, std::ios::binary)) return "the file cannot be read";
  return "";
}

std::string Milliseconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g ms", seconds * 1e3);
  return text;
}

// "0.42 µs", "13.1 ms": a time as a person reads it.
std::string Readable(double seconds) {
  char text[32];
  if (seconds < 1e-6)
    std::snprintf(text, sizeof text, "%.0f ns", seconds * 1e9);
  else if (seconds < 1e-3)
    std::snprintf(text, sizeof text, "%.3g us", seconds * 1e6);
  else
    std::snprintf(text, sizeof text, "%.3g ms", seconds * 1e3);
  return text;
}

// The two budgets of the contract level, judged on the costs of every call
// the checks made: no call longer than a frame (a failure), and no frame
// handler above its budget in any frame (a warning, a failure with --strict).
// Where calls are timed by the wall clock (Windows), a busy machine stretches
// them: a call fails only past kWallClockAllowance times its budget, and one
// between is a warning.
constexpr double kWallClockAllowance = standin::costs::kTimesAreCpu ? 1 : 3;
constexpr const char* kTimeKind =
    standin::costs::kTimesAreCpu ? "of CPU time" : "of wall-clock time";

std::string Kib(std::uint64_t bytes) {
  char text[32];
  if (bytes < 10 * 1024)
    std::snprintf(text, sizeof text, "%.1f KiB", double(bytes) / 1024);
  else
    std::snprintf(text, sizeof text, "%llu KiB", static_cast<unsigned long long>(bytes / 1024));
  return text;
}

std::vector<CheckResult> JudgeCosts(const standin::costs::Costs& costs,
                                    const ValidateOptions& options) {
  std::vector<CheckResult> results(3);
  CheckResult& call = results[0];
  call.name = kCallBudgetCheck;
  call.level = Level::kContract;
  call.status = Status::kPass;
  std::string slowest;
  double largest = 0;
  for (const auto& [entry, cost] : costs) {
    if (cost.largest > largest) {
      largest = cost.largest;
      slowest = entry;
    }
  }
  const double budget = options.callBudget * 1e-3;
  if (largest > budget) {
    bool fails = largest > budget * kWallClockAllowance;
    call.status = fails || options.strict ? Status::kFail : Status::kWarn;
    call.message = slowest + " took " + Milliseconds(largest) + " " + kTimeKind +
                   " in one call, longer than the budget of " + SecondsText(options.callBudget) +
                   " ms (a frame of a host at 60 frames a second, --call-budget): the "
                   "simulator stutters while the plug-in holds its thread";
    if (!fails) {
      call.message +=
          "; the wall clock times the calls here, which a busy machine stretches, so "
          "only a call past " +
          SecondsText(options.callBudget * kWallClockAllowance) + " ms fails";
    }
  }
  CheckResult& frame = results[1];
  frame.name = kFrameBudgetCheck;
  frame.level = Level::kContract;
  frame.status = Status::kPass;
  auto slice = costs.find(std::string_view("HandleTimeSlice"));
  const double frameBudget = options.frameBudget * 1e-3 * kWallClockAllowance;
  if (slice != costs.end() && slice->second.largest > frameBudget) {
    frame.status = options.strict ? Status::kFail : Status::kWarn;
    frame.message = "HandleTimeSlice took " + Milliseconds(slice->second.largest) + " " +
                    kTimeKind + " in one frame, above the frame budget of " +
                    SecondsText(options.frameBudget * kWallClockAllowance) +
                    " ms (--frame-budget); the median frame took " +
                    Readable(slice->second.Median());
  }
  // The stack: every call runs on one of the host's reserve.
  CheckResult& stack = results[2];
  stack.name = kStackCheck;
  stack.level = Level::kContract;
  stack.status = Status::kPass;
  std::string deepest;
  std::uint64_t most = 0;
  for (const auto& [entry, cost] : costs) {
    if (cost.stack > most) {
      most = cost.stack;
      deepest = entry;
    }
  }
  namespace call_stack = standin::call_stack;
  if (!call_stack::Switched()) {
    stack.status = Status::kSkip;
    stack.message =
        "the stack is not measured in a build with the sanitizers, whose frames are "
        "larger";
  } else if (most > call_stack::kWarnBytes) {
    bool fails = most > call_stack::kFailBytes;
    stack.status = fails || options.strict ? Status::kFail : Status::kWarn;
    stack.message = deepest + " used " + Kib(most) + " of stack in one call, more than " +
                    Kib(fails ? call_stack::kFailBytes : call_stack::kWarnBytes) +
                    ": the host's thread has " + Kib(call_stack::kReserve) +
                    " in all, and its own frames and the slots the plug-in calls need the rest";
    if (!fails) stack.message += " (a failure past " + Kib(call_stack::kFailBytes) + ")";
  }
  return results;
}

// The cost table: per entry the calls, the allocations made in them, and the
// median and largest time of a call.
void PrintCosts(std::FILE* out, const standin::costs::Costs& costs) {
  if (costs.empty()) return;
#if defined(_WIN32)
  const char* clock = "wall-clock time";
#else
  const char* clock = "CPU time";
#endif
  std::fprintf(out, "cost per call, over every check (the plug-in's own %s):\n", clock);
  std::fprintf(out, "  %-22s %12s %12s %10s %10s %10s\n", "entry", "calls", "allocations", "median",
               "largest", "stack");
  for (const auto& [entry, cost] : costs) {
    std::string stack = standin::call_stack::Switched() ? Kib(cost.stack) : "-";
    std::fprintf(out, "  %-22s %12llu %12llu %10s %10s %10s\n", entry.c_str(),
                 static_cast<unsigned long long>(cost.calls),
                 static_cast<unsigned long long>(cost.allocations), Readable(cost.Median()).c_str(),
                 Readable(cost.largest).c_str(), stack.c_str());
  }
}

// The checks judged after the others on what their calls cost, in the order
// they are judged, listed and printed, each with what it proves.
struct BudgetCheck {
  const char* name;
  std::string (*proves)();
};
const BudgetCheck kBudgetChecks[] = {
    {kCallBudgetCheck,
     [] {
       return std::string(
           "after the others: no call into the plug-in took longer than a frame of a "
           "60-frame host (--call-budget)");
     }},
    {kFrameBudgetCheck,
     [] {
       return std::string(
           "after the others: HandleTimeSlice stayed within the frame budget in every "
           "frame (--frame-budget; a warning unless --strict)");
     }},
    {kStackCheck,
     [] {
       return "after the others: no call into the plug-in used more than " +
              Kib(standin::call_stack::kFailBytes) + " of the host's " +
              Kib(standin::call_stack::kReserve) + " stack (past " +
              Kib(standin::call_stack::kWarnBytes) + " a warning, a failure with --strict)";
     }},
};
constexpr std::size_t kBudgetCount = std::size(kBudgetChecks);

// What a run has: the googletest checks of its level that --only and --skip
// leave in, and which of the budgets.
struct Plan {
  std::vector<Planned> checks;
  bool budgets[kBudgetCount] = {};
  bool Empty() const {
    return checks.empty() &&
           std::none_of(std::begin(budgets), std::end(budgets), [](bool chosen) { return chosen; });
  }
};

// Throws std::regex_error.
Plan MakePlan(const ValidateOptions& options) {
  Plan plan;
  Choice choice(options);
  plan.checks = SelectChecks(choice);
  for (std::size_t i = 0; i < kBudgetCount; ++i)
    plan.budgets[i] = choice.Has(kBudgetChecks[i].name, Level::kContract);
  return plan;
}

// --list: each check with its level and what it proves.
void ListChecks(const Plan& plan) {
  for (const Planned& check : plan.checks) {
    std::printf("%-9s %s\n          %s\n", LevelText(check.level), check.name.c_str(),
                FindCheck(check.name)->proves.c_str());
  }
  for (std::size_t i = 0; i < kBudgetCount; ++i) {
    if (!plan.budgets[i]) continue;
    std::printf("%-9s %s\n          %s\n", LevelText(Level::kContract), kBudgetChecks[i].name,
                kBudgetChecks[i].proves().c_str());
  }
}

// Whatever keeps the run from starting, said on standard error, with the
// exit status; none when it may start. The files it writes are looked at
// before any check runs.
std::optional<int> RefuseToRun(const ValidateOptions& options, const Plan& plan) {
  if (std::string why = CheckPluginFile(options.plugin); !why.empty()) {
    std::fprintf(stderr, "%s%s: %s\n", kValidatePrefix, options.plugin.c_str(), why.c_str());
    return runner::kExitBadInput;
  }
  if (options.json == "-" && options.junit == "-") {
    std::fprintf(stderr,
                 "%s--json - and --junit - both take standard output: give one of them a file\n",
                 kValidatePrefix);
    return runner::kExitBadInput;
  }
  if (plan.Empty()) {
    std::fprintf(stderr, "%sno check matches --only and --skip; --list lists them\n",
                 kValidatePrefix);
    return runner::kExitBadInput;
  }
  try {
    if (!options.json.empty() && options.json != "-")
      runner::CheckOutputPath("--json", options.json, ".json", options.force);
    if (!options.junit.empty() && options.junit != "-")
      runner::CheckOutputPath("--junit", options.junit, ".xml", options.force);
    if (!options.checks.findings.empty()) CheckFindingsFolder(options.checks.findings);
  } catch (const common::NoSpaceError& error) {
    std::fprintf(stderr, "%s%s\n", kValidatePrefix, error.what());
    return runner::kExitNoSpace;
  } catch (const common::FileError& error) {
    std::fprintf(stderr, "%s%s\n", kValidatePrefix, error.what());
    return runner::kExitBadInput;
  }
  return std::nullopt;
}

// A check's result as the lines give it: its status and name, and unless it
// passed, why, where and how to reproduce it.
void PrintCheck(std::FILE* out, const CheckResult& check, bool quiet) {
  if (quiet && check.status == Status::kPass) return;
  std::fprintf(out, "%-8s %s", StatusText(check.status), check.name.c_str());
  if (!check.note.empty()) std::fprintf(out, "  (%s)", check.note.c_str());
  std::fprintf(out, "\n");
  if (check.status == Status::kPass) return;
  if (check.status == Status::kSkip || check.status == Status::kWarn) {
    if (!check.message.empty()) std::fprintf(out, "         %s\n", check.message.c_str());
    return;
  }
  std::string text = check.where.empty() ? check.message : check.where + ": " + check.message;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    std::fprintf(out, "         %s\n", line.c_str());
  std::istringstream output(check.output);
  for (std::string line; std::getline(output, line);)
    std::fprintf(out, "         | %s\n", line.c_str());
  std::fprintf(out, "         reproduce: %s\n", check.reproduce.c_str());
  std::fflush(out);
}

// The counts, a level at a time: the contract is the host's, for any
// plug-in; the behaviour level compares the plug-in with Vantorel. Gives
// the number of checks that failed.
int PrintCounts(std::FILE* out, const Report& report, bool strict) {
  struct Counts {
    int passed = 0, failed = 0, skipped = 0, notRun = 0;
  };
  Counts contract, behaviour;
  for (const CheckResult& check : report.checks) {
    Counts& counts = check.level == Level::kContract ? contract : behaviour;
    if (check.status == Status::kPass || (check.status == Status::kWarn && !strict))
      ++counts.passed;
    else if (check.status == Status::kSkip)
      ++counts.skipped;
    else if (check.status == Status::kNotRun)
      ++counts.notRun;
    else
      ++counts.failed;
  }
  auto line = [&](const std::string& level, const Counts& counts) {
    std::fprintf(out, "%s: %d passed, %d failed", level.c_str(), counts.passed, counts.failed);
    if (counts.skipped > 0) std::fprintf(out, ", %d skipped", counts.skipped);
    if (counts.notRun > 0) std::fprintf(out, ", %d not run", counts.notRun);
    std::fprintf(out, "\n");
  };
  line(LevelText(Level::kContract), contract);
  bool anyBehaviour =
      std::any_of(report.checks.begin(), report.checks.end(),
                  [](const CheckResult& check) { return check.level != Level::kContract; });
  if (anyBehaviour)
    line(std::string(LevelText(Level::kBehaviour)) + " (compared with Vantorel)", behaviour);
  std::fflush(out);
  return contract.failed + behaviour.failed;
}

// The children's files go; a folder of findings stays, named in its check's
// failure.
void RemoveRunFolder(const std::filesystem::path& folder) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    if (entry.is_regular_file()) std::filesystem::remove(entry.path(), ignored);
  }
  if (std::filesystem::is_empty(folder / "findings", ignored) || ignored) {
    std::filesystem::remove_all(folder, ignored);
  }
}

// --json and --junit; the exit status when one could not be written.
std::optional<int> WriteResults(const Report& report, const ValidateOptions& options) {
  std::string why;
  try {
    if (!options.json.empty() && !WriteJson(report, options.json, &why)) {
      std::fprintf(stderr, "%s%s\n", kValidatePrefix, why.c_str());
      return runner::kExitBadInput;
    }
    if (!options.junit.empty() && !WriteJunit(report, options.junit, &why)) {
      std::fprintf(stderr, "%s%s\n", kValidatePrefix, why.c_str());
      return runner::kExitBadInput;
    }
  } catch (const common::NoSpaceError& error) {
    std::fprintf(stderr, "%s%s\n", kValidatePrefix, error.what());
    return runner::kExitNoSpace;
  }
  return std::nullopt;
}

// One run of the planned checks in children: the load check first, the rest
// once the file loads, each given to a child started for it or to one that
// runs checks in turn, every child watched for a hang and for its bound;
// then the budgets judged on what the calls cost.
class ChecksRun {
 public:
  ChecksRun(const ValidateOptions& options, const std::string& program, const std::string& command,
            const Plan& plan)
      : options_(options),
        program_(program),
        command_(command),
        plan_(plan),
        folder_(MakeRunFolder()),
        checkOptions_(options.checks),
        jobs_(options.jobs > 0 ? unsigned(options.jobs)
                               : std::max(1u, std::thread::hardware_concurrency())),
        // With --json - or --junit - the results go to standard output, the
        // lines to standard error.
        out_(options.json == "-" || options.junit == "-" ? stderr : stdout),
        shaping_(ShapingOptions(options)),
        // The sanitizers' leak check runs as a process ends, and names its
        // leaks in the exit status of the check whose child it was.
        childPerCheck_(options.childPerCheck || kSanitized) {
    if (checkOptions_.program.empty())
      checkOptions_.program = command.substr(0, command.rfind(' '));
    if (checkOptions_.findings.empty()) checkOptions_.findings = (folder_ / "findings").string();
    report_.plugin = options.plugin;
    report_.level = RunLevel(options);
    report_.checks.resize(plan.checks.size());
    for (std::size_t i = 0; i < plan.checks.size(); ++i) {
      report_.checks[i].name = plan.checks[i].name;
      report_.checks[i].level = plan.checks[i].level;
    }
    // The options every child is given, after its plug-in.
    childOptions_ = {"--sequences", std::to_string(checkOptions_.sequences),
                     "--events",    std::to_string(checkOptions_.events),
                     "--seed",      std::to_string(checkOptions_.seed),
                     "--repeat",    std::to_string(checkOptions_.repeat),
                     "--findings",  checkOptions_.findings,
                     "--program",   checkOptions_.program};
    if (!checkOptions_.pageHeap) childOptions_.push_back("--no-page-heap");
  }

  int Run() {
    Clock::time_point start = Clock::now();
    Queue();
    while (!queue_.empty() || !children_.empty()) {
      // Ctrl-C: the children end, and the checks not done are not run.
      if (runner::Interrupted()) {
        for (Child& child : children_) child.process->Kill();
        children_.clear();
        break;
      }
      if (!Step()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const bool interrupted = runner::Interrupted();
    const bool loaded = MarkNotRun(interrupted);
    // What the calls cost over every check, and the budgets they are held to.
    for (const CheckResult& check : report_.checks) {
      for (const auto& [entry, cost] : check.costs) report_.costs[entry].Merge(cost);
    }
    if (loaded && !interrupted) {
      JudgeBudgets();
      PrintCosts(out_, report_.costs);
    }
    report_.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (interrupted) {
      std::size_t ran = 0;
      for (const CheckResult& check : report_.checks)
        ran += check.status != Status::kNotRun ? 1 : 0;
      std::fprintf(out_, "interrupted (Ctrl-C) after %zu of %zu checks; the rest not run\n", ran,
                   report_.checks.size());
    } else if (!loaded && !rest_.empty()) {
      std::fprintf(out_, "%zu checks not run: they need the plug-in loaded\n", rest_.size());
    }
    int failed = PrintCounts(out_, report_, options_.strict);
    RemoveRunFolder(folder_);
    if (std::optional<int> status = WriteResults(report_, options_)) return *status;
    if (interrupted) return runner::kExitInterrupted;
    return failed == 0 && loaded ? runner::kExitMet : runner::kExitNotMet;
  }

 private:
  // The file must load with its exports before anything else is worth
  // running: when it does not, that one failure says why and the rest are
  // not run. The checks that run alone go first, the longest among them.
  void Queue() {
    for (CheckResult& check : report_.checks) {
      if (check.name == kLoadCheck)
        load_ = &check;
      else
        rest_.push_back(&check);
    }
    if (jobs_ > 1) {
      // The contract's checks that run alone (the thousand loads, the long
      // flight) are the longest of the run.
      std::stable_partition(rest_.begin(), rest_.end(), [](const CheckResult* check) {
        return RunsAlone(check->name) && check->level == Level::kContract;
      });
      std::stable_partition(rest_.begin(), rest_.end(),
                            [](const CheckResult* check) { return RunsAlone(check->name); });
    }
    if (load_ == nullptr) {
      gate_.name = kLoadCheck;
      gate_.level = Level::kContract;
      load_ = &gate_;
    }
    queue_ = {load_};
  }

  // Once the file loads, the rest may run.
  void Open(Status loadStatus) {
    if (opened_ || loadStatus != Status::kPass) return;
    opened_ = true;
    queue_.insert(queue_.end(), rest_.begin(), rest_.end());
  }

  bool Alone(const CheckResult* check) const { return childPerCheck_ || RunsAlone(check->name); }

  // Gives `check` to `child`, started for it or running checks in turn.
  void Give(Child& child, CheckResult* check) {
    Running& run = child.check;
    run = Running{};
    run.of = check;
    std::string name = std::to_string(id_++);
    run.progress = (folder_ / (name + ".progress")).string();
    run.result = (folder_ / (name + ".result")).string();
    // A stale record of an earlier child must not be read as this one's.
    std::error_code stale;
    std::filesystem::remove(run.progress, stale);
    check->reproduce = command_ + " " + ShellWord(options_.plugin) + " --only " +
                       ShellWord(RegexOf(check->name)) + shaping_;
    run.bound = CheckBound(check->name, checkOptions_);
    if (child.process == nullptr) {
      child.log = (folder_ / (name + ".log")).string();
      std::vector<std::string> argv = {program_, "validate", options_.plugin};
      if (!child.inTurn) {
        argv.insert(argv.end(), {"--run-check", check->name, "--progress-file", run.progress,
                                 "--result-file", run.result});
      }
      argv.insert(argv.end(), childOptions_.begin(), childOptions_.end());
      child.process = ChildProcess::Start(argv, child.log, child.inTurn ? "--check-channel" : "");
    } else if (child.given > 0) {
      // (The first check of a child started ahead takes in what it printed
      // as it started, as that of a child started for it does.)
      std::error_code unknown;
      std::uintmax_t size = std::filesystem::file_size(child.log, unknown);
      run.logFrom = unknown ? 0 : size;
    }
    run.log = child.log;
    if (child.inTurn && child.given == 0 && Alone(check)) child.alone = true;
    ++child.given;
    if (child.inTurn) {
      std::string request = check->name + '\0' + run.progress + '\0' + run.result + '\0';
      child.process->Send(request);  // a child that ended is seen ending
    }
    run.started = Clock::now();
  }

  void FinishCheck(Child& child, const ChildEnd* end, Stopped stopped) {
    CheckResult& check = *child.check.of;
    Finish(child.check, end, stopped, check, options_.timeout);
    // The load check run only to see that the file loads is printed when
    // it fails.
    if (&check != &gate_ || check.status != Status::kPass) PrintCheck(out_, check, options_.quiet);
    if (&check == load_) Open(check.status);
  }

  // One round: a child started when there is room, and a look at each
  // child. True when something moved on.
  bool Step() {
    // One child started at a time, between looks at those running: a start
    // takes a while (under wine a fifth of a second), and a child that
    // finished a check waits for its next meanwhile.
    if (children_.size() < jobs_ && !queue_.empty()) {
      CheckResult* next = queue_.front();
      queue_.pop_front();
      Child child;
      child.inTurn = !Alone(next);
      Give(child, next);
      children_.push_back(std::move(child));
    } else if (children_.size() < jobs_ && !opened_ && !childPerCheck_ && !rest_.empty() &&
               load_->status == Status::kNone) {
      // While the load check runs, a child is started for what comes after
      // it, and waits to be given its first check: the first of them, the
      // longest, then starts as the load check passes.
      Child child;
      child.inTurn = true;
      child.log = (folder_ / (std::to_string(id_++) + ".log")).string();
      std::vector<std::string> argv = {program_, "validate", options_.plugin};
      argv.insert(argv.end(), childOptions_.begin(), childOptions_.end());
      child.process = ChildProcess::Start(argv, child.log, "--check-channel");
      children_.push_back(std::move(child));
    }
    bool moved = false;
    for (std::size_t i = 0; i < children_.size();) {
      switch (Look(children_[i])) {
        case Looked::kRunning:
          ++i;
          break;
        case Looked::kGivenNext:
          moved = true;
          ++i;
          break;
        case Looked::kGone:
          children_.erase(children_.begin() + std::ptrdiff_t(i));
          moved = true;
          break;
        case Looked::kInterrupted:
          return moved;
      }
    }
    return moved;
  }

  enum class Looked { kRunning, kGivenNext, kGone, kInterrupted };

  // A look at one child: whether its check is done (and the child given its
  // next), whether it ended, hung or ran past its bound.
  Looked Look(Child& child) {
    ChildEnd end;
    Clock::time_point now = Clock::now();
    // Whether it ended, every 10 ms: under wine each look is a round trip
    // to the server that every process of the run waits on.
    bool over = false;
    if (now - child.lastLook >= std::chrono::milliseconds(10)) {
      child.lastLook = now;
      over = child.process->Ended(&end);
    }
    if (child.given == 0) {
      // Started ahead, waiting for its first check: given the next once the
      // load check passed.
      if (over) return Looked::kGone;
      if (!queue_.empty() && queue_.front() != load_) {
        CheckResult* check = queue_.front();
        queue_.pop_front();
        Give(child, check);
        return Looked::kGivenNext;
      }
      // Told to end when the load check failed, or when the others took
      // every check.
      const bool loadFailed = load_->status != Status::kNone && load_->status != Status::kPass;
      if ((loadFailed || (opened_ && queue_.empty())) && !child.closing) {
        child.process->CloseChannel();
        child.closing = true;
      }
      return Looked::kRunning;
    }
    if (!over && child.inTurn && !child.closing && std::filesystem::exists(child.check.result)) {
      // The check is done and the child waits for the next: one that
      // shares a child, unless this check left the process changed. (A
      // result not yet whole to this process's view of the file is read
      // again at the next look.)
      nlohmann::json result = nlohmann::json::parse(ReadAll(child.check.result), nullptr, false);
      if (!result.is_discarded()) {
        if (child.check.of == load_) Open(StatusNamed(result.value("status", "")));
        auto next = result.contains("left") || child.alone
                        ? queue_.end()
                        : std::find_if(queue_.begin(), queue_.end(),
                                       [&](const CheckResult* check) { return !Alone(check); });
        if (next != queue_.end()) {
          FinishCheck(child, &kCleanEnd, Stopped::kNo);
          CheckResult* check = *next;
          queue_.erase(next);
          Give(child, check);
          return Looked::kGivenNext;
        }
        // Its last: it ends as a child of one check ends, and its check's
        // result takes in how.
        child.process->CloseChannel();
        child.closing = true;
      }
    }
    Stopped stopped = Stopped::kNo;
    if (!over && CallHung(child.check, options_.timeout, now)) {
      stopped = Stopped::kCallHung;
    } else if (!over &&
               now - child.check.started > std::chrono::duration<double>(child.check.bound)) {
      stopped = Stopped::kCheckTooLong;
    }
    if (!over && stopped == Stopped::kNo) return Looked::kRunning;
    if (!over) child.process->Kill();
    std::error_code unknown;
    if (over && child.given > 1 && !std::filesystem::exists(child.check.progress, unknown)) {
      // It ended between two checks, before it began the one given last,
      // which a fresh child runs.
      queue_.push_front(child.check.of);
      return Looked::kGone;
    }
    // A child that Ctrl-C ended is not judged: the loop stops next.
    if (runner::Interrupted()) return Looked::kInterrupted;
    FinishCheck(child, over ? &end : nullptr, stopped);
    return Looked::kGone;
  }

  // The checks that did not run, and why; gives whether the file loaded.
  bool MarkNotRun(bool interrupted) {
    if (interrupted) {
      for (CheckResult& check : report_.checks) {
        if (check.status != Status::kNone) continue;
        check.status = Status::kNotRun;
        check.message = "interrupted (Ctrl-C)";
      }
      if (load_->status == Status::kNone) {
        load_->status = Status::kNotRun;
        load_->message = "interrupted (Ctrl-C)";
      }
    }
    bool loaded = load_->status == Status::kPass;
    if (!interrupted && !loaded) {
      for (CheckResult* check : rest_) {
        check->status = Status::kNotRun;
        check->message =
            std::string("the plug-in did not load with its exports (") + kLoadCheck + ")";
      }
    }
    // A check run only to see that the file loads is reported when it failed.
    if (load_ == &gate_ && !loaded && !interrupted)
      report_.checks.insert(report_.checks.begin(), gate_);
    return loaded;
  }

  void JudgeBudgets() {
    std::vector<CheckResult> judged = JudgeCosts(report_.costs, options_);
    for (std::size_t i = 0; i < kBudgetCount; ++i) {
      if (!plan_.budgets[i]) continue;
      CheckResult& budget = judged[i];
      budget.reproduce = command_ + " " + ShellWord(options_.plugin) + shaping_;
      PrintCheck(out_, budget, options_.quiet);
      report_.checks.push_back(std::move(budget));
    }
  }

  static inline const ChildEnd kCleanEnd{true, 0, 0, ""};

  const ValidateOptions& options_;
  const std::string& program_;
  const std::string& command_;
  const Plan& plan_;
  std::filesystem::path folder_;
  CheckOptions checkOptions_;
  unsigned jobs_;
  std::FILE* out_;
  std::string shaping_;
  bool childPerCheck_;
  std::vector<std::string> childOptions_;
  Report report_;
  std::size_t id_ = 0;
  CheckResult* load_ = nullptr;
  CheckResult gate_;
  std::vector<CheckResult*> rest_;
  std::deque<CheckResult*> queue_;
  bool opened_ = false;
  std::vector<Child> children_;
};

}  // namespace

int RunValidate(const ValidateOptions& options, const std::string& program,
                const std::string& command) {
  if (!options.runCheck.empty()) return RunOneCheck(options);
  if (!options.checkChannel.empty()) return RunChecksInTurn(options);
  Plan plan;
  try {
    plan = MakePlan(options);
  } catch (const std::regex_error& error) {
    std::fprintf(
        stderr, "%s--only or --skip is no regular expression (%s): write one as grep -E reads it\n",
        kValidatePrefix, error.what());
    return runner::kExitBadInput;
  }
  if (options.list) {
    ListChecks(plan);
    return runner::kExitMet;
  }
  if (std::optional<int> status = RefuseToRun(options, plan)) return *status;
  runner::CatchInterrupts();
  return ChecksRun(options, program, command, plan).Run();
}

std::string CheckPluginFile(const std::string& path) {
  return standin::PluginLibrary::WhyNotAPlugin(path);
}

int RunReplay(const std::string& file, const std::string& plugin, double hangAfter,
              const std::string& level, bool quiet) {
  if (std::string why = CheckScriptFile(file); !why.empty()) {
    std::fprintf(stderr, "%s%s: %s\n", kReplayPrefix, file.c_str(), why.c_str());
    return runner::kExitBadInput;
  }
  if (std::string why = CheckPluginFile(plugin); !why.empty()) {
    std::fprintf(stderr, "%s%s: %s\n", kReplayPrefix, plugin.c_str(), why.c_str());
    return runner::kExitBadInput;
  }
  // A crash or a hang of the plug-in ends the replay as it ends a flight:
  // a line on standard error naming the handler and slot, and the replay's
  // own last line after the host calls printed so far.
  runner::FlightGuard guard(hangAfter, [](const std::string& lastLine, int) {
    std::string what = lastLine.substr(lastLine.find(": ") + 2);
    std::fprintf(stdout, "replay stopped: %s\n", what.c_str());
    std::fflush(stdout);
  });
  try {
    Level chosen = Level::kBehaviour;
    LevelNamed(level, &chosen);
    return ReplayScript(file, plugin,
                        chosen == Level::kContract ? Rules::kContract : Rules::kVantorel, quiet);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s%s\n", kReplayPrefix, error.what());
    return runner::kExitBadInput;
  }
}

}  // namespace validator
