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
#include "validator/checks/check_description.h"
#include "validator/checks/plugin_fixture.h"
#include "validator/child_process.h"
#include "validator/memory_use.h"
#include "validator/process_state.h"
#include "validator/random_use.h"
#include "validator/results.h"

namespace validator {

CheckOptions& Options() {
  static CheckOptions options;
  return options;
}

std::string ScenarioFolder() {
  if (const char* folder = std::getenv("VANTOREL_SCENARIOS"); folder != nullptr && *folder) {
    return folder;
  }
  return standin::BesideProgram(VANTOREL_SCENARIO_FOLDER);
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

// A check's level by its suite's name: "Contract..." is the contract's. A
// table of cases names its suite after its instantiation ("Scenarios/
// ContractScriptedUse"), which is left out here.
std::string Level(const std::string& suite) {
  std::size_t slash = suite.rfind('/');
  std::string name = slash == std::string::npos ? suite : suite.substr(slash + 1);
  return name.rfind("Contract", 0) == 0 ? "contract" : "behaviour";
}

// googletest's registry, made once per process.
void InitRegistry() {
  static bool done = false;
  if (done) return;
  done = true;
  int argc = 1;
  char name[] = "validate";
  char* argv[] = {name, nullptr};
  ::testing::InitGoogleTest(&argc, argv);
}

struct Planned {
  std::string name;
  std::string level;
};

// Which checks a run has: those of its level that --only and --skip leave
// in. The same for the googletest checks and the budgets judged after them,
// for running, printing, counting and --list alike. Throws std::regex_error.
class Choice {
 public:
  explicit Choice(const ValidateOptions& options)
      : options_(options), only_(options.only), skip_(options.skip.empty() ? "$^" : options.skip) {}
  bool Has(const std::string& name, const std::string& level) const {
    if (options_.level == "contract" && level != "contract") return false;
    if (!options_.only.empty() && !std::regex_search(name, only_)) return false;
    return options_.skip.empty() || !std::regex_search(name, skip_);
  }

 private:
  const ValidateOptions& options_;
  std::regex only_, skip_;
};

std::vector<Planned> SelectChecks(const ValidateOptions& options, const Choice& choice) {
  InitRegistry();
  std::vector<Planned> checks;
  ::testing::UnitTest& registry = *::testing::UnitTest::GetInstance();
  for (int i = 0; i < registry.total_test_suite_count(); ++i) {
    const ::testing::TestSuite& suite = *registry.GetTestSuite(i);
    std::string level = Level(suite.name());
    if (options.level == "contract" && level != "contract") continue;
    for (int j = 0; j < suite.total_test_count(); ++j) {
      std::string name = std::string(suite.name()) + "." + suite.GetTestInfo(j)->name();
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
std::string StoppedByAnError(const std::string& message, const std::string& level) {
  static const std::regex thrown(
      "^C\\+\\+ exception with description \"([\\s\\S]*)\" thrown in the test body\\.?\\s*$");
  std::smatch found;
  if (!std::regex_match(message, found, thrown)) return message;
  std::string error = found[1];
  if (level == "behaviour") {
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
  explicit FirstFailure(std::string level) : level_(std::move(level)) {}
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
  std::string level_;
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
    standin::testing::SetPluginPath(options.plugin);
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
    std::string suite = name.substr(0, name.find('.'));
    auto* failure = new FirstFailure(Level(suite));
    listeners.Append(failure);
    standin::costs::Clear();
    standin::costs::Enable(true);
    int status = RUN_ALL_TESTS();
    standin::costs::Enable(false);
    nlohmann::json result;
    if (!failure->ran) {
      result["status"] = "FAIL";
      result["message"] = "no check named " + name;
    } else if (failure->skipped) {
      result["status"] = "SKIP";
      result["message"] = failure->message;
    } else if (status == 0 && failure->message.empty()) {
      result["status"] = failure->warning.empty() ? "PASS" : "WARN";
      result["message"] = failure->warning;
    } else {
      result["status"] = "FAIL";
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

std::string Quote(const std::string& text) {
  if (text.find_first_of(" '\"\\$*?()[]{}|&;<>") == std::string::npos) return text;
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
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

// Throws runner::FileError unless the findings may go in `folder`: it
// is a folder, or one that can be made in a folder that exists.
void CheckFindingsFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::file_status status = fs::status(folder, error);
  if (fs::exists(status)) {
    if (!fs::is_directory(status))
      throw runner::FileError("--findings " + folder + ": that is not a folder");
    return;
  }
  fs::path parent = fs::path(folder).parent_path();
  if (!parent.empty() && !fs::is_directory(parent, error))
    throw runner::FileError("--findings " + folder + ": there is no folder " + parent.string());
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
    check.status = "TIMEOUT";
    check.message = "no end after " + SecondsText(timeout) + " s, " + where;
    return;
  }
  if (stopped == Stopped::kCheckTooLong) {
    check.status = "OVERRUN";
    check.message = "the check ran past its bound of " + SecondsText(run.bound) +
                    " s; no call into the plug-in ran past " + SecondsText(timeout) +
                    " s (--hang-after). Ask it for less work (--sequences, --events, --repeat)";
    return;
  }
  std::string resultText = ReadAll(run.result);
  if (end->crash.empty() && end->exitCode == 0 && !resultText.empty()) {
    nlohmann::json result = nlohmann::json::parse(resultText, nullptr, false);
    if (!result.is_discarded()) {
      check.status = result.value("status", "FAIL");
      check.message = result.value("message", "");
      check.where = result.value("where", "");
      check.note = result.value("note", "");
      if (result.contains("costs")) check.costs = CostsFromJson(result["costs"]);
      return;
    }
  }
  check.status = "CRASHED";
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
  call.level = "contract";
  call.status = "PASS";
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
    call.status = fails ? "FAIL" : options.strict ? "FAIL" : "WARN";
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
  frame.level = "contract";
  frame.status = "PASS";
  auto slice = costs.find(std::string_view("HandleTimeSlice"));
  const double frameBudget = options.frameBudget * 1e-3 * kWallClockAllowance;
  if (slice != costs.end() && slice->second.largest > frameBudget) {
    frame.status = options.strict ? "FAIL" : "WARN";
    frame.message = "HandleTimeSlice took " + Milliseconds(slice->second.largest) + " " +
                    kTimeKind + " in one frame, above the frame budget of " +
                    SecondsText(options.frameBudget * kWallClockAllowance) +
                    " ms (--frame-budget); the median frame took " +
                    Readable(slice->second.Median());
  }
  // The stack: every call runs on one of the host's reserve.
  CheckResult& stack = results[2];
  stack.name = kStackCheck;
  stack.level = "contract";
  stack.status = "PASS";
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
    stack.status = "SKIP";
    stack.message =
        "the stack is not measured in a build with the sanitizers, whose frames are "
        "larger";
  } else if (most > call_stack::kWarnBytes) {
    bool fails = most > call_stack::kFailBytes;
    stack.status = fails || options.strict ? "FAIL" : "WARN";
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

}  // namespace

std::string CheckPluginFile(const std::string& path) {
  return standin::PluginLibrary::WhyNotAPlugin(path);
}

int RunValidate(const ValidateOptions& options, const std::string& program,
                const std::string& command) {
  if (!options.runCheck.empty()) return RunOneCheck(options);
  if (!options.checkChannel.empty()) return RunChecksInTurn(options);

  std::vector<Planned> planned;
  std::optional<Choice> choice;
  try {
    choice.emplace(options);
    planned = SelectChecks(options, *choice);
  } catch (const std::regex_error& error) {
    std::fprintf(
        stderr, "%s--only or --skip is no regular expression (%s): write one as grep -E reads it\n",
        kValidatePrefix, error.what());
    return kBadInput;
  }
  const bool callBudget = choice->Has(kCallBudgetCheck, "contract");
  const bool frameBudget = choice->Has(kFrameBudgetCheck, "contract");
  const bool stackCheck = choice->Has(kStackCheck, "contract");
  if (options.list) {
    for (const Planned& check : planned) {
      std::printf("%-9s %s\n          %s\n", check.level.c_str(), check.name.c_str(),
                  DescriptionOf(check.name).c_str());
    }
    if (callBudget) {
      std::printf("%-9s %s\n          %s\n", "contract", kCallBudgetCheck,
                  "after the others: no call into the plug-in took longer than a frame of a "
                  "60-frame host (--call-budget)");
    }
    if (frameBudget) {
      std::printf("%-9s %s\n          %s\n", "contract", kFrameBudgetCheck,
                  "after the others: HandleTimeSlice stayed within the frame budget in every "
                  "frame (--frame-budget; a warning unless --strict)");
    }
    if (stackCheck) {
      std::printf("%-9s %s\n          %s\n", "contract", kStackCheck,
                  ("after the others: no call into the plug-in used more than " +
                   Kib(standin::call_stack::kFailBytes) + " of the host's " +
                   Kib(standin::call_stack::kReserve) + " stack (past " +
                   Kib(standin::call_stack::kWarnBytes) + " a warning, a failure with --strict)")
                      .c_str());
    }
    return kAllPassed;
  }
  if (std::string why = CheckPluginFile(options.plugin); !why.empty()) {
    std::fprintf(stderr, "%s%s: %s\n", kValidatePrefix, options.plugin.c_str(), why.c_str());
    return kBadInput;
  }
  if (options.json == "-" && options.junit == "-") {
    std::fprintf(stderr,
                 "%s--json - and --junit - both take standard output: give one of them a file\n",
                 kValidatePrefix);
    return kBadInput;
  }
  if (planned.empty() && !callBudget && !frameBudget && !stackCheck) {
    std::fprintf(stderr, "%sno check matches --only and --skip; --list lists them\n",
                 kValidatePrefix);
    return kBadInput;
  }
  // The files it writes, before any check runs.
  try {
    if (!options.json.empty() && options.json != "-")
      runner::CheckOutputPath("--json", options.json, ".json", options.force);
    if (!options.junit.empty() && options.junit != "-")
      runner::CheckOutputPath("--junit", options.junit, ".xml", options.force);
    if (!options.checks.findings.empty()) CheckFindingsFolder(options.checks.findings);
  } catch (const runner::NoSpaceError& error) {
    std::fprintf(stderr, "%s%s\n", kValidatePrefix, error.what());
    return runner::kExitNoSpace;
  } catch (const runner::FileError& error) {
    std::fprintf(stderr, "%s%s\n", kValidatePrefix, error.what());
    return kBadInput;
  }

  runner::CatchInterrupts();
  std::filesystem::path folder = MakeRunFolder();
  CheckOptions checkOptions = options.checks;
  if (checkOptions.program.empty()) checkOptions.program = command.substr(0, command.rfind(' '));
  if (checkOptions.findings.empty()) checkOptions.findings = (folder / "findings").string();
  Report report;
  report.plugin = options.plugin;
  report.level = options.level;
  report.checks.resize(planned.size());
  for (std::size_t i = 0; i < planned.size(); ++i) {
    report.checks[i].name = planned[i].name;
    report.checks[i].level = planned[i].level;
  }
  unsigned jobs =
      options.jobs > 0 ? unsigned(options.jobs) : std::max(1u, std::thread::hardware_concurrency());
  Clock::time_point start = Clock::now();
  // With --json - or --junit - the results go to standard output, the lines
  // to standard error.
  std::FILE* out = options.json == "-" || options.junit == "-" ? stderr : stdout;

  const std::string shaping = ShapingOptions(options);
  auto print = [&](const CheckResult& check) {
    if (options.quiet && check.status == "PASS") return;
    std::fprintf(out, "%-8s %s", check.status.c_str(), check.name.c_str());
    if (!check.note.empty()) std::fprintf(out, "  (%s)", check.note.c_str());
    std::fprintf(out, "\n");
    if (check.status == "PASS") return;
    if (check.status == "SKIP" || check.status == "WARN") {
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
  };
  // The options every child is given, after its plug-in.
  std::vector<std::string> childOptions = {"--sequences", std::to_string(checkOptions.sequences),
                                           "--events",    std::to_string(checkOptions.events),
                                           "--seed",      std::to_string(checkOptions.seed),
                                           "--repeat",    std::to_string(checkOptions.repeat),
                                           "--findings",  checkOptions.findings,
                                           "--program",   checkOptions.program};
  if (!checkOptions.pageHeap) childOptions.push_back("--no-page-heap");
  // The sanitizers' leak check runs as a process ends, and names its leaks
  // in the exit status of the check whose child it was.
  const bool childPerCheck = options.childPerCheck || kSanitized;
  std::size_t id = 0;
  // Gives `check` to `child`, started for it or running checks in turn.
  auto give = [&](Child& child, CheckResult* check) {
    Running& run = child.check;
    run = Running{};
    run.of = check;
    std::string name = std::to_string(id++);
    run.progress = (folder / (name + ".progress")).string();
    run.result = (folder / (name + ".result")).string();
    // A stale record of an earlier child must not be read as this one's.
    std::error_code stale;
    std::filesystem::remove(run.progress, stale);
    check->reproduce =
        command + " " + Quote(options.plugin) + " --only " + Quote(RegexOf(check->name)) + shaping;
    run.bound = CheckBound(check->name, checkOptions);
    if (child.process == nullptr) {
      child.log = (folder / (name + ".log")).string();
      std::vector<std::string> argv = {program, "validate", options.plugin};
      if (!child.inTurn) {
        argv.insert(argv.end(), {"--run-check", check->name, "--progress-file", run.progress,
                                 "--result-file", run.result});
      }
      argv.insert(argv.end(), childOptions.begin(), childOptions.end());
      child.process = ChildProcess::Start(argv, child.log, child.inTurn ? "--check-channel" : "");
    } else {
      std::error_code unknown;
      std::uintmax_t size = std::filesystem::file_size(child.log, unknown);
      run.logFrom = unknown ? 0 : size;
    }
    run.log = child.log;
    ++child.given;
    if (child.inTurn) {
      std::string request = check->name + '\0' + run.progress + '\0' + run.result + '\0';
      child.process->Send(request);  // a child that ended is seen ending
    }
    run.started = Clock::now();
  };
  const ChildEnd cleanEnd{true, 0, 0, ""};

  // The file must load with its exports before anything else is worth
  // running: when it does not, that one failure says why and the rest are
  // not run. The checks that run alone go first, the longest among them.
  std::vector<CheckResult*> rest;
  CheckResult* load = nullptr;
  for (CheckResult& check : report.checks) {
    if (check.name == kLoadCheck)
      load = &check;
    else
      rest.push_back(&check);
  }
  if (jobs > 1) {
    std::stable_partition(rest.begin(), rest.end(),
                          [](const CheckResult* check) { return RunsAlone(check->name); });
  }
  CheckResult gate;
  if (load == nullptr) {
    gate.name = kLoadCheck;
    gate.level = "contract";
    load = &gate;
  }
  std::deque<CheckResult*> queue = {load};
  bool opened = false;
  // Once the file loads, the rest may run.
  auto open = [&](const std::string& loadStatus) {
    if (opened || loadStatus != "PASS") return;
    opened = true;
    queue.insert(queue.end(), rest.begin(), rest.end());
  };
  auto alone = [&](const CheckResult* check) { return childPerCheck || RunsAlone(check->name); };
  std::vector<Child> children;
  auto finish = [&](Child& child, const ChildEnd* end, Stopped stopped) {
    CheckResult& check = *child.check.of;
    Finish(child.check, end, stopped, check, options.timeout);
    // The load check run only to see that the file loads is printed when
    // it fails.
    if (&check != &gate || check.status != "PASS") print(check);
    if (&check == load) open(check.status);
  };
  while (!queue.empty() || !children.empty()) {
    // Ctrl-C: the children end, and the checks not done are not run.
    if (runner::Interrupted()) {
      for (Child& child : children) child.process->Kill();
      children.clear();
      break;
    }
    // One child started at a time, between looks at those running: a start
    // takes a while (under wine a fifth of a second), and a child that
    // finished a check waits for its next meanwhile.
    if (children.size() < jobs && !queue.empty()) {
      CheckResult* next = queue.front();
      queue.pop_front();
      Child child;
      child.inTurn = !alone(next);
      give(child, next);
      children.push_back(std::move(child));
    }
    bool moved = false;
    for (std::size_t i = 0; i < children.size();) {
      Child& child = children[i];
      ChildEnd end;
      Clock::time_point now = Clock::now();
      // Whether it ended, every 10 ms: under wine each look is a round trip
      // to the server that every process of the run waits on.
      bool over = false;
      if (now - child.lastLook >= std::chrono::milliseconds(10)) {
        child.lastLook = now;
        over = child.process->Ended(&end);
      }
      if (!over && child.inTurn && !child.closing && std::filesystem::exists(child.check.result)) {
        // The check is done and the child waits for the next: one that
        // shares a child, unless this check left the process changed. (A
        // result not yet whole to this process's view of the file is read
        // again at the next look.)
        nlohmann::json result = nlohmann::json::parse(ReadAll(child.check.result), nullptr, false);
        if (!result.is_discarded()) {
          if (child.check.of == load) open(result.value("status", ""));
          auto next = result.contains("left")
                          ? queue.end()
                          : std::find_if(queue.begin(), queue.end(),
                                         [&](const CheckResult* check) { return !alone(check); });
          if (next != queue.end()) {
            finish(child, &cleanEnd, Stopped::kNo);
            CheckResult* check = *next;
            queue.erase(next);
            give(child, check);
            moved = true;
            ++i;
            continue;
          }
          // Its last: it ends as a child of one check ends, and its check's
          // result takes in how.
          child.process->CloseChannel();
          child.closing = true;
        }
      }
      Stopped stopped = Stopped::kNo;
      if (!over && CallHung(child.check, options.timeout, now)) {
        stopped = Stopped::kCallHung;
      } else if (!over &&
                 now - child.check.started > std::chrono::duration<double>(child.check.bound)) {
        stopped = Stopped::kCheckTooLong;
      }
      if (!over && stopped == Stopped::kNo) {
        ++i;
        continue;
      }
      if (!over) child.process->Kill();
      std::error_code unknown;
      if (over && child.given > 1 && !std::filesystem::exists(child.check.progress, unknown)) {
        // It ended between two checks, before it began the one given last,
        // which a fresh child runs.
        queue.push_front(child.check.of);
        children.erase(children.begin() + std::ptrdiff_t(i));
        moved = true;
        continue;
      }
      // A child that Ctrl-C ended is not judged: the loop stops next.
      if (runner::Interrupted()) break;
      finish(child, over ? &end : nullptr, stopped);
      children.erase(children.begin() + std::ptrdiff_t(i));
      moved = true;
    }
    if (!moved) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const bool interrupted = runner::Interrupted();
  if (interrupted) {
    for (CheckResult& check : report.checks) {
      if (!check.status.empty()) continue;
      check.status = "NOT RUN";
      check.message = "interrupted (Ctrl-C)";
    }
    if (load->status.empty()) {
      load->status = "NOT RUN";
      load->message = "interrupted (Ctrl-C)";
    }
  }
  bool loaded = load->status == "PASS";
  if (!interrupted && !loaded) {
    for (CheckResult* check : rest) {
      check->status = "NOT RUN";
      check->message =
          std::string("the plug-in did not load with its exports (") + kLoadCheck + ")";
    }
  }
  // A check run only to see that the file loads is reported when it failed.
  if (load == &gate && !loaded && !interrupted) report.checks.insert(report.checks.begin(), gate);

  // What the calls cost over every check, and the budgets they are held to.
  for (const CheckResult& check : report.checks) {
    for (const auto& [entry, cost] : check.costs) report.costs[entry].Merge(cost);
  }
  const bool stoppedEarly = interrupted;
  if (loaded && !stoppedEarly) {
    for (CheckResult& budget : JudgeCosts(report.costs, options)) {
      if (!(budget.name == kCallBudgetCheck    ? callBudget
            : budget.name == kFrameBudgetCheck ? frameBudget
                                               : stackCheck))
        continue;
      budget.reproduce = command + " " + Quote(options.plugin) + shaping;
      print(budget);
      report.checks.push_back(std::move(budget));
    }
    PrintCosts(out, report.costs);
  }
  report.seconds = std::chrono::duration<double>(Clock::now() - start).count();

  // The counts, a level at a time: the contract is the host's, for any
  // plug-in; the behaviour level compares the plug-in with Vantorel.
  struct Counts {
    int passed = 0, failed = 0, skipped = 0, notRun = 0;
  };
  Counts contract, behaviour;
  for (const CheckResult& check : report.checks) {
    Counts& counts = check.level == "contract" ? contract : behaviour;
    if (check.status == "PASS" || (check.status == "WARN" && !options.strict))
      ++counts.passed;
    else if (check.status == "SKIP")
      ++counts.skipped;
    else if (check.status == "NOT RUN")
      ++counts.notRun;
    else
      ++counts.failed;
  }
  auto line = [&](const char* level, const Counts& counts) {
    std::fprintf(out, "%s: %d passed, %d failed", level, counts.passed, counts.failed);
    if (counts.skipped > 0) std::fprintf(out, ", %d skipped", counts.skipped);
    if (counts.notRun > 0) std::fprintf(out, ", %d not run", counts.notRun);
    std::fprintf(out, "\n");
  };
  if (stoppedEarly) {
    std::size_t ran = 0;
    for (const CheckResult& check : report.checks) ran += check.status != "NOT RUN" ? 1 : 0;
    std::fprintf(out, "interrupted (Ctrl-C) after %zu of %zu checks; the rest not run\n", ran,
                 report.checks.size());
  } else if (!loaded && !rest.empty()) {
    std::fprintf(out, "%zu checks not run: they need the plug-in loaded\n", rest.size());
  }
  line("contract", contract);
  bool anyBehaviour =
      std::any_of(report.checks.begin(), report.checks.end(),
                  [](const CheckResult& check) { return check.level != "contract"; });
  if (anyBehaviour) line("behaviour (compared with Vantorel)", behaviour);
  std::fflush(out);
  int failed = contract.failed + behaviour.failed;
  // The children's files go; a folder of findings stays, named in its check's failure.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    if (entry.is_regular_file()) std::filesystem::remove(entry.path(), ignored);
  }
  if (std::filesystem::is_empty(folder / "findings", ignored) || ignored) {
    std::filesystem::remove_all(folder, ignored);
  }
  std::string why;
  try {
    if (!options.json.empty() && !WriteJson(report, options.json, &why)) {
      std::fprintf(stderr, "%s%s\n", kValidatePrefix, why.c_str());
      return kBadInput;
    }
    if (!options.junit.empty() && !WriteJunit(report, options.junit, &why)) {
      std::fprintf(stderr, "%s%s\n", kValidatePrefix, why.c_str());
      return kBadInput;
    }
  } catch (const runner::NoSpaceError& error) {
    std::fprintf(stderr, "%s%s\n", kValidatePrefix, error.what());
    return runner::kExitNoSpace;
  }
  if (stoppedEarly) return runner::kExitInterrupted;
  return failed == 0 && loaded ? kAllPassed : kSomeFailed;
}

int RunReplay(const std::string& file, const std::string& plugin, double hangAfter,
              const std::string& level, bool quiet) {
  if (std::string why = CheckScriptFile(file); !why.empty()) {
    std::fprintf(stderr, "%s%s: %s\n", kReplayPrefix, file.c_str(), why.c_str());
    return kBadInput;
  }
  if (std::string why = CheckPluginFile(plugin); !why.empty()) {
    std::fprintf(stderr, "%s%s: %s\n", kReplayPrefix, plugin.c_str(), why.c_str());
    return kBadInput;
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
    return ReplayScript(file, plugin, level == "contract" ? Rules::kContract : Rules::kVantorel,
                        quiet);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s%s\n", kReplayPrefix, error.what());
    return kBadInput;
  }
}

}  // namespace validator
