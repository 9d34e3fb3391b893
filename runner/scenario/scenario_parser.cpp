// Reads scenario files: the tables of the grammar and their readers.
#include "runner/scenario/scenario_parser.h"

#include "common/file_access.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <sstream>

namespace runner {

ScenarioError::ScenarioError(const std::string& file, int line, const std::string& what)
    : common::TextFileError(file, {common::TextMistake{line, 0, what}}) {}

ScenarioError::ScenarioError(const std::string& file, std::vector<common::TextMistake> mistakes,
                             int stoppedAtLine)
    : common::TextFileError(file, std::move(mistakes), stoppedAtLine) {}

namespace {

// What a number of a field may be: from min to max, or above min and at most
// max.
struct Range {
  double min;
  double max;
  const char* unit;  // with its leading blank; "" when the number has none
  bool aboveMin = false;
  bool whole = false;
};

// A flight is flown frame by frame, so its length is bounded: a day.
constexpr Range kTime{0, kLongestFlight, " s (a day)"};
constexpr Range kElevation{-500, 9000, " m"};        // also a runway end's altitude
constexpr Range kPosition{-1000000, 1000000, " m"};  // each component: 1000 km
constexpr Range kHeading{0, 360, " degrees"};
constexpr Range kSpeed{0, 300, " m/s", true};
constexpr Range kAcceleration{0, 20, " m/s²", true};
constexpr Range kSinkRate{0, 100, " m/s", true};
constexpr Range kHeight{0, 10000, " m"};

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

// Every number of a scenario, by the statement and the field it stands in:
// the rows of kNumberFields, in its order.
enum class Field {
  kFrameRate,
  kFieldElevation,
  kHillPlace,
  kHillRadius,
  kHillHeight,
  kReferenceDirection,
  kTowScale,
  kAirportRange,
  kRunwayEndHeading,
  kRunwayEndPlace,
  kRunwayEndAltitude,
  kRunwayWidth,
  kAircraftPlace,
  kAircraftHeading,
  kKeyValues,
  kDuration,
  kActionTime,
  kTaxiPlace,
  kTaxiSpeed,
  kTakeOffAcceleration,
  kLiftOffSpeed,
  kTakeOffClimb,
  kClimbRate,
  kClimbHeight,
  kLevelHeight,
  kLevelRate,
  kTurnHeading,
  kTurnRate,
  kTargetSpeed,
  kSpeedAcceleration,
  kStraightTime,
  kLandingSinkRate,
  kBraking,
  kGliderHeight,
  kGliderCount,
  kCount,
};

// A row of the table of numbers: the statements it stands in ("binding, at T
// key"), the field as scenarios/README.md names it (markdown), its range, and
// whether the field is two numbers, each in the range.
struct NumberField {
  Field id;
  const char* statements;
  const char* field;
  Range range;
  bool each = false;
};

// The range of every number the reader reads, which scenarios/README.md shows
// (ScenarioRangeTable).
constexpr NumberField kNumberFields[] = {
    {Field::kFrameRate, "frame-rate", "N", Range{kMinFrameRate, kMaxFrameRate, "", false, true}},
    {Field::kFieldElevation, "elevation", "M", kElevation},
    {Field::kHillPlace, "hill", "X, Y", kPosition, true},
    {Field::kHillRadius, "hill", "RADIUS", Range{0, 100000, " m", true}},
    {Field::kHillHeight, "hill", "HEIGHT", Range{-9000, 9000, " m"}},
    {Field::kReferenceDirection, "reference-direction", "DEG",
     Range{-360, 360, " degrees", false, true}},
    {Field::kTowScale, "tow-scale", "S", Range{0, 100, "", true}},
    {Field::kAirportRange, "airport-range", "M", Range{0, 1000000, " m"}},
    {Field::kRunwayEndHeading, "runway", "each end's HDG", kHeading},
    {Field::kRunwayEndPlace, "runway", "each end's X, Y", kPosition, true},
    {Field::kRunwayEndAltitude, "runway", "each end's ALT", kElevation},
    {Field::kRunwayWidth, "runway", "`width` M", Range{0, 500, " m", true}},
    {Field::kAircraftPlace, "aircraft", "X, Y", kPosition, true},
    {Field::kAircraftHeading, "aircraft", "`heading` HDG", kHeading},
    {Field::kKeyValues, "binding, at T key, at T bind", "FIRST, SECOND",
     Range{-2147483648.0, 2147483647.0, "", false, true}, true},
    {Field::kDuration, "duration", "SECONDS", Range{0, kLongestFlight, " s (a day)", true}},
    {Field::kActionTime, "at", "T", kTime},
    {Field::kTaxiPlace, "tow taxi", "X, Y", kPosition, true},
    {Field::kTaxiSpeed, "tow taxi", "`speed` V", kSpeed},
    {Field::kTakeOffAcceleration, "tow take-off", "`accel` A", kAcceleration},
    {Field::kLiftOffSpeed, "tow take-off", "`speed` V", kSpeed},
    {Field::kTakeOffClimb, "tow take-off", "`climb` R", Range{0, 100, " m/s"}},
    {Field::kClimbRate, "tow climb", "RATE", Range{-100, 100, " m/s"}},
    {Field::kClimbHeight, "tow climb", "`to` HEIGHT", kHeight},
    {Field::kLevelHeight, "tow level", "`at` HEIGHT", kHeight},
    {Field::kLevelRate, "tow level", "`rate` R", kSinkRate},
    {Field::kTurnHeading, "tow turn", "`to` HDG", kHeading},
    {Field::kTurnRate, "tow turn", "`rate` R", Range{0, 90, " degrees a second", true}},
    {Field::kTargetSpeed, "tow speed", "V", Range{0, 300, " m/s"}},
    {Field::kSpeedAcceleration, "tow speed", "`accel` A", kAcceleration},
    {Field::kStraightTime, "tow straight", "SECONDS", kTime},
    {Field::kLandingSinkRate, "tow land", "`rate` R", kSinkRate},
    {Field::kBraking, "tow land", "`brake` B", kAcceleration},
    {Field::kGliderHeight, "expect glider", "`above` H", kHeight},
    {Field::kGliderCount, "expect gliders", "N", Range{0, 3, "", false, true}},
};

constexpr bool InFieldOrder() {
  if (std::size(kNumberFields) != std::size_t(Field::kCount)) return false;
  for (std::size_t i = 0; i < std::size(kNumberFields); ++i) {
    if (kNumberFields[i].id != Field(i)) return false;
  }
  return true;
}
static_assert(InFieldOrder(), "kNumberFields holds one row a field, in the order of Field");

const Range& RangeOf(Field field) { return kNumberFields[std::size_t(field)].range; }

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
      token.column = common::ColumnAt(line, i);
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
      token.column = common::ColumnAt(line, i);
      while (i < line.size() && !IsBlank(line[i]) && line[i] != '#') {
        if (line[i] == '"') {
          throw LineMistake{common::ColumnAt(line, i), "a quote inside a word"};
        }
        token.text += line[i++];
      }
      tokens.push_back(std::move(token));
      end = i;
    }
  }
  endColumn = common::ColumnAt(line, end);
  return tokens;
}

// Reads the words of one statement from left to right. A malformed word
// ends the line (LineMistake); a well-formed number out of its range is
// noted and reading goes on, so that a line shows all its numbers' mistakes.
class Statement {
 public:
  Statement(std::vector<Token> tokens, int endColumn, int line,
            std::vector<common::TextMistake>& mistakes)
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
  double Number(const char* what, Field field) {
    const Range& range = RangeOf(field);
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
      mistakes_.push_back(common::TextMistake{
          line_, token.column,
          std::string(what) + " must be " + RangeText(range) + ", not " + token.text});
      value = std::clamp(value, range.min, range.max);
      if (range.whole) value = std::floor(value);
      if (range.aboveMin && !(value > range.min)) value = range.max;
    }
    return value;
  }
  std::int32_t Integer(const char* what, Field field) { return std::int32_t(Number(what, field)); }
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
  std::vector<common::TextMistake>& mistakes_;
};

ScenarioRunwayEnd ParseRunwayEnd(Statement& s) {
  s.Expect("end", "before each runway end");
  ScenarioRunwayEnd end;
  end.headingDegrees = s.Number("the runway end's heading", Field::kRunwayEndHeading);
  end.x = s.Number("the runway end's first component", Field::kRunwayEndPlace);
  end.y = s.Number("the runway end's second component", Field::kRunwayEndPlace);
  if (s.PeekNumber())
    end.altitude = s.Number("the runway end's altitude", Field::kRunwayEndAltitude);
  return end;
}

// One form of a statement, a segment, an action or an expectation: its
// keyword, the words after it and what it does as scenarios/README.md shows
// them (in markdown), and the function that reads the words. A keyword with
// two forms has two rows; the first one's function reads both.
template <class Read>
struct Form {
  const char* keyword;
  const char* arguments;  // "" when there are none
  const char* meaning;
  Read read;
};

// The keywords of a table, each once, in its order: "taxi, take-off, ...".
template <class Read>
std::string Keywords(std::span<const Form<Read>> forms) {
  std::string list;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    if (i > 0 && std::string_view(forms[i].keyword) == forms[i - 1].keyword) continue;
    list += (list.empty() ? "" : ", ") + std::string(forms[i].keyword);
  }
  return list;
}

template <class Read>
const Form<Read>* FindForm(std::span<const Form<Read>> forms, const std::string& keyword) {
  for (const Form<Read>& form : forms) {
    if (keyword == form.keyword) return &form;
  }
  return nullptr;
}

// The README's table of some forms: a header row, then one row a form, its
// words led by `lead` ("tow ", "at T ", ...). A '|' in a cell is escaped.
template <class Read>
std::string MarkdownTable(const char* column, const char* lead, std::span<const Form<Read>> forms) {
  auto cell = [](std::string text) {
    for (std::size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at + 2)) {
      text.insert(at, "\\");
    }
    return text;
  };
  std::string table = "| " + std::string(column) + " | meaning |\n|---|---|\n";
  for (const Form<Read>& form : forms) {
    if (form.meaning == nullptr) continue;
    std::string words = std::string(lead) + form.keyword;
    if (*form.arguments != '\0') words += std::string(" ") + form.arguments;
    table += "| `" + cell(words) + "` | " + cell(form.meaning) + " |\n";
  }
  return table;
}

// A number that a segment may be given in any order after its keyword, as
// `accel 2`, and the field it sets.
struct Setting {
  const char* word;
  const char* what;
  Field number;
  double TowSegment::*field;
};

void ReadSettings(Statement& s, TowSegment& segment, const char* kind,
                  std::span<const Setting> settings) {
  while (!s.AtEnd()) {
    const Setting* given = nullptr;
    for (const Setting& setting : settings) {
      if (s.Accept(setting.word)) {
        given = &setting;
        break;
      }
    }
    if (given == nullptr) {
      std::string words;
      for (const Setting& setting : settings) {
        words += (words.empty() ? "" : ", ") + std::string(setting.word);
      }
      s.Fail(std::string("unknown ") + kind + " setting '" + s.Peek()->text + "' (" + words + ")");
    }
    segment.*given->field = s.Number(given->what, given->number);
  }
}

constexpr Setting kTakeOffSettings[] = {
    {"accel", "the take-off acceleration", Field::kTakeOffAcceleration, &TowSegment::accel},
    {"speed", "the lift-off speed", Field::kLiftOffSpeed, &TowSegment::speed},
    {"climb", "the climb rate", Field::kTakeOffClimb, &TowSegment::rate},
};
constexpr Setting kLandingSettings[] = {
    {"rate", "the sink rate", Field::kLandingSinkRate, &TowSegment::rate},
    {"brake", "the braking", Field::kBraking, &TowSegment::accel},
};

// The tow plane's segments, after `tow` or `at T tow`.
using ReadSegment = void (*)(Statement&, TowSegment&);

void ReadTaxi(Statement& s, TowSegment& segment) {
  segment.kind = TowSegment::Kind::kTaxi;
  s.Expect("to", "after 'taxi'");
  segment.x = s.Number("the taxi point's first component", Field::kTaxiPlace);
  segment.y = s.Number("the taxi point's second component", Field::kTaxiPlace);
  segment.speed = s.Accept("speed") ? s.Number("the taxi speed", Field::kTaxiSpeed) : 5;
}

void ReadTakeOff(Statement& s, TowSegment& segment) {
  segment.kind = TowSegment::Kind::kTakeOff;
  segment.accel = 2;
  segment.speed = 30;
  segment.rate = 3;
  ReadSettings(s, segment, "take-off", kTakeOffSettings);
}

void ReadClimb(Statement& s, TowSegment& segment) {
  segment.kind = TowSegment::Kind::kClimb;
  segment.rate = s.Number("the climb rate", Field::kClimbRate);
  const Token& rate = s.last();
  if (s.Accept("to")) {
    segment.height = s.Number("the height to climb to", Field::kClimbHeight);
    if (segment.rate == 0) s.FailAt(rate, "a climb to a height needs a rate other than 0");
  }
}

void ReadLevel(Statement& s, TowSegment& segment) {
  segment.kind = TowSegment::Kind::kLevel;
  segment.rate = 3;
  if (s.Accept("at")) segment.height = s.Number("the height to level off at", Field::kLevelHeight);
  if (s.Accept("rate")) segment.rate = s.Number("the rate to that height", Field::kLevelRate);
}

void ReadTurn(Statement& s, TowSegment& segment) {
  segment.kind = TowSegment::Kind::kTurn;
  if (s.Accept("left")) {
    segment.direction = TowSegment::Direction::kLeft;
  } else if (s.Accept("right")) {
    segment.direction = TowSegment::Direction::kRight;
  }
  s.Expect("to", "in a turn (turn [left|right] to HEADING)");
  segment.headingDegrees = s.Number("the heading to turn to", Field::kTurnHeading);
  segment.rate = s.Accept("rate") ? s.Number("the turn rate", Field::kTurnRate) : 3;
}

void ReadSpeed(Statement& s, TowSegment& segment) {
  segment.kind = TowSegment::Kind::kSpeed;
  segment.speed = s.Number("the speed", Field::kTargetSpeed);
  segment.accel = s.Accept("accel") ? s.Number("the acceleration", Field::kSpeedAcceleration) : 1;
}

void ReadStraight(Statement& s, TowSegment& segment) {
  segment.kind = TowSegment::Kind::kStraight;
  segment.duration = s.Number("how long to fly straight", Field::kStraightTime);
}

void ReadLand(Statement& s, TowSegment& segment) {
  segment.kind = TowSegment::Kind::kLand;
  segment.rate = 3;
  segment.accel = 2;
  ReadSettings(s, segment, "landing", kLandingSettings);
}

constexpr Form<ReadSegment> kSegments[] = {
    {"taxi", "to X Y [speed V]", "on the ground to the point (5 m/s), stopping there", ReadTaxi},
    {"take-off", "[accel A] [speed V] [climb R]",
     "roll along the heading at A (2 m/s²) up to V (30 m/s), lift off, climb at R (3 m/s); ends "
     "at lift-off, the climb goes on",
     ReadTakeOff},
    {"climb", "RATE [to HEIGHT]", "set the vertical speed; with a height, level off there",
     ReadClimb},
    {"level", "[at HEIGHT] [rate R]",
     "level off, after climbing or sinking at R (3 m/s) to the height when one is given",
     ReadLevel},
    {"turn", "[left|right] to HDG [rate R]",
     "turn at R degrees a second (3), the shorter way unless told", ReadTurn},
    {"speed", "V [accel A]", "change speed at A (1 m/s²)", ReadSpeed},
    {"straight", "SECONDS", "keep everything as it is", ReadStraight},
    {"land", "[rate R] [brake B]",
     "sink at R (3 m/s) to the ground, then brake at B (2 m/s²) to a stop", ReadLand},
};

constexpr const char* kTowKeyword = "tow";

TowSegment ParseTowSegment(Statement& s) {
  const std::string keywords = Keywords<ReadSegment>(kSegments);
  TowSegment segment;
  segment.line = s.line();
  std::string kind = s.Text(("the tow segment (" + keywords + ")").c_str());
  const Form<ReadSegment>* form = FindForm<ReadSegment>(kSegments, kind);
  if (form == nullptr) s.FailAt(s.last(), "unknown tow segment '" + kind + "' (" + keywords + ")");
  form->read(s, segment);
  s.Done();
  return segment;
}

// What the user does, after `at T`.
using ReadAction = void (*)(Statement&, UserAction&);

void ReadMenu(Statement& s, UserAction& action) {
  action.kind = UserAction::Kind::kMenu;
  action.menu = s.QuotedText("the menu's name");
  action.text = s.QuotedText("the menu entry's name");
}

void ReadPick(Statement& s, UserAction& action) {
  action.kind = UserAction::Kind::kPick;
  action.text = s.QuotedText("the pop-up item's text");
}

void ReadOk(Statement&, UserAction& action) { action.kind = UserAction::Kind::kOk; }

void ReadKey(Statement& s, UserAction& action) {
  if (s.PeekNumber()) {
    action.kind = UserAction::Kind::kKeyPair;
    action.first = s.Integer("the binding's first value", Field::kKeyValues);
    action.second = s.Integer("the binding's second value", Field::kKeyValues);
  } else {
    action.kind = UserAction::Kind::kKey;
    action.command = s.Text("the key command (a tag or its display name)");
  }
}

void ReadBind(Statement& s, UserAction& action) {
  action.kind = UserAction::Kind::kBind;
  action.command = s.Text("the key command to bind");
  action.first = s.Integer("the binding's first value", Field::kKeyValues);
  action.second = s.Integer("the binding's second value", Field::kKeyValues);
}

void ReadReset(Statement&, UserAction& action) { action.kind = UserAction::Kind::kReset; }

constexpr Form<ReadAction> kActions[] = {
    {"menu", "\"MENU\" \"ENTRY\"", "select a menu entry, by the names the plug-in gave them",
     ReadMenu},
    {"pick", "\"TEXT\"", "choose the pop-up item with this text in an open window", ReadPick},
    {"ok", "", "press the OK button of the open window", ReadOk},
    {"key", "COMMAND",
     "press the key bound to a key command, named by its tag (`atch`) or display name (`\"Glider "
     "Attached\"`)",
     ReadKey},
    {"key", "FIRST SECOND", "press a key binding", ReadKey},
    {"bind", "COMMAND FIRST SECOND", "rebind a key command", ReadBind},
    {"reset", "", "the host resets the fleet (the plug-in's `ResetFleet`)", ReadReset},
};

UserAction ParseAction(Statement& s, double time) {
  UserAction action;
  action.time = time;
  action.line = s.line();
  std::string kind = s.Text("an action after the time");
  const Form<ReadAction>* form = FindForm<ReadAction>(kActions, kind);
  if (form == nullptr) {
    // `at T tow` holds a segment back; the reader takes it before the actions.
    s.FailAt(s.last(), "unknown action '" + kind + "' (" + Keywords<ReadAction>(kActions) + ", " +
                           kTowKeyword + ")");
  }
  form->read(s, action);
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
      if (std::optional<common::ForbiddenCharacter> bad = common::FindForbiddenCharacter(text)) {
        throw LineMistake{common::ColumnAt(text, bad->offset),
                          "the line holds " + bad->description};
      }
      if (std::optional<common::ForbiddenCharacter> bad = common::FindInvalidUtf8(text)) {
        throw LineMistake{common::ColumnAt(text, bad->offset),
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
      mistakes_.push_back(common::TextMistake{number, mistake.column, mistake.message});
      // Not reported again as missing.
      if (common::FirstWord(text) == "aircraft") haveAircraft_ = true;
    }
  }

  std::size_t mistakeCount() const { return mistakes_.size(); }
  [[noreturn]] void StopAt(int line) { throw ScenarioError(file_, std::move(mistakes_), line); }

  // Key bindings preset in the host travel to the flight in the action list,
  // as a bind at time -1 (before the plug-in is loaded).
  Scenario Finish() {
    if (!haveAircraft_) {
      mistakes_.push_back(common::TextMistake{
          0, 0, "no 'aircraft X Y heading H': where does the tow plane stand?"});
    }
    if (scenario_.end) {
      for (const TimedLine& action : actionTimes_) {
        if (action.time > *scenario_.end) {
          mistakes_.push_back(
              common::TextMistake{action.line, action.column,
                                  "this action comes after the flight's end (duration " +
                                      std::to_string(int(*scenario_.end)) + " s)"});
        }
      }
    }
    if (!mistakes_.empty()) {
      // In file order; mistakes of the file as a whole last.
      std::stable_sort(mistakes_.begin(), mistakes_.end(),
                       [](const common::TextMistake& a, const common::TextMistake& b) {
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

  // The README's tables, in its order: the world, the flight plan, the
  // actions, the expectations.
  static std::vector<std::string> Tables();

 private:
  // Where an action's time was written.
  struct TimedLine {
    double time;
    int line;
    int column;
  };

  // How often a statement may stand in a file.
  enum class Times { kAny, kOnce };
  using ReadStatement = void (ScenarioReader::*)(Statement&);
  struct StatementForm {
    Form<ReadStatement> form;
    Times times;
  };
  // The statements; those with no meaning head a table of their own.
  static const StatementForm kStatements[];
  static const Form<ReadStatement> kExpectations[];

  void Read(Statement& s);

  void ReadTitle(Statement& s) { scenario_.title = s.QuotedText("the title"); }
  void ReadFrameRate(Statement& s) {
    scenario_.frameRate = int(s.Number("the frame rate", Field::kFrameRate));
  }
  void ReadElevation(Statement& s) {
    scenario_.elevation = s.Number("the field elevation", Field::kFieldElevation);
    scenario_.elevationGiven = true;
  }
  void ReadHill(Statement& s) {
    ScenarioHill hill;
    hill.x = s.Number("the hill's first component", Field::kHillPlace);
    hill.y = s.Number("the hill's second component", Field::kHillPlace);
    hill.radius = s.Number("the hill's radius", Field::kHillRadius);
    hill.height = s.Number("the hill's height", Field::kHillHeight);
    scenario_.hills.push_back(hill);
  }
  void ReadReferenceDirection(Statement& s) {
    scenario_.referenceDirection = s.Integer("the reference direction", Field::kReferenceDirection);
  }
  void ReadTowScale(Statement& s) {
    scenario_.towDistanceScale = float(s.Number("the tow distance scale", Field::kTowScale));
  }
  void ReadAirportRange(Statement& s) {
    scenario_.airportRange = s.Number("the airport range", Field::kAirportRange);
  }

  void ReadRunway(Statement& s) {
    ScenarioRunway runway;
    runway.name = s.Text("the runway's name");
    const Token& name = s.last();
    runway.first = ParseRunwayEnd(s);
    runway.second = ParseRunwayEnd(s);
    if (s.Accept("width")) runway.width = s.Number("the runway's width", Field::kRunwayWidth);
    if (runway.first.x == runway.second.x && runway.first.y == runway.second.y) {
      s.FailAt(name, "the two ends of runway '" + runway.name + "' are at the same place");
    }
    if (scenario_.airport) {
      s.FailAt(s.keyword(), "a typed runway in a scenario at an airport (line " +
                                std::to_string(scenario_.airport->line) +
                                "): the airport's runways are the world");
    }
    if (typedRunwayLine_ == 0) typedRunwayLine_ = s.line();
    scenario_.runways.push_back(runway);
  }

  void ReadAirport(Statement& s) {
    AirportChoice choice;
    choice.line = s.line();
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
    scenario_.airport = choice;
  }

  void ReadAircraft(Statement& s) {
    if (scenario_.airport && !scenario_.airport->runwayEnd.empty()) {
      s.FailAt(s.keyword(), "the aircraft is placed twice: at runway " +
                                scenario_.airport->runwayEnd + " of the airport (line " +
                                std::to_string(scenario_.airport->line) + ") and here");
    }
    aircraftLine_ = s.line();
    haveAircraft_ = true;
    scenario_.startX = s.Number("the aircraft's first component", Field::kAircraftPlace);
    scenario_.startY = s.Number("the aircraft's second component", Field::kAircraftPlace);
    s.Expect("heading", "after the aircraft's position");
    scenario_.startHeadingDegrees = s.Number("the aircraft's heading", Field::kAircraftHeading);
  }

  void ReadBinding(Statement& s) {
    UserAction bind;
    bind.kind = UserAction::Kind::kBind;
    bind.time = -1;
    bind.line = s.line();
    bind.command = s.Text("the key command");
    bind.first = s.Integer("the binding's first value", Field::kKeyValues);
    bind.second = s.Integer("the binding's second value", Field::kKeyValues);
    s.Done();
    scenario_.actions.push_back(bind);
  }

  void ReadDuration(Statement& s) { scenario_.end = s.Number("the duration", Field::kDuration); }

  void ReadTow(Statement& s) {
    TowSegment segment = ParseTowSegment(s);
    segment.notBefore = lastTowStart_;
    scenario_.flight.push_back(segment);
  }

  void ReadAt(Statement& s) {
    double time = s.Number("the time", Field::kActionTime);
    int timeColumn = s.last().column;
    if (s.Accept(kTowKeyword)) {
      TowSegment segment = ParseTowSegment(s);
      segment.notBefore = time;
      lastTowStart_ = std::max(lastTowStart_, time);
      scenario_.flight.push_back(segment);
    } else {
      scenario_.actions.push_back(ParseAction(s, time));
      actionTimes_.push_back(TimedLine{time, s.line(), timeColumn});
    }
  }

  void ReadExpect(Statement& s);
  void ReadExpectedMessages(Statement& s) {
    std::vector<std::string> messages;
    while (!s.AtEnd()) messages.push_back(s.QuotedText("a message"));
    Expectations& expect = scenario_.expect;
    if (!expect.messages) {
      expect.messages.emplace();
      expect.messagesLine = s.line();
    }
    expect.messages->insert(expect.messages->end(), messages.begin(), messages.end());
  }

  void ReadExpectedGlider(Statement& s) {
    GliderExpectation glider;
    glider.line = s.line();
    glider.name = s.Text("the glider's name");
    std::string state = s.Text("the glider's state");
    std::optional<GliderState> parsed = GliderStateFromName(state);
    if (!parsed) {
      s.FailAt(s.last(), "unknown glider state '" + state + "' (" + GliderStateNames() + ")");
    }
    glider.state = *parsed;
    if (s.Accept("above"))
      glider.minHeight = s.Number("the height above the ground", Field::kGliderHeight);
    scenario_.expect.gliders.push_back(glider);
  }

  void ReadExpectedGliderCount(Statement& s) {
    Expectations& expect = scenario_.expect;
    if (expect.gliderCount) s.FailAt(s.last(), "'expect gliders' is given twice");
    expect.gliderCount = int(s.Number("the number of gliders", Field::kGliderCount));
    expect.gliderCountLine = s.line();
  }

  const std::string& file_;
  Scenario scenario_;
  std::vector<common::TextMistake> mistakes_;
  std::set<std::string> seen_;
  bool haveAircraft_ = false;
  int aircraftLine_ = 0;
  int typedRunwayLine_ = 0;
  double lastTowStart_ = 0;
  std::vector<TimedLine> actionTimes_;
};

const ScenarioReader::StatementForm ScenarioReader::kStatements[] = {
    {{"title", "\"TEXT\"", "what the scenario shows; heads the log and the picture",
      &ScenarioReader::ReadTitle},
     Times::kOnce},
    {{"frame-rate", "N", "frames a second, 1 to 1000 (30)", &ScenarioReader::ReadFrameRate},
     Times::kOnce},
    {{"elevation", "M", "the field elevation, the ground everywhere (0)",
      &ScenarioReader::ReadElevation},
     Times::kOnce},
    {{"hill", "X Y RADIUS HEIGHT", "a round hill on top of the field; any number of them",
      &ScenarioReader::ReadHill},
     Times::kAny},
    {{"reference-direction", "DEG",
      "what the host's direction record reports (0), which picks the runway end",
      &ScenarioReader::ReadReferenceDirection},
     Times::kOnce},
    {{"tow-scale", "S",
      "the user aircraft's tow distance scale (2.5): the glider tows 20 × S behind",
      &ScenarioReader::ReadTowScale},
     Times::kOnce},
    {{"airport-range", "M", "how far the runway query looks for the airport (20000)",
      &ScenarioReader::ReadAirportRange},
     Times::kOnce},
    {{"runway", "NAME end HDG X Y [ALT] end HDG X Y [ALT] [width M]",
      "a runway and its two ends, each with the heading of a take-off from it; ALT is the "
      "ground there unless given. The runways form one airport where they are, listed in file "
      "order; the plug-in lines up at the runway listed last",
      &ScenarioReader::ReadRunway},
     Times::kAny},
    {{"airport", "ICAO [runway END]",
      "the world is this airport of an airport database and its neighbours, in place of "
      "`runway` statements (see At an airport of an airport database)",
      &ScenarioReader::ReadAirport},
     Times::kOnce},
    {{"aircraft", "X Y heading HDG",
      "where the tow plane stands at the start (required, unless `airport ICAO runway END` "
      "stands it at a threshold)",
      &ScenarioReader::ReadAircraft},
     Times::kOnce},
    {{"binding", "COMMAND FIRST SECOND",
      "a key binding the host holds before the plug-in registers its commands",
      &ScenarioReader::ReadBinding},
     Times::kAny},
    {{"duration", "SECONDS",
      "how long the flight lasts (10 s past the last action or segment start)",
      &ScenarioReader::ReadDuration},
     Times::kOnce},
    // Each heads a table of its own: kSegments, kActions, kExpectations.
    {{kTowKeyword, "", nullptr, &ScenarioReader::ReadTow}, Times::kAny},
    {{"at", "", nullptr, &ScenarioReader::ReadAt}, Times::kAny},
    {{"expect", "", nullptr, &ScenarioReader::ReadExpect}, Times::kAny},
};

const Form<ScenarioReader::ReadStatement> ScenarioReader::kExpectations[] = {
    {"messages", "\"TEXT\" ...",
     "the on-screen messages, in order; the same text on the same or consecutive frames counts "
     "once. May span several lines; with no text, no message at all",
     &ScenarioReader::ReadExpectedMessages},
    {"glider", "NAME STATE [above H]",
     "the glider's state at the end, and at least H metres above the ground. STATE is "
     "`lined-up` (never moved), `towed` (moved on the last frame), `holding` (towed once, not "
     "moved since, not released), `flying` (released, in the air) or `landed` (released, back "
     "on the ground)",
     &ScenarioReader::ReadExpectedGlider},
    {"gliders", "N", "how many glider objects are alive at the end",
     &ScenarioReader::ReadExpectedGliderCount},
};

void ScenarioReader::Read(Statement& s) {
  const std::string keyword = s.keyword().text;
  const StatementForm* statement = nullptr;
  for (const StatementForm& candidate : kStatements) {
    if (keyword == candidate.form.keyword) statement = &candidate;
  }
  if (statement == nullptr) s.FailAt(s.keyword(), "unknown statement '" + keyword + "'");
  if (statement->times == Times::kOnce && !seen_.insert(keyword).second) {
    s.FailAt(s.keyword(), "'" + keyword + "' is given twice");
  }
  (this->*statement->form.read)(s);
  s.Done();
}

void ScenarioReader::ReadExpect(Statement& s) {
  const std::string keywords = Keywords<ReadStatement>(kExpectations);
  std::string what = s.Text(("what to expect (" + keywords + ")").c_str());
  const Form<ReadStatement>* form = FindForm<ReadStatement>(kExpectations, what);
  if (form == nullptr) s.FailAt(s.last(), "unknown expectation '" + what + "' (" + keywords + ")");
  (this->*form->read)(s);
}

std::vector<std::string> ScenarioReader::Tables() {
  std::vector<Form<ReadStatement>> world;
  for (const StatementForm& statement : kStatements) world.push_back(statement.form);
  return {MarkdownTable<ReadStatement>("statement", "", world),
          MarkdownTable<ReadSegment>("segment", "tow ", kSegments),
          MarkdownTable<ReadAction>("action", "at T ", kActions),
          MarkdownTable<ReadStatement>("expectation", "expect ", kExpectations)};
}

}  // namespace

Scenario ParseScenario(const std::string& text, const std::string& file) {
  ScenarioReader reader(file);
  for (const common::TextLine& line : common::SplitLines(text)) {
    // The checks of the file as a whole would judge a file read in part.
    if (reader.mistakeCount() >= common::kMistakesListed) reader.StopAt(line.number);
    reader.Line(line.number, line.text);
  }
  return reader.Finish();
}

std::vector<std::string> ScenarioGrammarTables() { return ScenarioReader::Tables(); }

std::string ScenarioRangeTable() {
  std::string table = "| statement | field | range |\n|---|---|---|\n";
  for (const NumberField& row : kNumberFields) {
    std::string statements = "`" + std::string(row.statements) + "`";
    for (std::size_t at = statements.find(", "); at != std::string::npos;
         at = statements.find(", ", at + 4)) {
      statements.replace(at, 2, "`, `");
    }
    table += "| " + statements + " | " + row.field + " | " + RangeText(row.range) +
             (row.each ? " each" : "") + " |\n";
  }
  return table;
}

Scenario LoadScenario(const std::string& path) {
  std::string text, reason;
  if (path == kStandardInputPath) {
    if (!common::ReadStandardInput(&text, &reason)) {
      throw ScenarioError(kStandardInputName, 0, "cannot read the scenario: " + reason);
    }
    return ParseScenario(text, kStandardInputName);
  }
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    throw ScenarioError(path, 0, "is a folder, not a scenario file");
  }
  if (!common::ReadWholeFile(path, &text, &reason)) {
    throw ScenarioError(path, 0, "cannot read the scenario file: " + reason);
  }
  return ParseScenario(text, path);
}

}  // namespace runner
