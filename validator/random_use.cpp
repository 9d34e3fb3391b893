#include "validator/random_use.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>

#include "runner/flight/ui_driver.h"
#include "runner/flight/vantorel_rules.h"
#include "validator/check_kinds.h"
#include "validator/host_script.h"
#include "validator/shell_word.h"

namespace validator {

namespace {

using standin::StandInHost;

// Ends a script at its first violation, or at its bound.
struct StopScript {};

// A script, and where each of its events begins.
struct Events {
  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> starts;
};

// Runs the script and notes where each event began; the bytes are cut to
// the events that ran.
ScriptOutcome Run(const std::string& plugin, Events* events, int maxEvents, bool print,
                  Rules rules) {
  ScriptOutcome outcome;
  StandInHost host;
  if (print) {
    host.AddEventListener(
        [](const standin::HostEvent& event) { std::printf("  %s\n", event.ToString().c_str()); });
  }
  std::optional<runner::VantorelRules> vantorel;
  if (rules == Rules::kVantorel) vantorel.emplace(host);
  auto check = [&] {
    host.CheckContract();
    if (vantorel) vantorel->Check();
  };
  host.Boot(plugin);
  standin::SetUpUserInterface(host);
  check();
  ScriptRunner runner(host);
  runner.trace = print;
  ByteReader input(events->bytes.data(), events->bytes.size());
  std::vector<std::size_t> starts = {0};
  try {
    runner.Run(input, [&] {
      ++outcome.events;
      starts.push_back(input.position());
      check();
      if (!host.violations().empty()) throw StopScript{};
      if (maxEvents > 0 && outcome.events >= maxEvents) throw StopScript{};
    });
  } catch (const StopScript&) {
  } catch (const std::exception& error) {
    host.Flag(standin::Violation::Of(std::string("the host's script ended on an exception: ") +
                                     error.what()));
  }
  if (host.violations().empty()) {
    host.Unload();
    check();
  }
  starts.pop_back();
  events->bytes.resize(input.position() < events->bytes.size() ? input.position()
                                                               : events->bytes.size());
  events->starts = starts;
  outcome.violations = host.violations();
  outcome.unanswered = host.UnansweredText();
  return outcome;
}

std::vector<std::uint8_t> Join(const Events& events, const std::vector<bool>& keep) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < events.starts.size(); ++i) {
    if (!keep[i]) continue;
    std::size_t end = i + 1 < events.starts.size() ? events.starts[i + 1] : events.bytes.size();
    bytes.insert(bytes.end(), events.bytes.begin() + std::ptrdiff_t(events.starts[i]),
                 events.bytes.begin() + std::ptrdiff_t(end));
  }
  return bytes;
}

// Delta debugging over the events: drops ever smaller runs of events while
// the script still breaks the contract.
Events Shrink(const std::string& plugin, Events failing, Rules rules) {
  int budget = 400;  // runs of the plug-in
  std::size_t granularity = 2;
  while (failing.starts.size() > 1 && budget > 0) {
    std::size_t count = failing.starts.size();
    std::size_t chunk = (count + granularity - 1) / granularity;
    bool reduced = false;
    for (std::size_t from = 0; from < count && budget > 0; from += chunk) {
      std::vector<bool> keep(count, true);
      for (std::size_t i = from; i < from + chunk && i < count; ++i) keep[i] = false;
      Events candidate{Join(failing, keep), {}};
      --budget;
      if (Run(plugin, &candidate, 0, false, rules).violations.empty()) continue;
      failing = candidate;
      granularity = granularity > 2 ? granularity - 1 : 2;
      reduced = true;
      break;
    }
    if (!reduced) {
      if (chunk == 1) break;
      granularity = granularity * 2 > count ? count : granularity * 2;
    }
  }
  return failing;
}

}  // namespace

ScriptOutcome RunScript(const std::string& plugin, const std::vector<std::uint8_t>& script,
                        int maxEvents, bool print, Rules rules) {
  Events events{script, {}};
  return Run(plugin, &events, maxEvents, print, rules);
}

RandomUseResult RunRandomUse(const std::string& plugin, const CheckOptions& options, Rules rules) {
  RandomUseResult result;
  long events = 0;
  for (int round = 0; round < options.repeat; ++round) {
    std::uint32_t seed = options.seed + std::uint32_t(round);
    for (int sequence = 0; sequence < options.sequences; ++sequence) {
      // Each sequence has a generator of its own, so that any one of them
      // can be had again from its seed and number.
      std::mt19937 random(seed * 7919u + std::uint32_t(sequence));
      Events script;
      script.bytes.resize(std::size_t(options.events) * 16);
      for (std::uint8_t& byte : script.bytes) byte = std::uint8_t(random());
      ScriptOutcome outcome = Run(plugin, &script, options.events, false, rules);
      events += outcome.events;
      if (result.unanswered.empty()) result.unanswered = outcome.unanswered;
      if (outcome.violations.empty()) continue;

      Events shrunk = Shrink(plugin, script, rules);
      ScriptOutcome again = RunScript(plugin, shrunk.bytes, 0, false, rules);
      std::filesystem::path folder = options.findings.empty() ? "." : options.findings;
      std::error_code ignored;
      // The folder's parent exists: validate checks it before any check runs.
      std::filesystem::create_directory(folder, ignored);
      std::filesystem::path file = folder / ("finding-seed" + std::to_string(seed) + "-sequence" +
                                             std::to_string(sequence) + ".script");
      std::ofstream(file, std::ios::binary)
          .write(reinterpret_cast<const char*>(shrunk.bytes.data()),
                 std::streamsize(shrunk.bytes.size()));
      result.finding =
          "sequence " + std::to_string(sequence) + " of seed " + std::to_string(seed) +
          ": expected no violation, got: " + outcome.violations[0].Sentence() + "\nshrunk from " +
          std::to_string(outcome.events) + " to " + std::to_string(again.events) +
          (again.events == 1 ? " event" : " events") + ", saved in " + file.string() +
          "\nreplay: " + options.program + " replay " + ShellWord(file.string()) + " --plugin " +
          ShellWord(plugin) +
          (rules == Rules::kVantorel ? std::string()
                                     : std::string(" --level ") + LevelText(Level::kContract));
      result.summary =
          "found in sequence " + std::to_string(sequence) + " of seed " + std::to_string(seed);
      return result;
    }
  }
  result.summary = std::to_string(options.repeat * options.sequences) + " sequences (" +
                   std::to_string(events) + " events) from seed " + std::to_string(options.seed) +
                   ": no violation";
  return result;
}

int ReplayScript(const std::string& file, const std::string& plugin, Rules rules, bool quiet) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vantorel-host replay: %s: cannot read the script\n", file.c_str());
    return 2;
  }
  std::vector<std::uint8_t> script((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (!quiet) {
    std::printf("replaying %s (%zu bytes) against %s; every host call:\n", file.c_str(),
                script.size(), plugin.c_str());
  }
  ScriptOutcome outcome = RunScript(plugin, script, 0, !quiet, rules);
  for (const standin::Violation& violation : outcome.violations) {
    std::printf("violation: %s\n", violation.Sentence().c_str());
  }
  if (!outcome.unanswered.empty()) std::printf("%s\n", outcome.unanswered.c_str());
  // The verdict, last, as validate ends with its counts.
  const char* kept =
      rules == Rules::kVantorel ? "the contract and Vantorel's rules" : "the contract";
  std::string events =
      std::to_string(outcome.events) + (outcome.events == 1 ? " event" : " events");
  std::size_t count = outcome.violations.size();
  if (count == 0) {
    std::printf("%s: kept %s (%s, no violation)\n", file.c_str(), kept, events.c_str());
  } else {
    std::printf("%s: did not keep %s (%zu %s in %s)\n", file.c_str(), kept, count,
                count == 1 ? "violation" : "violations", events.c_str());
  }
  return outcome.violations.empty() ? 0 : 1;
}

}  // namespace validator
