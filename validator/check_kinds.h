// The validator's two lists of kinds, each kind with the one text that names
// it in every output (the lines, --list, --json, --junit, the children's
// results): a check's level, and a check's status.
#pragma once

#include <string_view>

namespace validator {

// X(Name, text). The contract is what the host asks of every plug-in; the
// behaviour level compares the plug-in with Vantorel and includes the
// contract.
#define VANTOREL_CHECK_LEVELS(X) \
  X(Contract, "contract")        \
  X(Behaviour, "behaviour")

enum class Level {
#define VANTOREL_LEVEL_ENUM(Name, text) k##Name,
  VANTOREL_CHECK_LEVELS(VANTOREL_LEVEL_ENUM)
#undef VANTOREL_LEVEL_ENUM
};

constexpr const char* LevelText(Level level) {
  switch (level) {
#define VANTOREL_LEVEL_TEXT(Name, text) \
  case Level::k##Name:                  \
    return text;
    VANTOREL_CHECK_LEVELS(VANTOREL_LEVEL_TEXT)
#undef VANTOREL_LEVEL_TEXT
  }
  return "";
}

// The level a text names; false when it names none.
constexpr bool LevelNamed(std::string_view text, Level* level) {
#define VANTOREL_LEVEL_NAMED(Name, named) \
  if (text == named) {                    \
    *level = Level::k##Name;              \
    return true;                          \
  }
  VANTOREL_CHECK_LEVELS(VANTOREL_LEVEL_NAMED)
#undef VANTOREL_LEVEL_NAMED
  return false;
}

// X(Name, text): how a check ended.
#define VANTOREL_CHECK_STATUSES(X)                                                   \
  X(Pass, "PASS")                                                                    \
  X(Warn, "WARN") /* passed, with a finding worth a word; a failure with --strict */ \
  X(Fail, "FAIL")                                                                    \
  X(Skip, "SKIP")                                                                    \
  X(Crashed, "CRASHED")                                                              \
  X(Timeout, "TIMEOUT") /* a call into the plug-in hung */                           \
  X(Overrun, "OVERRUN") /* the check ran past its bound */                           \
  X(NotRun, "NOT RUN")

enum class Status {
  kNone,  // not ended yet
#define VANTOREL_STATUS_ENUM(Name, text) k##Name,
  VANTOREL_CHECK_STATUSES(VANTOREL_STATUS_ENUM)
#undef VANTOREL_STATUS_ENUM
};

constexpr const char* StatusText(Status status) {
  switch (status) {
    case Status::kNone:
      return "";
#define VANTOREL_STATUS_TEXT(Name, text) \
  case Status::k##Name:                  \
    return text;
      VANTOREL_CHECK_STATUSES(VANTOREL_STATUS_TEXT)
#undef VANTOREL_STATUS_TEXT
  }
  return "";
}

// The status a text names; kNone when it names none.
constexpr Status StatusNamed(std::string_view text) {
#define VANTOREL_STATUS_NAMED(Name, named) \
  if (text == named) return Status::k##Name;
  VANTOREL_CHECK_STATUSES(VANTOREL_STATUS_NAMED)
#undef VANTOREL_STATUS_NAMED
  return Status::kNone;
}

}  // namespace validator
