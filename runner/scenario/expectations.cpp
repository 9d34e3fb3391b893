#include "runner/scenario/expectations.h"

#include <cstdio>

#include "common/printf.h"
#include "common/shown_text.h"

namespace runner {

namespace {

// "\"A\", \"B\"", or "none".
std::string QuotedList(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& text : texts) all += (all.empty() ? "" : ", ") + common::Quoted(text);
  return all.empty() ? std::string("none") : all;
}

}  // namespace

std::vector<std::string> CheckExpectations(const Scenario& scenario, const FlightRecord& record) {
  const Expectations& expected = scenario.expect;
  std::vector<std::string> failures;
  auto fail = [&](int line, const std::string& what) {
    failures.push_back(scenario.file + ":" + std::to_string(line) + ": " + what);
  };
  if (expected.messages) {
    std::vector<std::string> shown;
    for (const ShownMessage& message : record.messages) shown.push_back(message.text);
    if (shown != *expected.messages || record.messagesNotKept > 0) {
      std::string more = record.messagesNotKept > 0
                             ? " and " + std::to_string(record.messagesNotKept) + " more"
                             : "";
      fail(expected.messagesLine, "expected the messages " + QuotedList(*expected.messages) +
                                      "; the screen showed " + QuotedList(shown) + more);
    }
  }
  for (const GliderExpectation& glider : expected.gliders) {
    const GliderTrack* found = nullptr;
    for (const GliderTrack& track : record.gliders) {
      if (track.alive && track.name == glider.name) found = &track;
    }
    if (found == nullptr) {
      fail(glider.line, "no glider " + glider.name + " at the end");
      continue;
    }
    // One expectation, one failure, however many of its parts are not met.
    std::vector<std::string> wrong;
    if (found->state != glider.state) {
      wrong.push_back(std::string(GliderStateName(found->state)) + " at the end, expected " +
                      GliderStateName(glider.state));
    }
    if (glider.minHeight && found->height < *glider.minHeight) {
      wrong.push_back(common::Printf("%.1f m above the ground%s, expected at least %.1f",
                                     found->height, wrong.empty() ? " at the end" : "",
                                     *glider.minHeight));
    }
    if (!wrong.empty()) {
      std::string what = glider.name + " is " + wrong[0];
      if (wrong.size() > 1) what += ", and " + wrong[1];
      fail(glider.line, what);
    }
  }
  if (expected.gliderCount) {
    int alive = 0;
    for (const GliderTrack& track : record.gliders) alive += track.alive ? 1 : 0;
    if (alive != *expected.gliderCount) {
      fail(expected.gliderCountLine, "expected " + std::to_string(*expected.gliderCount) +
                                         " gliders at the end, there are " + std::to_string(alive));
    }
  }
  return failures;
}

}  // namespace runner
