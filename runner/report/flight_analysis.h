// What the tow looks like from the glider: an observer fed one frame at a
// time with where the tow plane and every glider object are, which finds
// what a user would notice in the simulator (a heading snapping round, a
// glider jumping across the field, one below the ground or inside a hill,
// gliders lined up on top of each other or off their runway) and measures
// each tow (the glider's distance from the tow point and from the tow plane,
// its heading lag behind the tow plane, the lag's time constant).
//
// These are findings, not contract violations: the plug-in behaves as it
// does, the host says what that gives.
//
// Two levels, as in validate: what holds for any plug-in of this host (an
// object moved through the ground or into a hill, a heading or a place
// jumping between frames), and Vantorel's own (gliders lined up on a runway
// and apart, the tows and their heading lag), which a flight of another
// plug-in leaves out.
//
// Memory does not grow with the flight's length: per glider object a few
// numbers and, per open tow, fixed histograms (medians to 0.05 m and 0.01
// degrees); a bounded number of findings of each kind and glider; the lag
// over time thinned to a few thousand points, the peaks kept.
//
// Threading: one flight's thread.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "abi/records.h"
#include "runner/flight/flight_record.h"
#include "runner/scenario/scenario.h"

namespace runner {

struct GliderSample {
  int objectId = 0;
  std::string name;
  vantorel::HostPosition position{};
  vantorel::HostOrientation orientation{};  // radians; the heading as the plug-in pushed it
  standin::TowPhase phase = standin::TowPhase::kLinedUp;  // as the host tells it
};

// One frame, after the plug-in's time slice: every live glider object.
struct FrameSample {
  double time = 0;  // seconds, the end of the frame
  long frame = 0;
  vantorel::HostPosition towPlane{};
  double towHeading = 0;  // radians, as the host reports it
  std::vector<GliderSample> gliders;
};

// A histogram of values from 0 up, `bins` wide `width` each, the last bin
// taking everything beyond; the median to a bin's width, the maximum exact.
class Histogram {
 public:
  Histogram(double width, std::size_t bins) : width_(width), counts_(bins, 0) {}
  void Add(double value);
  double Median() const;  // 0 when empty
  double Max() const { return max_; }
  long Count() const { return count_; }

 private:
  double width_;
  std::vector<long> counts_;
  long count_ = 0;
  double max_ = 0;
};

class FlightAnalysis {
 public:
  static constexpr double kHeadingJumpDegrees = 30;
  static constexpr double kTeleportSpeed = 150;     // metres per second
  static constexpr double kGliderSpan = 15;         // metres
  static constexpr std::size_t kFindingsKept = 20;  // of each kind for each glider name
  static constexpr std::size_t kLagPointsKept = 4000;

  // The scenario gives the ground, the hills, the runways, the frame rate
  // and the tow distance (20 x its tow scale behind the tow plane). Without
  // `vantorelFindings`, no line-up finding and no tow is recorded.
  explicit FlightAnalysis(const Scenario& scenario, bool vantorelFindings = true);

  void Frame(const FrameSample& frame);

  // Told of each finding kept, as it is found (a spell below the ground when
  // it ends); with a listener set, the listener is the log's way to hear of
  // them, and Finish adds no lines to the record's log.
  using FindingListener = std::function<void(const Finding&)>;
  void SetFindingListener(FindingListener listener) { listener_ = std::move(listener); }
  // When the earliest spell below the ground still open began: its finding,
  // told when the spell ends, carries that time.
  std::optional<double> OpenSince() const;

  // Ends the open tows and below-ground spells, then puts what was found
  // into the record: its analysis, and, without a listener, a line in its
  // log for each finding.
  void Finish(FlightRecord& record);
  // What was found up to now, in time order, for a flight that stopped
  // before its end; the open tows and spells are left out.
  FlightFindings SoFar() const;

 private:
  struct Tow {
    double start = 0;
    long frames = 0;
    Histogram offset{0.05, 8000};  // metres, to 400 m
    Histogram rope{0.05, 8000};
    Histogram lag{0.01, 18001};  // degrees, to 180
  };
  struct BelowGround {
    bool active = false;
    Finding finding;  // where it began, the deepest so far as the figure
    double last = 0;  // the time of the last frame below
  };
  struct Glider {
    std::string name;
    bool seen = false;
    double time = 0;
    vantorel::HostPosition position{};
    double heading = 0;
    standin::TowPhase phase = standin::TowPhase::kLinedUp;
    double lag = 0;  // degrees, on the last frame
    bool towed = false;
    Tow tow;
    BelowGround below;
    // The decay of the lag now being fitted: ln|lag| against time.
    long fitFrames = 0;
    double fitStart = 0, sumT = 0, sumY = 0, sumTT = 0, sumTY = 0;
  };

  void Add(Finding finding);
  void CheckLineUp(const GliderSample& g, const FrameSample& frame);
  void StartTow(Glider& state, const FrameSample& frame);
  void EndTow(Glider& state, double end, int objectId);
  void EndBelowGround(Glider& state);
  void EndFit(Glider& state);
  void AddLag(const LagPoint& point);
  double Ground(const vantorel::HostPosition& p) const { return scenario_.GroundAt(p.x, p.y); }

  const Scenario& scenario_;
  bool vantorelFindings_;
  FindingListener listener_;
  double towDistance_;
  std::map<int, Glider> gliders_;
  FlightFindings out_;
  std::map<std::pair<int, std::string>, std::size_t> kept_;  // findings kept by kind and name
  // The lag series: each kept point stands for `lagStride_` frames, the one
  // of them with the largest lag.
  std::size_t lagStride_ = 1;
  std::size_t lagPending_ = 0;
  LagPoint lagBucket_;
  // The pooled fit of the lag's decays.
  double fitSxx_ = 0, fitSxy_ = 0;
};

// The findings and tows as text, for the summary after the gliders.
std::string FormatFindings(const FlightRecord& record);

const char* FindingKindName(Finding::Kind kind);

// What a flight at the contract level leaves out, said under its findings.
constexpr const char* kContractFindingsNote =
    "contract level: what holds for any plug-in of this host; Vantorel's line-up and tow "
    "findings are not looked for (--level behaviour)";

// The largest lag of the series once each tow's glider has first come
// within kCaughtUpDegrees of the tow plane's heading: the lag of the tow
// itself, without the snap of a hook.
constexpr double kCaughtUpDegrees = 0.1;
double SettledLag(const std::vector<LagPoint>& lag);

}  // namespace runner
