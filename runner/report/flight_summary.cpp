#include "runner/report/flight_summary.h"

#include <nlohmann/json.hpp>

#include "runner/exit_status.h"
#include "runner/flight/tow_plane.h"
#include "runner/report/flight_analysis.h"
#include "runner/report/report.h"

namespace runner {

namespace {

using Json = nlohmann::ordered_json;

Json GliderJson(const GliderTrack& g) {
  return Json{{"name", g.name},
              {"state", GliderStateName(g.state)},
              {"height", g.height},
              {"position", Json::array({g.position.x, g.position.y, g.position.altitude})},
              {"heading", CompassDegrees(g.orientation.heading)},
              {"speed", g.speed},
              {"moving_speed", g.movingSpeed}};
}

Json FindingsJson(const FlightFindings& a) {
  Json listed = Json::array();
  for (const Finding& f : a.findings) {
    listed.push_back(Json{{"time", f.time},
                          {"glider", f.glider},
                          {"kind", FindingKindName(f.kind)},
                          {"figure", f.figure},
                          {"text", f.text}});
  }
  return Json{{"listed", listed}, {"not_listed", a.unlisted}};
}

Json MedianAndMax(double median, double max) { return Json{{"median", median}, {"max", max}}; }

Json TowsJson(const FlightFindings& a) {
  Json tows = Json::array();
  for (const TowGeometry& t : a.tows) {
    tows.push_back(Json{{"glider", t.glider},
                        {"from", t.start},
                        {"to", t.end},
                        {"to_the_tow_point", MedianAndMax(t.medianOffset, t.maxOffset)},
                        {"to_the_tow_plane", MedianAndMax(t.medianRope, t.maxRope)},
                        {"heading_lag", MedianAndMax(t.medianLag, t.maxLag)}});
  }
  return tows;
}

Json FlightJson(const FlightOutcome& flight) {
  Json out{{"scenario", flight.scenario},
           {"result", ResultName(flight.status)},
           {"exit_status", flight.status}};
  if (!flight.record) {
    out["error"] = flight.error;
    return out;
  }
  const FlightRecord& r = *flight.record;
  out["title"] = r.scenario.title;
  out["frame_rate"] = r.scenario.frameRate;
  out["frames"] = r.frames;
  out["seconds"] = r.endTime;
  int given = ExpectationCount(r.scenario);
  out["expectations"] =
      Json{{"given", given}, {"met", given - int(r.failures.size())}, {"failed", r.failures}};
  if (!r.stopped.empty()) {
    out["stopped"] = r.stopped;
    out["expectations"] = Json{{"given", given}, {"checked", false}};
  }
  Json violations = Json::array();
  for (const standin::Violation& v : r.violations) violations.push_back(v.Sentence());
  out["violations"] = std::move(violations);
  out["host_calls"] = r.hostCalls;
  Json gliders = Json::array();
  int takenBack = 0;
  for (const GliderTrack& g : r.gliders) {
    if (g.alive) {
      gliders.push_back(GliderJson(g));
    } else {
      ++takenBack;
    }
  }
  out["gliders_at_the_end"] = gliders;
  out["gliders_handed_back"] = takenBack;
  const FlightFindings& a = r.analysis;
  out["findings"] = FindingsJson(a);
  out["largest_heading_jump"] = a.largestJumpGlider.empty() ? Json(nullptr)
                                                            : Json{{"degrees", a.largestJump},
                                                                   {"glider", a.largestJumpGlider},
                                                                   {"time", a.largestJumpTime}};
  out["lag_time_constant"] = a.lagTimeConstant ? Json(*a.lagTimeConstant) : Json(nullptr);
  out["tows"] = TowsJson(a);
  return out;
}

}  // namespace

const char* ResultName(int status) { return ExitStatusWord(status); }

std::string SummaryJson(const std::vector<FlightOutcome>& flights, int status) {
  Json out{{"format", "vantorel-host summary 1"},
           {"result", ResultName(status)},
           {"exit_status", status}};
  Json list = Json::array();
  for (const FlightOutcome& flight : flights) list.push_back(FlightJson(flight));
  out["flights"] = list;
  return out.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace runner
