#include "validator/results.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "runner/report/markup.h"
#include "runner/trace/output_file.h"

namespace validator {

namespace {

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

// "-" is standard output.
bool Write(const std::string& path, const std::string& text, std::string* why) {
  if (path == "-") {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return true;
  }
  try {
    runner::WriteOutputFile(path, text);
  } catch (const common::NoSpaceError&) {
    throw;  // its own exit status
  } catch (const common::FileError& error) {
    *why = error.what();
    return false;
  }
  return true;
}

}  // namespace

nlohmann::json CostsToJson(const standin::costs::Costs& costs) {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [entry, cost] : costs) {
    nlohmann::json buckets = nlohmann::json::object();
    for (std::size_t i = 0; i < cost.times.counts.size(); ++i) {
      if (cost.times.counts[i] != 0) buckets[std::to_string(i)] = cost.times.counts[i];
    }
    json[entry] = {{"calls", cost.calls},
                   {"allocations", cost.allocations},
                   {"median seconds", cost.Median()},
                   {"largest seconds", cost.largest},
                   {"stack bytes", cost.stack},
                   {"buckets", buckets}};
  }
  return json;
}

standin::costs::Costs CostsFromJson(const nlohmann::json& json) {
  standin::costs::Costs costs;
  if (!json.is_object()) return costs;
  for (const auto& [entry, value] : json.items()) {
    standin::costs::EntryCost cost;
    cost.calls = value.value("calls", std::uint64_t(0));
    cost.allocations = value.value("allocations", std::uint64_t(0));
    cost.largest = value.value("largest seconds", 0.0);
    cost.stack = value.value("stack bytes", std::uint64_t(0));
    if (value.contains("buckets") && value["buckets"].is_object()) {
      for (const auto& [bucket, count] : value["buckets"].items()) {
        std::size_t i = std::size_t(std::stoul(bucket));
        if (i < cost.times.counts.size() && count.is_number_unsigned())
          cost.times.counts[i] = count.get<std::uint64_t>();
      }
    }
    costs[entry] = cost;
  }
  return costs;
}

bool WriteJson(const Report& report, const std::string& path, std::string* why) {
  // In order, the format first: it marks the file as this program's.
  nlohmann::ordered_json json;
  json["format"] = "vantorel-host validate results";
  json["plugin"] = report.plugin;
  json["level"] = LevelText(report.level);
  json["seconds"] = report.seconds;
  int passed = 0, failed = 0, notRun = 0;
  json["checks"] = nlohmann::ordered_json::array();
  for (const CheckResult& check : report.checks) {
    if (check.status == Status::kPass || check.status == Status::kWarn ||
        check.status == Status::kSkip)
      ++passed;
    else if (check.status == Status::kNotRun)
      ++notRun;
    else
      ++failed;
    nlohmann::ordered_json entry = {{"name", check.name},
                                    {"level", LevelText(check.level)},
                                    {"status", StatusText(check.status)},
                                    {"seconds", check.seconds}};
    if (!check.message.empty()) entry["message"] = check.message;
    if (!check.where.empty()) entry["where"] = check.where;
    if (!check.note.empty()) entry["note"] = check.note;
    if (!check.output.empty()) entry["output"] = check.output;
    if (check.status != Status::kPass && check.status != Status::kSkip &&
        check.status != Status::kNotRun && !check.reproduce.empty())
      entry["reproduce"] = check.reproduce;
    json["checks"].push_back(entry);
  }
  json["costs"] = CostsToJson(report.costs);
  json["passed"] = passed;
  json["failed"] = failed;
  if (notRun > 0) json["not run"] = notRun;
  return Write(path, json.dump(2) + "\n", why);
}

bool WriteJunit(const Report& report, const std::string& path, std::string* why) {
  int failures = 0, errors = 0, skipped = 0;
  for (const CheckResult& check : report.checks) {
    if (check.status == Status::kFail) ++failures;
    if (check.status == Status::kCrashed || check.status == Status::kTimeout ||
        check.status == Status::kOverrun)
      ++errors;
    if (check.status == Status::kSkip || check.status == Status::kNotRun) ++skipped;
  }
  std::string xml = runner::kJunitStart;
  xml += "<testsuites name=\"validate\" tests=\"" + std::to_string(report.checks.size()) +
         "\" failures=\"" + std::to_string(failures) + "\" errors=\"" + std::to_string(errors) +
         "\" skipped=\"" + std::to_string(skipped) + "\" time=\"" + Seconds(report.seconds) +
         "\">\n";
  xml += "  <testsuite name=\"" + runner::EscapeMarkup(report.plugin) + "\" tests=\"" +
         std::to_string(report.checks.size()) + "\" failures=\"" + std::to_string(failures) +
         "\" errors=\"" + std::to_string(errors) + "\" skipped=\"" + std::to_string(skipped) +
         "\" time=\"" + Seconds(report.seconds) + "\">\n";
  for (const CheckResult& check : report.checks) {
    std::size_t dot = check.name.find('.');
    std::string suite = LevelText(check.level) + ("." + check.name.substr(0, dot));
    std::string name = dot == std::string::npos ? check.name : check.name.substr(dot + 1);
    xml += "    <testcase classname=\"" + runner::EscapeMarkup(suite) + "\" name=\"" +
           runner::EscapeMarkup(name) + "\" time=\"" + Seconds(check.seconds) + "\"";
    std::string detail = check.where.empty() ? check.message : check.where + ": " + check.message;
    if (!check.output.empty()) detail += "\n" + check.output;
    detail += "\nreproduce: " + check.reproduce;
    std::string first = check.message.substr(0, check.message.find('\n'));
    if (check.status == Status::kPass) {
      xml += "/>\n";
    } else if (check.status == Status::kWarn) {
      xml += ">\n      <system-out>" +
             runner::EscapeMarkup(StatusText(Status::kWarn) + (": " + check.message)) +
             "</system-out>\n    </testcase>\n";
    } else if (check.status == Status::kSkip || check.status == Status::kNotRun) {
      xml +=
          ">\n      <skipped message=\"" + runner::EscapeMarkup(first) + "\"/>\n    </testcase>\n";
    } else if (check.status == Status::kFail) {
      xml += ">\n      <failure type=\"" + std::string(StatusText(Status::kFail)) +
             "\" message=\"" + runner::EscapeMarkup(first) + "\">" + runner::EscapeMarkup(detail) +
             "</failure>\n    </testcase>\n";
    } else {
      xml += ">\n      <error type=\"" + std::string(StatusText(check.status)) + "\" message=\"" +
             runner::EscapeMarkup(first) + "\">" + runner::EscapeMarkup(detail) +
             "</error>\n    </testcase>\n";
    }
  }
  xml += "  </testsuite>\n</testsuites>\n";
  return Write(path, xml, why);
}

}  // namespace validator
