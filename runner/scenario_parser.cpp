// Reads scenario files; the format is described in scenario_parser.h.
#include "runner/scenario_parser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <set>
#include <sstream>

namespace runner {

ScenarioError::ScenarioError(const std::string& file, int line, const std::string& what)
    : std::runtime_error(line > 0 ? file + ":" + std::to_string(line) + ": " + what
                                  : file + ": " + what),
      line_(line) {}

namespace {

// A flight is flown frame by frame, so its length is bounded: a day.
constexpr double kLongestFlight = 86400.0;
constexpr char kLongestFlightText[] = "a flight lasts at most 86400 s (a day)";

struct Token {
  std::string text;
  bool quoted = false;
};

// The words of one line, a quoted text as one word, the comment dropped.
std::vector<Token> Tokenize(const std::string& line, const std::string& file, int number) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token token;
      token.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) d = line[i++];
        token.text += d;
      }
      if (!closed) throw ScenarioError(file, number, "a text in quotes is not closed");
      tokens.push_back(std::move(token));
    } else {
      Token token;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
             line[i] != '#') {
        if (line[i] == '"') throw ScenarioError(file, number, "a quote inside a word");
        token.text += line[i++];
      }
      tokens.push_back(std::move(token));
    }
  }
  return tokens;
}

bool IsNumber(const Token& token) {
  if (token.quoted || token.text.empty()) return false;
  char* end = nullptr;
  double value = std::strtod(token.text.c_str(), &end);
  return *end == '\0' && std::isfinite(value);
}

// Reads the words of one statement from left to right.
class Statement {
 public:
  Statement(std::vector<Token> tokens, const std::string& file, int line)
      : tokens_(std::move(tokens)), file_(file), line_(line) {}

  [[noreturn]] void Fail(const std::string& what) const { throw ScenarioError(file_, line_, what); }

  bool AtEnd() const { return next_ >= tokens_.size(); }
  const Token* Peek() const { return AtEnd() ? nullptr : &tokens_[next_]; }
  bool PeekNumber() const { return !AtEnd() && IsNumber(tokens_[next_]); }

  // The next word, when it is this keyword (not quoted).
  bool Accept(const char* keyword) {
    if (AtEnd() || tokens_[next_].quoted || tokens_[next_].text != keyword) return false;
    ++next_;
    return true;
  }
  void Expect(const char* keyword, const char* where) {
    if (!Accept(keyword)) Fail(std::string("expected '") + keyword + "' " + where + Got());
  }

  double Number(const char* what) {
    if (AtEnd()) Fail(std::string("missing ") + what);
    const Token& token = tokens_[next_];
    if (!IsNumber(token)) Fail(std::string("expected a number for ") + what + Got());
    ++next_;
    return std::strtod(token.text.c_str(), nullptr);
  }
  double Positive(const char* what) {
    double value = Number(what);
    if (!(value > 0)) Fail(std::string(what) + " must be greater than 0");
    return value;
  }
  double NonNegative(const char* what) {
    double value = Number(what);
    if (value < 0) Fail(std::string(what) + " must not be negative");
    return value;
  }
  std::int32_t Integer(const char* what) {
    double value = Number(what);
    if (value != std::floor(value) || value < -2147483648.0 || value > 2147483647.0) {
      Fail(std::string("expected a whole number for ") + what);
    }
    return std::int32_t(value);
  }
  // A word or a quoted text.
  std::string Text(const char* what) {
    if (AtEnd()) Fail(std::string("missing ") + what);
    return tokens_[next_++].text;
  }
  std::string QuotedText(const char* what) {
    if (AtEnd()) Fail(std::string("missing ") + what + " (a text in double quotes)");
    if (!tokens_[next_].quoted) {
      Fail(std::string("expected ") + what + " in double quotes" + Got());
    }
    return tokens_[next_++].text;
  }
  void Done() {
    if (!AtEnd()) Fail("unexpected '" + tokens_[next_].text + "' at the end of the line");
  }
  int line() const { return line_; }

 private:
  std::string Got() const {
    if (AtEnd()) return ", found the end of the line";
    return ", found '" + tokens_[next_].text + "'";
  }

  std::vector<Token> tokens_;
  std::size_t next_ = 0;
  const std::string& file_;
  int line_;
};

ScenarioRunwayEnd ParseRunwayEnd(Statement& s) {
  s.Expect("end", "before each runway end");
  ScenarioRunwayEnd end;
  end.headingDegrees = s.Number("the runway end's heading");
  end.x = s.Number("the runway end's first component");
  end.y = s.Number("the runway end's second component");
  if (s.PeekNumber()) end.altitude = s.Number("the runway end's altitude");
  return end;
}

TowSegment ParseTowSegment(Statement& s) {
  TowSegment segment;
  segment.line = s.line();
  std::string kind =
      s.Text("the tow segment (taxi, take-off, climb, level, turn, speed, straight, land)");
  if (kind == "taxi") {
    segment.kind = TowSegment::Kind::kTaxi;
    s.Expect("to", "after 'taxi'");
    segment.x = s.Number("the taxi point's first component");
    segment.y = s.Number("the taxi point's second component");
    segment.speed = s.Accept("speed") ? s.Positive("the taxi speed") : 5;
  } else if (kind == "take-off") {
    segment.kind = TowSegment::Kind::kTakeOff;
    segment.accel = 2;
    segment.speed = 30;
    segment.rate = 3;
    while (!s.AtEnd()) {
      if (s.Accept("accel")) {
        segment.accel = s.Positive("the take-off acceleration");
      } else if (s.Accept("speed")) {
        segment.speed = s.Positive("the lift-off speed");
      } else if (s.Accept("climb")) {
        segment.rate = s.Number("the climb rate");
      } else {
        s.Fail("unknown take-off setting '" + s.Peek()->text + "' (accel, speed, climb)");
      }
    }
  } else if (kind == "climb") {
    segment.kind = TowSegment::Kind::kClimb;
    segment.rate = s.Number("the climb rate");
    if (s.Accept("to")) {
      segment.height = s.Number("the height to climb to");
      if (segment.rate == 0) s.Fail("a climb to a height needs a rate other than 0");
    }
  } else if (kind == "level") {
    segment.kind = TowSegment::Kind::kLevel;
    segment.rate = 3;
    if (s.Accept("at")) segment.height = s.Number("the height to level off at");
    if (s.Accept("rate")) segment.rate = s.Positive("the rate to that height");
  } else if (kind == "turn") {
    segment.kind = TowSegment::Kind::kTurn;
    if (s.Accept("left")) {
      segment.direction = TowSegment::Direction::kLeft;
    } else if (s.Accept("right")) {
      segment.direction = TowSegment::Direction::kRight;
    }
    s.Expect("to", "in a turn (turn [left|right] to HEADING)");
    segment.headingDegrees = s.Number("the heading to turn to");
    segment.rate = s.Accept("rate") ? s.Positive("the turn rate") : 3;
  } else if (kind == "speed") {
    segment.kind = TowSegment::Kind::kSpeed;
    segment.speed = s.NonNegative("the speed");
    segment.accel = s.Accept("accel") ? s.Positive("the acceleration") : 1;
  } else if (kind == "straight") {
    segment.kind = TowSegment::Kind::kStraight;
    segment.duration = s.NonNegative("how long to fly straight");
  } else if (kind == "land") {
    segment.kind = TowSegment::Kind::kLand;
    segment.rate = 3;
    segment.accel = 2;
    while (!s.AtEnd()) {
      if (s.Accept("rate")) {
        segment.rate = s.Positive("the sink rate");
      } else if (s.Accept("brake")) {
        segment.accel = s.Positive("the braking");
      } else {
        s.Fail("unknown landing setting '" + s.Peek()->text + "' (rate, brake)");
      }
    }
  } else {
    s.Fail("unknown tow segment '" + kind +
           "' (taxi, take-off, climb, level, turn, speed, straight, land)");
  }
  s.Done();
  return segment;
}

UserAction ParseAction(Statement& s, double time) {
  UserAction action;
  action.time = time;
  action.line = s.line();
  std::string kind = s.Text("an action after the time");
  if (kind == "menu") {
    action.kind = UserAction::Kind::kMenu;
    action.menu = s.QuotedText("the menu's name");
    action.text = s.QuotedText("the menu entry's name");
  } else if (kind == "pick") {
    action.kind = UserAction::Kind::kPick;
    action.text = s.QuotedText("the pop-up item's text");
  } else if (kind == "ok") {
    action.kind = UserAction::Kind::kOk;
  } else if (kind == "key") {
    if (s.PeekNumber()) {
      action.kind = UserAction::Kind::kKeyPair;
      action.first = s.Integer("the binding's first value");
      action.second = s.Integer("the binding's second value");
    } else {
      action.kind = UserAction::Kind::kKey;
      action.command = s.Text("the key command (a tag or its display name)");
    }
  } else if (kind == "bind") {
    action.kind = UserAction::Kind::kBind;
    action.command = s.Text("the key command to bind");
    action.first = s.Integer("the binding's first value");
    action.second = s.Integer("the binding's second value");
  } else if (kind == "reset") {
    action.kind = UserAction::Kind::kReset;
  } else {
    s.Fail("unknown action '" + kind + "' (menu, pick, ok, key, bind, reset, tow)");
  }
  s.Done();
  return action;
}

}  // namespace

// Key bindings preset in the host travel to the flight in the action list,
// as a bind at time -1 (before the plug-in is loaded).
Scenario ParseScenario(const std::string& text, const std::string& file) {
  Scenario scenario;
  scenario.file = file;
  std::set<std::string> seen;
  bool haveAircraft = false;
  double lastTowStart = 0;

  std::istringstream input(text);
  std::string raw;
  int number = 0;
  while (std::getline(input, raw)) {
    ++number;
    std::vector<Token> tokens = Tokenize(raw, file, number);
    if (tokens.empty()) continue;
    if (tokens[0].quoted)
      throw ScenarioError(file, number, "a line starts with a keyword, not a text");
    std::string keyword = tokens[0].text;
    Statement s(std::vector<Token>(tokens.begin() + 1, tokens.end()), file, number);

    auto once = [&] {
      if (!seen.insert(keyword).second) s.Fail("'" + keyword + "' is given twice");
    };

    if (keyword == "title") {
      once();
      scenario.title = s.QuotedText("the title");
    } else if (keyword == "frame-rate") {
      once();
      double rate = s.Number("the frame rate");
      if (rate != std::floor(rate) || rate < 1 || rate > 1000) {
        s.Fail("the frame rate must be a whole number from 1 to 1000");
      }
      scenario.frameRate = int(rate);
    } else if (keyword == "elevation") {
      once();
      scenario.elevation = s.Number("the field elevation");
    } else if (keyword == "hill") {
      ScenarioHill hill;
      hill.x = s.Number("the hill's first component");
      hill.y = s.Number("the hill's second component");
      hill.radius = s.Positive("the hill's radius");
      hill.height = s.Number("the hill's height");
      scenario.hills.push_back(hill);
    } else if (keyword == "reference-direction") {
      once();
      scenario.referenceDirection = s.Integer("the reference direction");
    } else if (keyword == "tow-scale") {
      once();
      scenario.towDistanceScale = float(s.Number("the tow distance scale"));
    } else if (keyword == "airport-range") {
      once();
      scenario.airportRange = s.NonNegative("the airport range");
    } else if (keyword == "runway") {
      ScenarioRunway runway;
      runway.name = s.Text("the runway's name");
      runway.first = ParseRunwayEnd(s);
      runway.second = ParseRunwayEnd(s);
      if (s.Accept("width")) runway.width = s.Positive("the runway's width");
      if (runway.first.x == runway.second.x && runway.first.y == runway.second.y) {
        s.Fail("the two ends of runway '" + runway.name + "' are at the same place");
      }
      scenario.runways.push_back(runway);
    } else if (keyword == "aircraft") {
      once();
      scenario.startX = s.Number("the aircraft's first component");
      scenario.startY = s.Number("the aircraft's second component");
      s.Expect("heading", "after the aircraft's position");
      scenario.startHeadingDegrees = s.Number("the aircraft's heading");
      haveAircraft = true;
    } else if (keyword == "binding") {
      UserAction bind;
      bind.kind = UserAction::Kind::kBind;
      bind.time = -1;
      bind.line = number;
      bind.command = s.Text("the key command");
      bind.first = s.Integer("the binding's first value");
      bind.second = s.Integer("the binding's second value");
      scenario.actions.push_back(bind);
    } else if (keyword == "duration") {
      once();
      scenario.end = s.Positive("the duration");
      if (*scenario.end > kLongestFlight) s.Fail(kLongestFlightText);
    } else if (keyword == "tow") {
      TowSegment segment = ParseTowSegment(s);
      segment.notBefore = lastTowStart;
      scenario.flight.push_back(segment);
    } else if (keyword == "at") {
      double time = s.NonNegative("the time");
      if (time > kLongestFlight) s.Fail(kLongestFlightText);
      if (s.Accept("tow")) {
        TowSegment segment = ParseTowSegment(s);
        segment.notBefore = time;
        lastTowStart = std::max(lastTowStart, time);
        scenario.flight.push_back(segment);
      } else {
        scenario.actions.push_back(ParseAction(s, time));
      }
      continue;
    } else if (keyword == "expect") {
      std::string what = s.Text("what to expect (messages, glider, gliders)");
      if (what == "messages") {
        if (!scenario.expect.messages) {
          scenario.expect.messages.emplace();
          scenario.expect.messagesLine = number;
        }
        while (!s.AtEnd()) scenario.expect.messages->push_back(s.QuotedText("a message"));
      } else if (what == "glider") {
        GliderExpectation glider;
        glider.line = number;
        glider.name = s.Text("the glider's name");
        std::string state = s.Text("the glider's state");
        std::optional<GliderState> parsed = GliderStateFromName(state);
        if (!parsed) {
          s.Fail("unknown glider state '" + state + "' (lined-up, towed, holding, flying, landed)");
        }
        glider.state = *parsed;
        if (s.Accept("above")) glider.minHeight = s.Number("the height above the ground");
        scenario.expect.gliders.push_back(glider);
      } else if (what == "gliders") {
        if (scenario.expect.gliderCount) s.Fail("'expect gliders' is given twice");
        double count = s.NonNegative("the number of gliders");
        if (count != std::floor(count) || count > 3) {
          s.Fail("expected a whole number of gliders from 0 to 3");
        }
        scenario.expect.gliderCount = int(count);
        scenario.expect.gliderCountLine = number;
      } else {
        s.Fail("unknown expectation '" + what + "' (messages, glider, gliders)");
      }
    } else {
      throw ScenarioError(file, number, "unknown statement '" + keyword + "'");
    }
    s.Done();
  }
  if (!haveAircraft) {
    throw ScenarioError(file, number == 0 ? 1 : number,
                        "no 'aircraft X Y heading H': where does the tow plane stand?");
  }
  std::stable_sort(scenario.actions.begin(), scenario.actions.end(),
                   [](const UserAction& a, const UserAction& b) { return a.time < b.time; });
  if (scenario.end) {
    for (const UserAction& action : scenario.actions) {
      if (action.time > *scenario.end) {
        throw ScenarioError(file, action.line,
                            "this action comes after the flight's end (duration " +
                                std::to_string(int(*scenario.end)) + " s)");
      }
    }
  }
  return scenario;
}

Scenario LoadScenario(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScenarioError(path, 0, "cannot read the scenario file");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseScenario(text.str(), path);
}

}  // namespace runner
