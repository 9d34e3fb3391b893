// Reads scenario files; the format is described in scenario_parser.h.
#include "runner/scenario_parser.h"

#include "host/file_access.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace runner {

using standin::TextMistake;

ScenarioError::ScenarioError(const std::string& file, int line, const std::string& what)
    : TextFileError(file, {TextMistake{line, 0, what}}) {}

ScenarioError::ScenarioError(const std::string& file, std::vector<TextMistake> mistakes,
                             int stoppedAtLine)
    : TextFileError(file, std::move(mistakes), stoppedAtLine) {}

namespace {

// What a number of a field may be: from min to max, or above min and at most
// max. scenarios/README.md lists every field's range.
struct Range {
  double min;
  double max;
  const char* unit;  // with its leading blank; "" when the number has none
  bool aboveMin = false;
  bool whole = false;
};

// A flight is flown frame by frame, so its length is bounded: a day.
constexpr Range kTime{0, 86400, " s (a day)"};
constexpr Range kDuration{0, 86400, " s (a day)", true};
constexpr Range kFrameRate{1, 1000, "", false, true};
constexpr Range kElevation{-500, 9000, " m"};        // also a runway end's altitude
constexpr Range kPosition{-1000000, 1000000, " m"};  // each component: 1000 km
constexpr Range kHillRadius{0, 100000, " m", true};
constexpr Range kHillHeight{-9000, 9000, " m"};
constexpr Range kReferenceDirection{-360, 360, " degrees", false, true};
constexpr Range kHeading{0, 360, " degrees"};
constexpr Range kTowScale{0, 100, "", true};
constexpr Range kAirportRange{0, 1000000, " m"};
constexpr Range kRunwayWidth{0, 500, " m", true};
constexpr Range kKeyValue{-2147483648.0, 2147483647.0, "", false, true};
constexpr Range kSpeed{0, 300, " m/s", true};
constexpr Range kTargetSpeed{0, 300, " m/s"};
constexpr Range kAcceleration{0, 20, " m/s²", true};
constexpr Range kVerticalSpeed{-100, 100, " m/s"};
constexpr Range kTakeOffClimb{0, 100, " m/s"};
constexpr Range kSinkRate{0, 100, " m/s", true};
constexpr Range kHeight{0, 10000, " m"};
constexpr Range kTurnRate{0, 90, " degrees a second", true};
constexpr Range kGliderCount{0, 3, "", false, true};

std::string BoundText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

std::string RangeText(const Range& range) {
  std::string text = range.whole ? "a whole number " : "";
  text += range.aboveMin ? "above " + BoundText(range.min) + " and at most "
                         : "from " + BoundText(range.min) + " to ";
  return text + BoundText(range.max) + range.unit;
}

bool InRange(double value, const Range& range) {
  if (range.whole && value != std::floor(value)) return false;
  if (range.aboveMin ? !(value > range.min) : !(value >= range.min)) return false;
  return value <= range.max;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number: [sign] digits [. digits] [e [sign] digits], with a digit
// on at least one side of the point. No hex, no inf or nan, nothing after it.
bool IsDecimal(std::string_view word) {
  std::size_t i = 0, n = word.size();
  if (i < n && (word[i] == '+' || word[i] == '-')) ++i;
  std::size_t digits = 0;
  for (; i < n && IsDigit(word[i]); ++i) ++digits;
  if (i < n && word[i] == '.') {
    for (++i; i < n && IsDigit(word[i]); ++i) ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (word[i] == 'e' || word[i] == 'E')) {
    ++i;
    if (i < n && (word[i] == '+' || word[i] == '-')) ++i;
    std::size_t exponent = 0;
    for (; i < n && IsDigit(word[i]); ++i) ++exponent;
    if (exponent == 0) return false;
  }
  return i == n;
}

bool LooksHexadecimal(std::string_view word) {
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) word.remove_prefix(1);
  return word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
}

// A mistake in the line being read, at a column.
struct LineMistake {
  int column;
  std::string message;
};

struct Token {
  std::string text;
  bool quoted = false;
  int column = 0;  // from 1
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The words of one line, a quoted text as one word, the comment dropped.
// endColumn is set to the column just past the last word.
std::vector<Token> Tokenize(std::string_view line, int& endColumn) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  std::size_t end = 0;
  while (i < line.size()) {
    char c = line[i];
    if (IsBlank(c)) {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token token;
      token.quoted = true;
      token.column = standin::ColumnAt(line, i);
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
      if (!closed) throw LineMistake{token.column, "a text in quotes is not closed"};
      tokens.push_back(std::move(token));
      end = i;
    } else {
      Token token;
      token.column = standin::ColumnAt(line, i);
      while (i < line.size() && !IsBlank(line[i]) && line[i] != '#') {
        if (line[i] == '"') {
          throw LineMistake{standin::ColumnAt(line, i), "a quote inside a word"};
        }
        token.text += line[i++];
      }
      tokens.push_back(std::move(token));
      end = i;
    }
  }
  endColumn = standin::ColumnAt(line, end);
  return tokens;
}

// Reads the words of one statement from left to right. A malformed word
// ends the line (LineMistake); a well-formed number out of its range is
// noted and reading goes on, so that a line shows all its numbers' mistakes.
class Statement {
 public:
  Statement(std::vector<Token> tokens, int endColumn, int line, std::vector<TextMistake>& mistakes)
      : tokens_(std::move(tokens)), endColumn_(endColumn), line_(line), mistakes_(mistakes) {}

  // At the next word, or at the end of the line.
  [[noreturn]] void Fail(const std::string& what) const {
    throw LineMistake{AtEnd() ? endColumn_ : tokens_[next_].column, what};
  }
  [[noreturn]] void FailAt(const Token& token, const std::string& what) const {
    throw LineMistake{token.column, what};
  }

  const Token& keyword() const { return tokens_.front(); }
  // The word read last.
  const Token& last() const { return tokens_[next_ - 1]; }
  bool AtEnd() const { return next_ >= tokens_.size(); }
  const Token* Peek() const { return AtEnd() ? nullptr : &tokens_[next_]; }
  bool PeekNumber() const {
    if (AtEnd() || tokens_[next_].quoted) return false;
    return IsDecimal(tokens_[next_].text) || LooksHexadecimal(tokens_[next_].text);
  }

  // The next word, when it is this keyword (not quoted).
  bool Accept(const char* keyword) {
    if (AtEnd() || tokens_[next_].quoted || tokens_[next_].text != keyword) return false;
    ++next_;
    return true;
  }
  void Expect(const char* keyword, const char* where) {
    if (!Accept(keyword)) Fail(std::string("expected '") + keyword + "' " + where + Got());
  }

  // A number within its range. One outside it is noted, and the nearest
  // value inside it returned, so that the line reads on.
  double Number(const char* what, const Range& range) {
    if (AtEnd()) Fail(std::string("missing ") + what);
    const Token& token = tokens_[next_];
    if (!token.quoted && LooksHexadecimal(token.text)) {
      Fail(std::string("expected a decimal number for ") + what + Got() +
           " (hex numbers are not read)");
    }
    if (token.quoted || !IsDecimal(token.text)) {
      Fail(std::string("expected a number for ") + what + Got());
    }
    double value = std::strtod(token.text.c_str(), nullptr);
    if (!std::isfinite(value)) Fail(std::string("expected a number for ") + what + Got());
    ++next_;
    if (!InRange(value, range)) {
      mistakes_.push_back(
          TextMistake{line_, token.column,
                      std::string(what) + " must be " + RangeText(range) + ", not " + token.text});
      value = std::clamp(value, range.min, range.max);
      if (range.whole) value = std::floor(value);
      if (range.aboveMin && !(value > range.min)) value = range.max;
    }
    return value;
  }
  std::int32_t Integer(const char* what, const Range& range) {
    return std::int32_t(Number(what, range));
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
  std::size_t next_ = 1;  // after the keyword
  int endColumn_;
  int line_;
  std::vector<TextMistake>& mistakes_;
};

ScenarioRunwayEnd ParseRunwayEnd(Statement& s) {
  s.Expect("end", "before each runway end");
  ScenarioRunwayEnd end;
  end.headingDegrees = s.Number("the runway end's heading", kHeading);
  end.x = s.Number("the runway end's first component", kPosition);
  end.y = s.Number("the runway end's second component", kPosition);
  if (s.PeekNumber()) end.altitude = s.Number("the runway end's altitude", kElevation);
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
    segment.x = s.Number("the taxi point's first component", kPosition);
    segment.y = s.Number("the taxi point's second component", kPosition);
    segment.speed = s.Accept("speed") ? s.Number("the taxi speed", kSpeed) : 5;
  } else if (kind == "take-off") {
    segment.kind = TowSegment::Kind::kTakeOff;
    segment.accel = 2;
    segment.speed = 30;
    segment.rate = 3;
    while (!s.AtEnd()) {
      if (s.Accept("accel")) {
        segment.accel = s.Number("the take-off acceleration", kAcceleration);
      } else if (s.Accept("speed")) {
        segment.speed = s.Number("the lift-off speed", kSpeed);
      } else if (s.Accept("climb")) {
        segment.rate = s.Number("the climb rate", kTakeOffClimb);
      } else {
        s.Fail("unknown take-off setting '" + s.Peek()->text + "' (accel, speed, climb)");
      }
    }
  } else if (kind == "climb") {
    segment.kind = TowSegment::Kind::kClimb;
    segment.rate = s.Number("the climb rate", kVerticalSpeed);
    const Token& rate = s.last();
    if (s.Accept("to")) {
      segment.height = s.Number("the height to climb to", kHeight);
      if (segment.rate == 0) s.FailAt(rate, "a climb to a height needs a rate other than 0");
    }
  } else if (kind == "level") {
    segment.kind = TowSegment::Kind::kLevel;
    segment.rate = 3;
    if (s.Accept("at")) segment.height = s.Number("the height to level off at", kHeight);
    if (s.Accept("rate")) segment.rate = s.Number("the rate to that height", kSinkRate);
  } else if (kind == "turn") {
    segment.kind = TowSegment::Kind::kTurn;
    if (s.Accept("left")) {
      segment.direction = TowSegment::Direction::kLeft;
    } else if (s.Accept("right")) {
      segment.direction = TowSegment::Direction::kRight;
    }
    s.Expect("to", "in a turn (turn [left|right] to HEADING)");
    segment.headingDegrees = s.Number("the heading to turn to", kHeading);
    segment.rate = s.Accept("rate") ? s.Number("the turn rate", kTurnRate) : 3;
  } else if (kind == "speed") {
    segment.kind = TowSegment::Kind::kSpeed;
    segment.speed = s.Number("the speed", kTargetSpeed);
    segment.accel = s.Accept("accel") ? s.Number("the acceleration", kAcceleration) : 1;
  } else if (kind == "straight") {
    segment.kind = TowSegment::Kind::kStraight;
    segment.duration = s.Number("how long to fly straight", kTime);
  } else if (kind == "land") {
    segment.kind = TowSegment::Kind::kLand;
    segment.rate = 3;
    segment.accel = 2;
    while (!s.AtEnd()) {
      if (s.Accept("rate")) {
        segment.rate = s.Number("the sink rate", kSinkRate);
      } else if (s.Accept("brake")) {
        segment.accel = s.Number("the braking", kAcceleration);
      } else {
        s.Fail("unknown landing setting '" + s.Peek()->text + "' (rate, brake)");
      }
    }
  } else {
    s.FailAt(s.last(), "unknown tow segment '" + kind +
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
      action.first = s.Integer("the binding's first value", kKeyValue);
      action.second = s.Integer("the binding's second value", kKeyValue);
    } else {
      action.kind = UserAction::Kind::kKey;
      action.command = s.Text("the key command (a tag or its display name)");
    }
  } else if (kind == "bind") {
    action.kind = UserAction::Kind::kBind;
    action.command = s.Text("the key command to bind");
    action.first = s.Integer("the binding's first value", kKeyValue);
    action.second = s.Integer("the binding's second value", kKeyValue);
  } else if (kind == "reset") {
    action.kind = UserAction::Kind::kReset;
  } else {
    s.FailAt(s.last(), "unknown action '" + kind + "' (menu, pick, ok, key, bind, reset, tow)");
  }
  s.Done();
  return action;
}

// Reads a scenario line by line, each mistake noted and the next line read,
// so that one run shows them all.
class ScenarioReader {
 public:
  explicit ScenarioReader(const std::string& file) : file_(file) { scenario_.file = file; }

  void Line(int number, std::string_view text) {
    try {
      if (std::optional<standin::ForbiddenCharacter> bad = standin::FindForbiddenCharacter(text)) {
        throw LineMistake{standin::ColumnAt(text, bad->offset),
                          "the line holds " + bad->description};
      }
      if (std::optional<standin::ForbiddenCharacter> bad = standin::FindInvalidUtf8(text)) {
        throw LineMistake{standin::ColumnAt(text, bad->offset),
                          "the line holds " + bad->description + " (save the file as UTF-8)"};
      }
      int endColumn = 0;
      std::vector<Token> tokens = Tokenize(text, endColumn);
      if (tokens.empty()) return;
      if (tokens[0].quoted) {
        throw LineMistake{tokens[0].column, "a line starts with a keyword, not a text"};
      }
      Statement s(std::move(tokens), endColumn, number, mistakes_);
      Read(s);
    } catch (const LineMistake& mistake) {
      mistakes_.push_back(TextMistake{number, mistake.column, mistake.message});
      // Not reported again as missing.
      if (standin::FirstWord(text) == "aircraft") haveAircraft_ = true;
    }
  }

  std::size_t mistakeCount() const { return mistakes_.size(); }
  [[noreturn]] void StopAt(int line) { throw ScenarioError(file_, std::move(mistakes_), line); }

  // Key bindings preset in the host travel to the flight in the action list,
  // as a bind at time -1 (before the plug-in is loaded).
  Scenario Finish() {
    if (!haveAircraft_) {
      mistakes_.push_back(
          TextMistake{0, 0, "no 'aircraft X Y heading H': where does the tow plane stand?"});
    }
    if (scenario_.end) {
      for (const TimedLine& action : actionTimes_) {
        if (action.time > *scenario_.end) {
          mistakes_.push_back(TextMistake{action.line, action.column,
                                          "this action comes after the flight's end (duration " +
                                              std::to_string(int(*scenario_.end)) + " s)"});
        }
      }
    }
    if (!mistakes_.empty()) {
      // In file order; mistakes of the file as a whole last.
      std::stable_sort(mistakes_.begin(), mistakes_.end(),
                       [](const TextMistake& a, const TextMistake& b) {
                         int lineA = a.line > 0 ? a.line : INT_MAX;
                         int lineB = b.line > 0 ? b.line : INT_MAX;
                         return lineA != lineB ? lineA < lineB : a.column < b.column;
                       });
      throw ScenarioError(file_, std::move(mistakes_));
    }
    std::stable_sort(scenario_.actions.begin(), scenario_.actions.end(),
                     [](const UserAction& a, const UserAction& b) { return a.time < b.time; });
    return std::move(scenario_);
  }

 private:
  // Where an action's time was written.
  struct TimedLine {
    double time;
    int line;
    int column;
  };

  void Read(Statement& s) {
    Scenario& scenario = scenario_;
    const std::string keyword = s.keyword().text;
    const int number = s.line();
    auto once = [&] {
      if (!seen_.insert(keyword).second) s.FailAt(s.keyword(), "'" + keyword + "' is given twice");
    };

    if (keyword == "title") {
      once();
      scenario.title = s.QuotedText("the title");
    } else if (keyword == "frame-rate") {
      once();
      scenario.frameRate = int(s.Number("the frame rate", kFrameRate));
    } else if (keyword == "elevation") {
      once();
      scenario.elevation = s.Number("the field elevation", kElevation);
      scenario.elevationGiven = true;
    } else if (keyword == "hill") {
      ScenarioHill hill;
      hill.x = s.Number("the hill's first component", kPosition);
      hill.y = s.Number("the hill's second component", kPosition);
      hill.radius = s.Number("the hill's radius", kHillRadius);
      hill.height = s.Number("the hill's height", kHillHeight);
      scenario.hills.push_back(hill);
    } else if (keyword == "reference-direction") {
      once();
      scenario.referenceDirection = s.Integer("the reference direction", kReferenceDirection);
    } else if (keyword == "tow-scale") {
      once();
      scenario.towDistanceScale = float(s.Number("the tow distance scale", kTowScale));
    } else if (keyword == "airport-range") {
      once();
      scenario.airportRange = s.Number("the airport range", kAirportRange);
    } else if (keyword == "runway") {
      ScenarioRunway runway;
      runway.name = s.Text("the runway's name");
      const Token& name = s.last();
      runway.first = ParseRunwayEnd(s);
      runway.second = ParseRunwayEnd(s);
      if (s.Accept("width")) runway.width = s.Number("the runway's width", kRunwayWidth);
      if (runway.first.x == runway.second.x && runway.first.y == runway.second.y) {
        s.FailAt(name, "the two ends of runway '" + runway.name + "' are at the same place");
      }
      if (scenario.airport) {
        s.FailAt(s.keyword(), "a typed runway in a scenario at an airport (line " +
                                  std::to_string(scenario.airport->line) +
                                  "): the airport's runways are the world");
      }
      if (typedRunwayLine_ == 0) typedRunwayLine_ = number;
      scenario.runways.push_back(runway);
    } else if (keyword == "airport") {
      once();
      AirportChoice choice;
      choice.line = number;
      choice.identifier = s.Text("the airport's identifier (its ICAO code, e.g. XVCR)");
      choice.column = s.last().column;
      if (typedRunwayLine_ != 0) {
        s.FailAt(s.keyword(), "an airport in a scenario with typed runways (line " +
                                  std::to_string(typedRunwayLine_) + "): give one or the other");
      }
      if (s.Accept("runway")) {
        choice.runwayEnd = s.Text("the runway end the aircraft stands at (e.g. 27L)");
        choice.runwayColumn = s.last().column;
        if (aircraftLine_ != 0) {
          s.FailAt(s.last(), "the aircraft is placed twice: by 'aircraft' on line " +
                                 std::to_string(aircraftLine_) + " and at this runway end");
        }
        haveAircraft_ = true;
      }
      scenario.airport = choice;
    } else if (keyword == "aircraft") {
      once();
      if (scenario.airport && !scenario.airport->runwayEnd.empty()) {
        s.FailAt(s.keyword(), "the aircraft is placed twice: at runway " +
                                  scenario.airport->runwayEnd + " of the airport (line " +
                                  std::to_string(scenario.airport->line) + ") and here");
      }
      aircraftLine_ = number;
      haveAircraft_ = true;
      scenario.startX = s.Number("the aircraft's first component", kPosition);
      scenario.startY = s.Number("the aircraft's second component", kPosition);
      s.Expect("heading", "after the aircraft's position");
      scenario.startHeadingDegrees = s.Number("the aircraft's heading", kHeading);
    } else if (keyword == "binding") {
      UserAction bind;
      bind.kind = UserAction::Kind::kBind;
      bind.time = -1;
      bind.line = number;
      bind.command = s.Text("the key command");
      bind.first = s.Integer("the binding's first value", kKeyValue);
      bind.second = s.Integer("the binding's second value", kKeyValue);
      s.Done();
      scenario.actions.push_back(bind);
      return;
    } else if (keyword == "duration") {
      once();
      scenario.end = s.Number("the duration", kDuration);
    } else if (keyword == "tow") {
      TowSegment segment = ParseTowSegment(s);
      segment.notBefore = lastTowStart_;
      scenario.flight.push_back(segment);
      return;
    } else if (keyword == "at") {
      double time = s.Number("the time", kTime);
      int timeColumn = s.last().column;
      if (s.Accept("tow")) {
        TowSegment segment = ParseTowSegment(s);
        segment.notBefore = time;
        lastTowStart_ = std::max(lastTowStart_, time);
        scenario.flight.push_back(segment);
      } else {
        scenario.actions.push_back(ParseAction(s, time));
        actionTimes_.push_back(TimedLine{time, number, timeColumn});
      }
      return;
    } else if (keyword == "expect") {
      std::string what = s.Text("what to expect (messages, glider, gliders)");
      if (what == "messages") {
        std::vector<std::string> messages;
        while (!s.AtEnd()) messages.push_back(s.QuotedText("a message"));
        if (!scenario.expect.messages) {
          scenario.expect.messages.emplace();
          scenario.expect.messagesLine = number;
        }
        scenario.expect.messages->insert(scenario.expect.messages->end(), messages.begin(),
                                         messages.end());
      } else if (what == "glider") {
        GliderExpectation glider;
        glider.line = number;
        glider.name = s.Text("the glider's name");
        std::string state = s.Text("the glider's state");
        std::optional<GliderState> parsed = GliderStateFromName(state);
        if (!parsed) {
          s.FailAt(s.last(), "unknown glider state '" + state +
                                 "' (lined-up, towed, holding, flying, landed)");
        }
        glider.state = *parsed;
        if (s.Accept("above")) {
          glider.minHeight = s.Number("the height above the ground", kHeight);
        }
        scenario.expect.gliders.push_back(glider);
      } else if (what == "gliders") {
        if (scenario.expect.gliderCount) s.FailAt(s.last(), "'expect gliders' is given twice");
        scenario.expect.gliderCount = int(s.Number("the number of gliders", kGliderCount));
        scenario.expect.gliderCountLine = number;
      } else {
        s.FailAt(s.last(), "unknown expectation '" + what + "' (messages, glider, gliders)");
      }
    } else {
      s.FailAt(s.keyword(), "unknown statement '" + keyword + "'");
    }
    s.Done();
  }

  const std::string& file_;
  Scenario scenario_;
  std::vector<TextMistake> mistakes_;
  std::set<std::string> seen_;
  bool haveAircraft_ = false;
  int aircraftLine_ = 0;
  int typedRunwayLine_ = 0;
  double lastTowStart_ = 0;
  std::vector<TimedLine> actionTimes_;
};

}  // namespace

Scenario ParseScenario(const std::string& text, const std::string& file) {
  ScenarioReader reader(file);
  for (const standin::TextLine& line : standin::SplitLines(text)) {
    // The checks of the file as a whole would judge a file read in part.
    if (reader.mistakeCount() >= standin::kMistakesListed) reader.StopAt(line.number);
    reader.Line(line.number, line.text);
  }
  return reader.Finish();
}

Scenario LoadScenario(const std::string& path) {
  std::string text, reason;
  if (path == kStandardInputPath) {
    if (!standin::ReadStandardInput(&text, &reason)) {
      throw ScenarioError(kStandardInputName, 0, "cannot read the scenario: " + reason);
    }
    return ParseScenario(text, kStandardInputName);
  }
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    throw ScenarioError(path, 0, "is a folder, not a scenario file");
  }
  if (!standin::ReadWholeFile(path, &text, &reason)) {
    throw ScenarioError(path, 0, "cannot read the scenario file: " + reason);
  }
  return ParseScenario(text, path);
}

}  // namespace runner
