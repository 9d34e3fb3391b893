// What a check proves, in one line, for `validate --list`: written beside the
// check it describes.
//
//   TEST(ContractLoad, TheFileLoadsWithTheFiveExports) { ... }
//   VANTOREL_CHECK_PROVES(ContractLoad, TheFileLoadsWithTheFiveExports,
//                         "the host's loader takes the file and finds the five exports");
//
// A check without one is described by its name, which is a sentence.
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

#include <string>

namespace validator {

class CheckDescription {
 public:
  CheckDescription(const char* check, std::string text);
};

// The line for a check's full name ("Scenarios/ContractScriptedUse.
// TheFlightKeepsTheContract/default" is described as
// "ContractScriptedUse.TheFlightKeepsTheContract").
std::string DescriptionOf(const std::string& check);

class CheckRunsAlone {
 public:
  CheckRunsAlone(const char* check, const char* why);
};

// Whether the check (by its full name, as DescriptionOf takes it) runs in a
// child of its own.
bool RunsAlone(const std::string& check);

}  // namespace validator

#define VANTOREL_CHECK_PROVES(Suite, Test, text) \
  static const ::validator::CheckDescription Suite##_##Test##_proves(#Suite "." #Test, text)

#define VANTOREL_CHECK_RUNS_ALONE(Suite, Test, why) \
  static const ::validator::CheckRunsAlone Suite##_##Test##_alone(#Suite "." #Test, why)
