#include "validator/results.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "runner/markup.h"
#include "runner/output_file.h"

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
  } catch (const runner::OutputFileError& error) {
    *why = error.what();
    return false;
  }
  return true;
}

}  // namespace

bool WriteJson(const Report& report, const std::string& path, std::string* why) {
  // In order, the format first: it marks the file as this program's.
  nlohmann::ordered_json json;
  json["format"] = "vantorel-host validate results";
  json["plugin"] = report.plugin;
  json["level"] = report.level;
  json["seconds"] = report.seconds;
  int passed = 0, failed = 0, notRun = 0;
  json["checks"] = nlohmann::ordered_json::array();
  for (const CheckResult& check : report.checks) {
    if (check.status == "PASS" || check.status == "SKIP")
      ++passed;
    else if (check.status == "NOT RUN")
      ++notRun;
    else
      ++failed;
    nlohmann::ordered_json entry = {{"name", check.name},
                                    {"level", check.level},
                                    {"status", check.status},
                                    {"seconds", check.seconds}};
    if (!check.message.empty()) entry["message"] = check.message;
    if (!check.where.empty()) entry["where"] = check.where;
    if (!check.note.empty()) entry["note"] = check.note;
    if (!check.output.empty()) entry["output"] = check.output;
    if (check.status != "PASS" && check.status != "SKIP" && check.status != "NOT RUN")
      entry["reproduce"] = check.reproduce;
    json["checks"].push_back(entry);
  }
  json["passed"] = passed;
  json["failed"] = failed;
  if (notRun > 0) json["not run"] = notRun;
  return Write(path, json.dump(2) + "\n", why);
}

bool WriteJunit(const Report& report, const std::string& path, std::string* why) {
  int failures = 0, errors = 0, skipped = 0;
  for (const CheckResult& check : report.checks) {
    if (check.status == "FAIL") ++failures;
    if (check.status == "CRASHED" || check.status == "TIMEOUT" || check.status == "OVERRUN")
      ++errors;
    if (check.status == "SKIP" || check.status == "NOT RUN") ++skipped;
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
    std::string suite = check.level + "." + check.name.substr(0, dot);
    std::string name = dot == std::string::npos ? check.name : check.name.substr(dot + 1);
    xml += "    <testcase classname=\"" + runner::EscapeMarkup(suite) + "\" name=\"" +
           runner::EscapeMarkup(name) + "\" time=\"" + Seconds(check.seconds) + "\"";
    std::string detail = check.where.empty() ? check.message : check.where + ": " + check.message;
    if (!check.output.empty()) detail += "\n" + check.output;
    detail += "\nreproduce: " + check.reproduce;
    std::string first = check.message.substr(0, check.message.find('\n'));
    if (check.status == "PASS") {
      xml += "/>\n";
    } else if (check.status == "SKIP" || check.status == "NOT RUN") {
      xml +=
          ">\n      <skipped message=\"" + runner::EscapeMarkup(first) + "\"/>\n    </testcase>\n";
    } else if (check.status == "FAIL") {
      xml += ">\n      <failure type=\"FAIL\" message=\"" + runner::EscapeMarkup(first) + "\">" +
             runner::EscapeMarkup(detail) + "</failure>\n    </testcase>\n";
    } else {
      xml += ">\n      <error type=\"" + check.status + "\" message=\"" +
             runner::EscapeMarkup(first) + "\">" + runner::EscapeMarkup(detail) +
             "</error>\n    </testcase>\n";
    }
  }
  xml += "  </testsuite>\n</testsuites>\n";
  return Write(path, xml, why);
}

}  // namespace validator
