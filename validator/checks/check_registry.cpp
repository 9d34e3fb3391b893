#include "validator/checks/check_registry.h"

#include <map>
#include <set>
#include <utility>

namespace validator {

namespace {

std::map<std::string, RegisteredCheck>& Registered() {
  static std::map<std::string, RegisteredCheck> registered;
  return registered;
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

}  // namespace

CheckEntry::CheckEntry(const char* check, Level level, std::string proves) {
  Registered()[check] = RegisteredCheck{level, std::move(proves)};
}

const RegisteredCheck* FindCheck(const std::string& check) {
  auto found = Registered().find(Declared(check));
  return found == Registered().end() ? nullptr : &found->second;
}

CheckRunsAlone::CheckRunsAlone(const char* check, const char*) { Alone().insert(check); }

bool RunsAlone(const std::string& check) { return Alone().count(Declared(check)) != 0; }

}  // namespace validator
