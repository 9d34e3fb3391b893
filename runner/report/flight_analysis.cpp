#include "runner/report/flight_analysis.h"

#include "common/printf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace runner {

namespace {

using standin::TowPhase;

constexpr double kDegreesPerRadian = 180 / std::numbers::pi;

// The plug-in eases a towed glider's heading only while the tow plane's
// heading is within this many radians of north; beyond it the glider takes
// the tow plane's heading at once, so such frames say nothing of the easing.
constexpr double kEasedHeadingLimit = 3.1;

// An angle in degrees brought into (-180, 180].
double Wrapped(double degrees) {
  // Nearly always so already: fmod would give the same value.
  if (degrees > -180 && degrees <= 180) return degrees;
  double d = std::fmod(degrees, 360);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

double Distance(const vantorel::HostPosition& a, const vantorel::HostPosition& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.altitude - b.altitude) * (a.altitude - b.altitude));
}

double Across(const vantorel::HostPosition& a, const vantorel::HostPosition& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// A finding about glider `g` on `frame`, where the glider is.
Finding FindingAt(Finding::Kind kind, const FrameSample& frame, const GliderSample& g,
                  double figure, std::string text) {
  Finding f;
  f.kind = kind;
  f.time = frame.time;
  f.frame = frame.frame;
  f.glider = g.name;
  f.objectId = g.objectId;
  f.figure = figure;
  f.position = g.position;
  f.text = std::move(text);
  return f;
}

double Compass(double degrees) {
  double d = std::fmod(degrees, 360);
  return d < 0 ? d + 360 : d;
}

}  // namespace

const char* FindingKindName(Finding::Kind kind) {
  switch (kind) {
    case Finding::Kind::kHeadingJump:
      return "heading jump";
    case Finding::Kind::kTeleport:
      return "teleport";
    case Finding::Kind::kBelowGround:
      return "below the ground";
    case Finding::Kind::kInsideHill:
      return "inside a hill";
    case Finding::Kind::kCloseLineUp:
      return "lined up too close";
    case Finding::Kind::kOffRunway:
      return "off the runway";
  }
  return "?";
}

void Histogram::Add(double value) {
  if (!(value >= 0)) value = 0;
  std::size_t bin = std::min(counts_.size() - 1, std::size_t(value / width_));
  ++counts_[bin];
  ++count_;
  max_ = std::max(max_, value);
}

double Histogram::Median() const {
  if (count_ == 0) return 0;
  long half = (count_ + 1) / 2, seen = 0;
  for (std::size_t i = 0; i < counts_.size(); ++i) {
    seen += counts_[i];
    if (seen >= half) return std::min(max_, (double(i) + 0.5) * width_);
  }
  return max_;
}

FlightAnalysis::FlightAnalysis(const Scenario& scenario, bool vantorelFindings)
    : scenario_(scenario),
      vantorelFindings_(vantorelFindings),
      towDistance_(20.0 * double(scenario.towDistanceScale)) {}

void FlightAnalysis::Add(Finding finding) {
  std::size_t& count = kept_[{int(finding.kind), finding.glider}];
  if (count >= kFindingsKept) {
    ++out_.unlisted;
    return;
  }
  ++count;
  out_.findings.push_back(std::move(finding));
  if (listener_) listener_(out_.findings.back());
}

void FlightAnalysis::CheckLineUp(const GliderSample& g, const FrameSample& frame) {
  auto finding = [&](Finding::Kind kind, double figure, std::string text) {
    Add(FindingAt(kind, frame, g, figure, std::move(text)));
  };
  for (const GliderSample& other : frame.gliders) {
    if (other.objectId == g.objectId || other.phase != TowPhase::kLinedUp) continue;
    auto it = gliders_.find(other.objectId);
    if (it == gliders_.end() || !it->second.seen) continue;  // its own check comes
    double apart = Across(g.position, other.position);
    if (apart < kGliderSpan) {
      finding(Finding::Kind::kCloseLineUp, apart,
              common::Printf("%s lined up %.1f m from %s, closer than a glider's span (%.0f m)",
                             g.name.c_str(), apart, other.name.c_str(), kGliderSpan));
    }
  }
  // The runway it lined up on: the nearest one.
  const ScenarioRunway* nearest = nullptr;
  double best = 0, along = 0, across = 0, length = 0;
  for (const ScenarioRunway& r : scenario_.runways) {
    double ux = r.second.x - r.first.x, uy = r.second.y - r.first.y;
    double l = std::hypot(ux, uy);
    if (l <= 0) continue;
    ux /= l;
    uy /= l;
    double px = g.position.x - r.first.x, py = g.position.y - r.first.y;
    double a = px * ux + py * uy, c = -px * uy + py * ux;
    double d = std::hypot(std::max({0.0, -a, a - l}), std::max(0.0, std::fabs(c) - r.width / 2));
    if (nearest == nullptr || d < best) {
      nearest = &r;
      best = d;
      along = a;
      across = c;
      length = l;
    }
  }
  if (nearest == nullptr || best <= 0.01) return;
  std::string where;
  if (along < 0 || along > length) {
    const ScenarioRunwayEnd& end = along < 0 ? nearest->first : nearest->second;
    where = common::Printf("%.1f m beyond the %03.0f end", along < 0 ? -along : along - length,
                           end.headingDegrees);
  } else {
    where = common::Printf("%.1f m beside the edge", std::fabs(across) - nearest->width / 2);
  }
  finding(Finding::Kind::kOffRunway, best,
          common::Printf("%s lined up off runway %s, %s", g.name.c_str(), nearest->name.c_str(),
                         where.c_str()));
}

void FlightAnalysis::StartTow(Glider& state, const FrameSample& frame) {
  state.towed = true;
  state.tow = Tow{};
  state.tow.start = frame.time;
}

void FlightAnalysis::EndTow(Glider& state, double end, int objectId) {
  if (!state.towed) return;
  state.towed = false;
  EndFit(state);
  const Tow& t = state.tow;
  TowGeometry g;
  g.glider = state.name;
  g.objectId = objectId;
  g.start = t.start;
  g.end = end;
  g.frames = t.frames;
  g.medianOffset = t.offset.Median();
  g.maxOffset = t.offset.Max();
  g.medianRope = t.rope.Median();
  g.maxRope = t.rope.Max();
  g.medianLag = t.lag.Median();
  g.maxLag = t.lag.Max();
  out_.tows.push_back(g);
}

void FlightAnalysis::EndBelowGround(Glider& state) {
  if (!state.below.active) return;
  state.below.active = false;
  Finding f = state.below.finding;
  double lasted = state.below.last - f.time;
  bool hill = f.kind == Finding::Kind::kInsideHill;
  f.text =
      common::Printf("%s %s, %.2f m deep at most, %s", f.glider.c_str(),
                     hill ? "inside a hill" : "below the ground", f.figure,
                     lasted > 0 ? common::Printf("for %.2f s", lasted).c_str() : "for one frame");
  Add(std::move(f));
}

std::optional<double> FlightAnalysis::OpenSince() const {
  std::optional<double> since;
  for (const auto& [id, state] : gliders_) {
    if (state.below.active && (!since || state.below.finding.time < *since)) {
      since = state.below.finding.time;
    }
  }
  return since;
}

void FlightAnalysis::EndFit(Glider& state) {
  if (state.fitFrames >= 5) {
    double n = double(state.fitFrames);
    double sxx = state.sumTT - state.sumT * state.sumT / n;
    double sxy = state.sumTY - state.sumT * state.sumY / n;
    if (sxx > 0) {
      fitSxx_ += sxx;
      fitSxy_ += sxy;
      out_.lagFitFrames += state.fitFrames;
    }
  }
  state.fitFrames = 0;
  state.sumT = state.sumY = state.sumTT = state.sumTY = 0;
}

void FlightAnalysis::AddLag(const LagPoint& point) {
  if (point.startsTow && lagPending_ > 0) {
    out_.lag.push_back(lagBucket_);
    lagPending_ = 0;
  }
  if (lagPending_ == 0 || std::fabs(point.lag) > std::fabs(lagBucket_.lag)) {
    bool starts = lagPending_ > 0 && lagBucket_.startsTow;
    lagBucket_ = point;
    lagBucket_.startsTow = lagBucket_.startsTow || starts;
  }
  if (++lagPending_ < lagStride_) return;
  out_.lag.push_back(lagBucket_);
  lagPending_ = 0;
  if (out_.lag.size() < kLagPointsKept) return;
  // Full: every two points become one, the larger lag kept, and from now on
  // each point stands for twice as many frames.
  std::vector<LagPoint>& lag = out_.lag;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < lag.size(); i += 2) {
    LagPoint p = lag[i];
    if (i + 1 < lag.size()) {
      bool starts = p.startsTow || lag[i + 1].startsTow;
      if (std::fabs(lag[i + 1].lag) > std::fabs(p.lag)) p = lag[i + 1];
      p.startsTow = starts;
    }
    lag[kept++] = p;
  }
  lag.resize(kept);
  lagStride_ *= 2;
}

void FlightAnalysis::Frame(const FrameSample& frame) {
  // Objects gone since the last frame: handed back to the host.
  for (auto it = gliders_.begin(); it != gliders_.end();) {
    bool present = std::any_of(frame.gliders.begin(), frame.gliders.end(),
                               [&](const GliderSample& g) { return g.objectId == it->first; });
    if (present) {
      ++it;
      continue;
    }
    EndTow(it->second, it->second.time, it->first);
    EndBelowGround(it->second);
    it = gliders_.erase(it);
  }

  double towHeadingDegrees = frame.towHeading * kDegreesPerRadian;
  vantorel::HostPosition towPoint{frame.towPlane.x - towDistance_ * std::cos(frame.towHeading),
                                  frame.towPlane.y - towDistance_ * std::sin(frame.towHeading),
                                  frame.towPlane.altitude};
  for (const GliderSample& g : frame.gliders) {
    Glider& state = gliders_[g.objectId];
    if (state.name != g.name) state.name = g.name;
    double heading = g.orientation.heading * kDegreesPerRadian;
    auto finding = [&](Finding::Kind kind, double figure, std::string text) {
      Add(FindingAt(kind, frame, g, figure, std::move(text)));
    };

    if (state.seen) {
      double dt = frame.time - state.time;
      double raw = std::fabs(heading - state.heading);
      double turn = std::fabs(Wrapped(heading - state.heading));
      if (turn > out_.largestJump) {
        out_.largestJump = turn;
        out_.largestJumpTime = frame.time;
        out_.largestJumpGlider = g.name;
      }
      if (raw > kHeadingJumpDegrees) {
        if (turn <= kHeadingJumpDegrees) {
          finding(
              Finding::Kind::kHeadingJump, raw,
              common::Printf("%s's heading wraps round between two frames: %.1f to %.1f degrees, a "
                             "jump of %.1f in the value for a turn of %.1f",
                             g.name.c_str(), state.heading, heading, raw, turn));
        } else {
          finding(Finding::Kind::kHeadingJump, turn,
                  common::Printf(
                      "%s's heading snaps by %.1f degrees between two frames, %03.0f to %03.0f",
                      g.name.c_str(), turn, Compass(state.heading), Compass(heading)));
        }
      }
      double moved = Distance(g.position, state.position);
      if (dt > 0 && moved / dt > kTeleportSpeed) {
        std::string why;
        if (!vantorelFindings_) {
          // Another plug-in's objects: no hook, no tow to name.
        } else if (state.phase == TowPhase::kLinedUp && g.phase == TowPhase::kTowed) {
          why = ": hooked where the tow plane is";
        } else if (state.phase == TowPhase::kHolding && g.phase == TowPhase::kTowed) {
          why = ": towed again from where it held";
        }
        finding(Finding::Kind::kTeleport, moved / dt,
                common::Printf("%s jumps %.0f m in %.3f s (%.0f m/s)%s", g.name.c_str(), moved, dt,
                               moved / dt, why.c_str()));
      }
    } else if (vantorelFindings_ && g.phase == TowPhase::kLinedUp) {
      CheckLineUp(g, frame);
    }

    // Below the ground, or inside a hill: one finding a spell.
    double ground = Ground(g.position);
    double depth = ground - g.position.altitude;
    if (depth > 0.01) {
      if (!state.below.active) {
        state.below.active = true;
        state.below.finding =
            FindingAt(ground > scenario_.elevation + 0.01 ? Finding::Kind::kInsideHill
                                                          : Finding::Kind::kBelowGround,
                      frame, g, 0, "");
      }
      state.below.finding.figure = std::max(state.below.finding.figure, depth);
      state.below.last = frame.time;
    } else {
      EndBelowGround(state);
    }

    // The tow.
    double lag = Wrapped(towHeadingDegrees - heading);
    if (vantorelFindings_ && g.phase == TowPhase::kTowed) {
      bool starts = !state.towed;
      if (starts) StartTow(state, frame);
      Tow& t = state.tow;
      ++t.frames;
      t.offset.Add(Distance(g.position, towPoint));
      t.rope.Add(Distance(g.position, frame.towPlane));
      t.lag.Add(std::fabs(lag));
      AddLag({frame.time, lag, g.objectId, starts});

      // The lag's decay while the tow plane holds its heading: ln|lag|
      // falls along a straight line whose slope is -1 / the time constant.
      bool decaying = !starts && state.phase == TowPhase::kTowed &&
                      std::fabs(Wrapped(towHeadingDegrees - state.heading - state.lag)) < 1e-6 &&
                      std::fabs(frame.towHeading) <= kEasedHeadingLimit && std::fabs(lag) > 0.05 &&
                      std::fabs(lag) < std::fabs(state.lag) && lag * state.lag > 0;
      if (decaying) {
        if (state.fitFrames == 0) state.fitStart = state.time;
        if (state.fitFrames == 0) {
          // The frame before is the decay's first point.
          double t0 = 0, y0 = std::log(std::fabs(state.lag));
          state.sumT += t0;
          state.sumY += y0;
          state.sumTT += t0 * t0;
          state.sumTY += t0 * y0;
          state.fitFrames = 1;
        }
        double tt = frame.time - state.fitStart, y = std::log(std::fabs(lag));
        state.sumT += tt;
        state.sumY += y;
        state.sumTT += tt * tt;
        state.sumTY += tt * y;
        ++state.fitFrames;
      } else {
        EndFit(state);
      }
    } else {
      EndTow(state, state.time, g.objectId);
    }

    state.seen = true;
    state.time = frame.time;
    state.position = g.position;
    state.heading = heading;
    state.phase = g.phase;
    state.lag = lag;
  }
}

void FlightAnalysis::Finish(FlightRecord& record) {
  for (auto& [id, state] : gliders_) {
    EndTow(state, state.time, id);
    EndBelowGround(state);
  }
  gliders_.clear();
  if (lagPending_ > 0) out_.lag.push_back(lagBucket_);
  lagPending_ = 0;
  if (fitSxx_ > 0 && fitSxy_ < 0) out_.lagTimeConstant = -fitSxx_ / fitSxy_;
  std::stable_sort(out_.findings.begin(), out_.findings.end(),
                   [](const Finding& a, const Finding& b) { return a.time < b.time; });
  std::stable_sort(out_.tows.begin(), out_.tows.end(),
                   [](const TowGeometry& a, const TowGeometry& b) { return a.start < b.start; });
  if (!listener_) {
    for (const Finding& f : out_.findings) record.log.push_back({f.time, "finding: " + f.text});
  }
  record.analysis = std::move(out_);
  out_ = FlightFindings{};
}

FlightFindings FlightAnalysis::SoFar() const {
  FlightFindings found = out_;
  std::stable_sort(found.findings.begin(), found.findings.end(),
                   [](const Finding& a, const Finding& b) { return a.time < b.time; });
  std::stable_sort(found.tows.begin(), found.tows.end(),
                   [](const TowGeometry& a, const TowGeometry& b) { return a.start < b.start; });
  return found;
}

double SettledLag(const std::vector<LagPoint>& lag) {
  double largest = 0;
  bool caughtUp = false;
  for (const LagPoint& p : lag) {
    if (p.startsTow) caughtUp = false;
    if (std::fabs(p.lag) < kCaughtUpDegrees) caughtUp = true;
    if (caughtUp) largest = std::max(largest, std::fabs(p.lag));
  }
  return largest;
}

std::string FormatFindings(const FlightRecord& r) {
  const FlightFindings& a = r.analysis;
  std::string out = "\nFindings";
  if (a.findings.empty()) {
    out += ": none\n";
  } else {
    out += common::Printf(
        ": %d%s\n", int(a.findings.size() + std::size_t(a.unlisted)),
        a.unlisted > 0 ? common::Printf(" (%ld not listed)", a.unlisted).c_str() : "");
    for (const Finding& f : a.findings) {
      out += common::Printf("  %8.2f s  %s\n", f.time, f.text.c_str());
    }
  }
  if (!r.vantorelRules) out += std::string("  ") + kContractFindingsNote + "\n";
  if (a.largestJump >= 0.05) {
    out +=
        common::Printf("  largest heading change between two frames: %.1f degrees, %s at %.2f s\n",
                       a.largestJump, a.largestJumpGlider.c_str(), a.largestJumpTime);
  }
  if (a.lagTimeConstant) {
    out += common::Printf(
        "  heading lag time constant: %.3f s (%.1f frames), fitted over %ld frames of decay\n",
        *a.lagTimeConstant, *a.lagTimeConstant / r.frameSeconds, a.lagFitFrames);
  }
  if (!a.tows.empty()) {
    out += "\nTows (median / max)\n";
    for (const TowGeometry& t : a.tows) {
      out += common::Printf(
          "  %-5s %7.2f-%.2f s  tow point %.2f / %.2f m, tow plane %.1f / %.1f m, "
          "heading lag %.2f / %.2f degrees\n",
          t.glider.c_str(), t.start, t.end, t.medianOffset, t.maxOffset, t.medianRope, t.maxRope,
          t.medianLag, t.maxLag);
    }
  }
  return out;
}

}  // namespace runner
