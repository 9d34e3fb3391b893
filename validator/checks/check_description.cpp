#include "validator/checks/check_description.h"

#include <cctype>
#include <map>
#include <set>
#include <utility>

namespace validator {

namespace {

std::map<std::string, std::string>& Descriptions() {
  static std::map<std::string, std::string> descriptions;
  return descriptions;
}

std::set<std::string>& Alone() {
  static std::set<std::string> alone;
  return alone;
}

// "Scenarios/ContractScriptedUse.TheFlightKeepsTheContract/default" as
// "ContractScriptedUse.TheFlightKeepsTheContract": the instantiation before
// a slash, and the case after one, go.
std::string Declared(const std::string& check) {
  std::size_t dot = check.find('.');
  std::size_t from = check.rfind('/', dot);
  std::string suite = check.substr(from == std::string::npos ? 0 : from + 1,
                                   dot - (from == std::string::npos ? 0 : from + 1));
  return suite + "." + check.substr(dot + 1, check.find('/', dot) - dot - 1);
}

// "TowCycleTest" and "OnlyARebuildFrameAllocates" as "tow cycle: only a
// rebuild frame allocates"; an acronym stays one ("DLL init"), a number a word.
std::string Spelled(const std::string& name) {
  auto upper = [&](std::size_t i) {
    return i < name.size() && std::isupper(static_cast<unsigned char>(name[i])) != 0;
  };
  auto lower = [&](std::size_t i) {
    return i < name.size() && std::islower(static_cast<unsigned char>(name[i])) != 0;
  };
  auto digit = [&](std::size_t i) {
    return i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])) != 0;
  };
  std::string words;
  for (std::size_t i = 0; i < name.size(); ++i) {
    bool wordStart =
        i > 0 && ((upper(i) && (lower(i - 1) || digit(i - 1) || (upper(i - 1) && lower(i + 1)))) ||
                  (digit(i) && !digit(i - 1)));
    if (wordStart) words += ' ';
    bool acronym =
        upper(i) && ((upper(i + 1) && !lower(i + 2)) || (i > 0 && upper(i - 1) && !lower(i + 1)));
    words +=
        upper(i) && !acronym ? char(std::tolower(static_cast<unsigned char>(name[i]))) : name[i];
  }
  return words;
}

}  // namespace

CheckDescription::CheckDescription(const char* check, std::string text) {
  Descriptions()[check] = std::move(text);
}

std::string DescriptionOf(const std::string& check) {
  std::string declared = Declared(check);
  auto found = Descriptions().find(declared);
  if (found != Descriptions().end()) return found->second;
  std::size_t dot = declared.find('.');
  std::string suite = declared.substr(0, dot), test = declared.substr(dot + 1);
  std::string subject = suite;
  if (subject.size() > 4 && subject.compare(subject.size() - 4, 4, "Test") == 0)
    subject.resize(subject.size() - 4);
  return Spelled(subject) + ": " + Spelled(test);
}

CheckRunsAlone::CheckRunsAlone(const char* check, const char*) { Alone().insert(check); }

bool RunsAlone(const std::string& check) { return Alone().count(Declared(check)) != 0; }

}  // namespace validator
