#include "survey/survey.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <stdexcept>

#include "runner/scenario/scenario_airports.h"
#include "survey/survey_output.h"

#if !defined(_WIN32)
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#endif

namespace survey {

using airports::AirportDatabase;
using runner::ScenarioRunway;
using runner::ScenarioRunwayEnd;

const char* EndStatusName(EndStatus status) {
  switch (status) {
    case EndStatus::kFlown:
      return "flown";
    case EndStatus::kCrashed:
      return "crashed";
    case EndStatus::kHung:
      return "hung";
    case EndStatus::kFailed:
      return "failed";
  }
  return "?";
}

double EndResult::Badness() const {
  if (status != EndStatus::kFlown) return 1e9;
  double farthest = 0;
  for (const GliderPlace& g : gliders) farthest = std::max(farthest, g.distance);
  return 1000.0 * atOtherRunway + 100.0 * farAway + 10.0 * facingAgainst + offSurface +
         farthest / 1e5;
}

Counts CountResults(const std::vector<EndResult>& results) {
  Counts c;
  std::size_t lastAirport = SIZE_MAX;
  for (const EndResult& r : results) {
    if (r.airport != lastAirport) ++c.airports;
    lastAirport = r.airport;
    ++c.ends;
    c.crashed += r.status == EndStatus::kCrashed;
    c.hung += r.status == EndStatus::kHung;
    c.failed += r.status == EndStatus::kFailed;
    c.gliders += r.gliders.size();
    c.atOtherRunway += std::size_t(r.atOtherRunway);
    c.offSurface += std::size_t(r.offSurface);
    c.facingAgainst += std::size_t(r.facingAgainst);
    c.farAway += std::size_t(r.farAway);
    if (r.status == EndStatus::kFlown && !r.gliders.empty() && r.atOtherRunway == 0 &&
        r.offSurface == 0 && r.facingAgainst == 0 && r.farAway == 0) {
      ++c.endsAllWell;
    }
  }
  return c;
}

std::vector<std::size_t> ChooseAirports(const AirportDatabase& database,
                                        const airports::NeighbourIndex& index,
                                        const Selection& selection) {
  std::vector<std::size_t> chosen;
  if (!selection.near.empty()) {
    const airports::AirportRecord* centre = database.Find(selection.near);
    if (centre == nullptr) {
      throw std::invalid_argument("--near " + selection.near + ": no such airport in " +
                                  database.file);
    }
    if (centre->runways.empty()) {
      throw std::invalid_argument("--near " + selection.near + ": a " +
                                  airports::AirportKindName(centre->kind) +
                                  " without a land runway, so without a place to measure from");
    }
    chosen = index.Near(airports::RunwayCentre(*centre), selection.radiusKm * 1000);
  } else {
    for (std::size_t i = 0; i < database.airports.size(); ++i) {
      if (!database.airports[i].runways.empty()) chosen.push_back(i);
    }
  }
  if (!selection.prefix.empty()) {
    std::erase_if(chosen, [&](std::size_t i) {
      return database.airports[i].identifier.rfind(selection.prefix, 0) != 0;
    });
  }
  if (selection.sample > 0 && selection.sample < chosen.size()) {
    // A partial Fisher-Yates shuffle on the 32-bit Mersenne twister, whose
    // numbers are the same on every system: a seed draws the same sample.
    std::mt19937 engine(selection.seed);
    for (std::size_t i = 0; i < selection.sample; ++i) {
      std::size_t j = i + std::size_t(engine() % std::uint32_t(chosen.size() - i));
      std::swap(chosen[i], chosen[j]);
    }
    chosen.resize(selection.sample);
    std::sort(chosen.begin(), chosen.end());
  }
  if (chosen.empty()) throw std::invalid_argument("no airport with a land runway is chosen");
  return chosen;
}

namespace {

double Degrees(double radians) {
  double d = std::fmod(radians * 180 / std::numbers::pi, 360.0);
  return d < 0 ? d + 360 : d;
}

double AngleBetween(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180 ? 360 - d : d;
}

// Where a glider stands against the runways of the world.
GliderPlace Place(const runner::Scenario& s, int aircraftRunway, const std::string& name,
                  const vantorel::HostPosition& p, double headingDegrees) {
  GliderPlace place;
  place.name = name;
  place.heading = headingDegrees;
  place.distance = std::hypot(p.x - s.startX, p.y - s.startY);
  int nearest = -1;
  double best = 0;
  bool onSurface = false;
  for (std::size_t i = 0; i < s.runways.size(); ++i) {
    const ScenarioRunway& r = s.runways[i];
    double ux = r.second.x - r.first.x, uy = r.second.y - r.first.y;
    double length = std::hypot(ux, uy);
    ux /= length;
    uy /= length;
    double px = p.x - r.first.x, py = p.y - r.first.y;
    double along = px * ux + py * uy, across = -px * uy + py * ux;
    double d = std::hypot(std::max({0.0, -along, along - length}),
                          std::max(0.0, std::fabs(across) - r.width / 2));
    if (nearest < 0 || d < best) {
      nearest = int(i);
      best = d;
      onSurface = d <= 0.01;  // a centimetre for the rounding of the metres
    }
  }
  if (nearest >= 0) {
    const ScenarioRunway& r = s.runways[std::size_t(nearest)];
    place.runway = r.name;
    place.airport = s.airports.empty() ? "" : s.airports[std::size_t(r.airport)].identifier;
    double toFirst = std::hypot(p.x - r.first.x, p.y - r.first.y);
    double toSecond = std::hypot(p.x - r.second.x, p.y - r.second.y);
    place.end = toFirst <= toSecond ? r.first.designator : r.second.designator;
    place.onSurface = onSurface;
    place.atAircraftRunway = nearest == aircraftRunway;
  }
  place.facingAgainst = AngleBetween(headingDegrees, s.startHeadingDegrees) > 90;
  return place;
}

}  // namespace

EndResult FlyEnd(const SurveyOptions& options, const AirportDatabase& database,
                 const airports::NeighbourIndex& index, std::size_t airport, int runway, int end,
                 runner::FlightRecord* record) {
  const airports::AirportRecord& a = database.airports[airport];
  EndResult result;
  result.airport = airport;
  result.identifier = a.identifier;
  result.name = a.name;
  airports::LatLon centre = airports::RunwayCentre(a);
  result.latitude = centre.latitude;
  result.longitude = centre.longitude;
  result.runway = a.runways[std::size_t(runway)].Name();
  result.end = a.runways[std::size_t(runway)].ends[end].designator;
  runner::Scenario s = options.scenario;
  s.airport.reset();
  s.elevationGiven = false;
  s.hills.clear();
  runner::PlaceAtAirport(s, database, index, airport, runway, end);
  // The reciprocal of the aircraft's heading, as the shipped scenarios set it
  // (reference-direction 270 for an aircraft heading 90 at the 09 end).
  s.referenceDirection = std::int32_t(std::lround(s.startHeadingDegrees) + 180) % 360;
  s.file = options.scenario.file + " at " + a.identifier + " " + result.end;
  result.heading = s.startHeadingDegrees;
  try {
    runner::FlightRecord flown = runner::FlyScenario(s, options.flight);
    result.findings = flown.analysis.findings.size() + std::size_t(flown.analysis.unlisted);
    result.violations = flown.violations.size() + std::size_t(flown.violationsNotKept);
    for (const runner::GliderTrack& g : flown.gliders) {
      if (!g.linedUp) continue;
      // Its heading at the end: the line-up's, unless the scenario moved it.
      GliderPlace place =
          Place(s, runway, g.name, g.linedUp->position, Degrees(g.orientation.heading));
      result.atOtherRunway += !place.atAircraftRunway;
      result.offSurface += !place.onSurface;
      result.facingAgainst += place.facingAgainst;
      result.farAway += place.distance > kFarAway;
      result.gliders.push_back(std::move(place));
    }
    if (record != nullptr) *record = std::move(flown);
  } catch (const std::exception& error) {
    result.status = EndStatus::kFailed;
    result.why = error.what();
  }
  return result;
}

namespace {

struct Task {
  std::size_t airport;
  int runway;
  int end;
};

std::vector<Task> Tasks(const AirportDatabase& database, const std::vector<std::size_t>& chosen) {
  std::vector<Task> tasks;
  for (std::size_t i : chosen) {
    for (std::size_t r = 0; r < database.airports[i].runways.size(); ++r) {
      tasks.push_back({i, int(r), 0});
      tasks.push_back({i, int(r), 1});
    }
  }
  return tasks;
}

#if !defined(_WIN32)

// What is known of an end that did not come back.
EndResult Stopped(const AirportDatabase& database, const Task& task, EndStatus status,
                  std::string why) {
  const airports::AirportRecord& a = database.airports[task.airport];
  EndResult result;
  result.airport = task.airport;
  result.identifier = a.identifier;
  result.name = a.name;
  airports::LatLon centre = airports::RunwayCentre(a);
  result.latitude = centre.latitude;
  result.longitude = centre.longitude;
  result.runway = a.runways[std::size_t(task.runway)].Name();
  result.end = a.runways[std::size_t(task.runway)].ends[task.end].designator;
  result.status = status;
  result.why = std::move(why);
  return result;
}

// Flies tasks [first, end) in a child, each result a line on the pipe:
// "S k" before end k is flown, "R k JSON" after.
[[noreturn]] void ChildFlies(const SurveyOptions& options, const AirportDatabase& database,
                             const airports::NeighbourIndex& index, const std::vector<Task>& tasks,
                             std::size_t first, int fd) {
  FILE* out = fdopen(fd, "w");
  for (std::size_t k = first; k < tasks.size(); ++k) {
    std::fprintf(out, "S %zu\n", k);
    std::fflush(out);
    EndResult r = FlyEnd(options, database, index, tasks[k].airport, tasks[k].runway, tasks[k].end);
    std::string line = ToJson(r).dump();
    std::fprintf(out, "R %zu %s\n", k, line.c_str());
    std::fflush(out);
  }
  std::fclose(out);
  _exit(0);
}

void FlyIsolated(const SurveyOptions& options, const AirportDatabase& database,
                 const airports::NeighbourIndex& index, const std::vector<Task>& tasks,
                 std::vector<EndResult>& results) {
  std::size_t next = 0;
  while (next < tasks.size()) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("survey: no pipe for the child");
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("survey: cannot start a child process");
    if (child == 0) {
      close(fds[0]);
      ChildFlies(options, database, index, tasks, next, fds[1]);
    }
    close(fds[1]);
    std::size_t current = next;
    bool inFlight = false, hung = false;
    std::string pending;
    char buffer[65536];
    while (true) {
      pollfd p{fds[0], POLLIN, 0};
      int timeout = options.hangSeconds > 0 && inFlight ? int(options.hangSeconds * 1000) : -1;
      int ready = poll(&p, 1, timeout);
      if (ready == 0) {
        hung = true;
        kill(child, SIGKILL);
        break;
      }
      if (ready < 0) continue;
      ssize_t got = read(fds[0], buffer, sizeof buffer);
      if (got <= 0) break;
      pending.append(buffer, std::size_t(got));
      std::size_t newline;
      while ((newline = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, newline);
        pending.erase(0, newline + 1);
        std::size_t k = std::strtoul(line.c_str() + 2, nullptr, 10);
        if (line[0] == 'S') {
          current = k;
          inFlight = true;
        } else if (line[0] == 'R') {
          results[k] = FromJson(nlohmann::json::parse(line.substr(line.find(' ', 2) + 1)));
          next = k + 1;
          inFlight = false;
          if (options.progress) options.progress(results[k], k + 1, tasks.size());
        }
      }
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (next >= tasks.size()) break;
    std::string why;
    EndStatus kind = EndStatus::kCrashed;
    if (hung) {
      kind = EndStatus::kHung;
      char limit[32];
      std::snprintf(limit, sizeof limit, "%g", options.hangSeconds);
      why = std::string("no answer from the plug-in after ") + limit + " s";
    } else if (WIFSIGNALED(status)) {
      why = std::string("the plug-in crashed: ") + strsignal(WTERMSIG(status));
    } else {
      why = "the flight's process ended with status " + std::to_string(WEXITSTATUS(status));
    }
    results[current] = Stopped(database, tasks[current], kind, why);
    if (options.progress) options.progress(results[current], current + 1, tasks.size());
    next = current + 1;
  }
}

#endif

}  // namespace

SurveyResult RunSurvey(const SurveyOptions& options, const AirportDatabase& database,
                       const airports::NeighbourIndex& index,
                       const std::vector<std::size_t>& airportsChosen) {
  auto start = std::chrono::steady_clock::now();
  std::vector<Task> tasks = Tasks(database, airportsChosen);
  SurveyResult survey;
  survey.ends.resize(tasks.size());
#if !defined(_WIN32)
  if (options.isolate) {
    FlyIsolated(options, database, index, tasks, survey.ends);
  } else
#endif
  {
    for (std::size_t k = 0; k < tasks.size(); ++k) {
      survey.ends[k] =
          FlyEnd(options, database, index, tasks[k].airport, tasks[k].runway, tasks[k].end);
      if (options.progress) options.progress(survey.ends[k], k + 1, tasks.size());
    }
  }
  survey.counts = CountResults(survey.ends);
  // The worst flown ends flown again, for their pictures.
  std::vector<std::size_t> order;
  for (std::size_t k = 0; k < survey.ends.size(); ++k) {
    if (survey.ends[k].status == EndStatus::kFlown && survey.ends[k].Badness() > 0) {
      order.push_back(k);
    }
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return survey.ends[a].Badness() > survey.ends[b].Badness();
  });
  if (order.size() > options.worstKept) order.resize(options.worstKept);
  for (std::size_t k : order) {
    runner::FlightRecord record;
    FlyEnd(options, database, index, tasks[k].airport, tasks[k].runway, tasks[k].end, &record);
    survey.worst.push_back(std::move(record));
  }
  survey.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return survey;
}

}  // namespace survey
