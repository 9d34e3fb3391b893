// What a survey writes: the table, the JSON and the HTML report (one
// self-contained page: the counts, a map of the airports coloured by what
// their ends showed, the worst ends drawn as a flight's report draws one
// airport, and the table of every end).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "survey/survey.h"

namespace survey {

nlohmann::json ToJson(const EndResult& result);
EndResult FromJson(const nlohmann::json& json);

// One line an end, then the counts; the database's texts shown safely.
std::string FormatTableHead();
std::string FormatTableLine(const EndResult& result);
std::string FormatCounts(const Counts& counts, double seconds);

// The whole run for programs: {"airports": ..., "counts": ..., "ends": [...]}.
std::string SurveyJson(const SurveyResult& result, const std::string& airportFile);

std::string SurveyHtmlReport(const SurveyResult& result, const std::string& airportFile,
                             const std::string& scenarioName);

// An end's colour on the map, and what it means.
enum class EndVerdict { kWell, kOffOrAgainst, kElsewhere, kStopped };
EndVerdict VerdictOf(const EndResult& result);

}  // namespace survey
