// What a check proves, in one line, for `validate --list`: written beside the
// check it describes.
//
//   TEST(ContractLoad, TheFileLoadsWithTheFiveExports) { ... }
//   VANTOREL_CHECK_PROVES(ContractLoad, TheFileLoadsWithTheFiveExports,
//                         "the host's loader takes the file and finds the five exports");
//
// A check without one is described by its name, which is a sentence.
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

}  // namespace validator

#define VANTOREL_CHECK_PROVES(Suite, Test, text) \
  static const ::validator::CheckDescription Suite##_##Test##_proves(#Suite "." #Test, text)
