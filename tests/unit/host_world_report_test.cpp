// The host's world reports what the page's scripts can steer: only a JSON object of a report's size and depth is
// read; anything else is dropped before any part of the host looks at it.
#include "platform/engine/host_world_report.hpp"

#include <gtest/gtest.h>

#include <string>

namespace palumeno::platform::engine {
namespace {

// Objects inside one another, `levels` deep.
std::string nested(std::size_t levels) {
  std::string text;
  for (std::size_t i = 1; i < levels; ++i) text += "{\"a\":";
  return text + "{}" + std::string(levels - 1, '}');
}

TEST(HostWorldReport, OnlyASmallShallowObjectIsRead) {
  const std::string large = R"({"fieldMenu":{},"pad":")" + std::string(kMaxHostWorldReportBytes, 'x') + R"("})";
  struct Case {
    const char* name;
    nlohmann::json event;
    bool read;
  } cases[] = {
      {"a field menu's report", {{"payload", R"({"fieldMenu":{"writable":true}})"}}, true},
      {"as deep as a report may be", {{"payload", nested(kMaxHostWorldReportDepth)}}, true},
      {"deeper than a report can be", {{"payload", nested(kMaxHostWorldReportDepth + 1)}}, false},
      {"an array", {{"payload", R"([{"fieldMenu":{}}])"}}, false},
      {"larger than a report can be", {{"payload", large}}, false},
      {"not JSON", {{"payload", "{fieldMenu"}}, false},
      {"a string", {{"payload", R"("fieldMenu")"}}, false},
      {"a payload that is no text", {{"payload", {{"fieldMenu", nlohmann::json::object()}}}}, false},
      {"no payload", {{"executionContextId", 3}}, false},
      {"an event that is no object", nlohmann::json::array({"payload"}), false},
      {"bytes that are not UTF-8", {{"payload", std::string("{\"x\":\"\xff\"}")}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto report = readHostWorldReport(c.event);
    ASSERT_EQ(report.has_value(), c.read);
    if (report) {
      EXPECT_TRUE(report->is_object());
    }
  }
}

}  // namespace
}  // namespace palumeno::platform::engine
