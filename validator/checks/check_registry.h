// The checks' registry: every check is registered with its level and a line
// saying what it proves, for `validate --list`, written where the check is
// defined. The registration macros take the place of googletest's TEST,
// TEST_F and TEST_P, and neither the level nor the line can be left out:
//
//   VANTOREL_CHECK(Contract, ContractLoad, TheFileLoadsWithTheFiveExports,
//                  "the system's loader takes the file, and the five exports are found by name") {
//     ...
//   }
//
// (bare TEST and TEST_F are not defined for the checks; a TEST_P without a
// registration stops the validator as it starts.)
//
// The validator runs checks in turn in a child process, each loading the
// plug-in afresh (validator/validator.h). A check that measures the process
// itself (its memory, its heap, its regions) or changes what the process
// holds on purpose says so beside it, and runs in a child of its own, started
// for it and ended after it:
//
//   VANTOREL_CHECK_RUNS_ALONE(ContractManyLoads, AThousandLoadsGrow...,
//                             "it measures the process's growth");
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "validator/check_kinds.h"

namespace validator {

class CheckEntry {
 public:
  CheckEntry(const char* check, Level level, std::string proves);
};

// A check's registration, by its full name ("Scenarios/ContractScriptedUse.
// TheFlightKeepsTheContract/default" is found as
// "ContractScriptedUse.TheFlightKeepsTheContract"); null when it has none.
struct RegisteredCheck {
  Level level;
  std::string proves;
};
const RegisteredCheck* FindCheck(const std::string& check);

class CheckRunsAlone {
 public:
  CheckRunsAlone(const char* check, const char* why);
};

// Whether the check (by its full name, as FindCheck takes it) runs in a
// child of its own.
bool RunsAlone(const std::string& check);

}  // namespace validator

// The registration before the test.
#define VANTOREL_CHECK_ENTRY_(level, Suite, Test, proves)      \
  static const ::validator::CheckEntry Suite##_##Test##_check( \
      #Suite "." #Test, ::validator::Level::k##level, proves)

#define VANTOREL_CHECK(level, Suite, Test, proves)   \
  VANTOREL_CHECK_ENTRY_(level, Suite, Test, proves); \
  GTEST_TEST(Suite, Test)
#define VANTOREL_CHECK_F(level, Suite, Test, proves) \
  VANTOREL_CHECK_ENTRY_(level, Suite, Test, proves); \
  GTEST_TEST_F(Suite, Test)
#define VANTOREL_CHECK_P(level, Suite, Test, proves) \
  VANTOREL_CHECK_ENTRY_(level, Suite, Test, proves); \
  TEST_P(Suite, Test)

#define VANTOREL_CHECK_RUNS_ALONE(Suite, Test, why) \
  static const ::validator::CheckRunsAlone Suite##_##Test##_alone(#Suite "." #Test, why)
