// The results of a validate run, and the files they are written to: JSON,
// and JUnit XML as CI servers read it.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/calls/call_costs.h"
#include "validator/check_kinds.h"

namespace validator {

struct CheckResult {
  std::string name;  // "Suite.Test"
  Level level = Level::kBehaviour;
  Status status = Status::kNone;
  std::string message;  // the first failure: expected against got; or where it crashed
  std::string where;    // the check's file and line of that failure
  std::string note;     // what a passing check measured
  std::string output;   // the last lines a crashed check printed
  std::string reproduce;
  double seconds = 0;
  standin::costs::Costs costs;  // what the plug-in's calls cost in this check
};

struct Report {
  std::string plugin;
  Level level = Level::kBehaviour;
  std::vector<CheckResult> checks;
  double seconds = 0;
  standin::costs::Costs costs;  // over every check
};

// The costs as JSON, and back: {"HandleTimeSlice": {"calls": ..., ...}}.
nlohmann::json CostsToJson(const standin::costs::Costs& costs);
standin::costs::Costs CostsFromJson(const nlohmann::json& json);

// A path of "-" is standard output.
bool WriteJson(const Report& report, const std::string& path, std::string* why);
bool WriteJunit(const Report& report, const std::string& path, std::string* why);

}  // namespace validator
