#include "bridge/ipc_scheme.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace palumeno::bridge {
namespace {

using namespace std::string_literals;

struct Expected {
  int status;
  HttpHeaders headers;  // besides the two that every response carries
  std::string body;
};

// The response has exactly the expected headers plus the cross-origin pair every answer of the scheme carries.
void expectResponse(const HttpResponse& response, const Expected& expected) {
  EXPECT_EQ(response.status, expected.status);
  EXPECT_EQ(response.body, expected.body);
  EXPECT_EQ(findHeader(response.headers, "Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(findHeader(response.headers, "Access-Control-Expose-Headers"), "Bridge-Response");
  EXPECT_EQ(response.headers.size(), expected.headers.size() + 2);
  for (const auto& [name, value] : expected.headers) {
    EXPECT_EQ(findHeader(response.headers, name), value) << name;
  }
}

HttpRequest requestWith(std::string method) {
  return {std::move(method),
          "ipc://localhost/plugin%3Aapp%7Cversion",
          {{"Origin", "http://app.localhost"}, {"Bridge-Invoke-Key", "k"}},
          "{}"};
}

const Expected kNotAllowed = {405, {{"Content-Type", "text/plain"}}, "only POST and OPTIONS are allowed"};

TEST(IpcScheme, MethodsOtherThanPostAreAnsweredAtOnce) {
  const std::pair<std::string, Expected> kCases[] = {
      {"OPTIONS", {200, {{"Access-Control-Allow-Headers", "*"}}, ""}},
      {"GET", kNotAllowed},
      {"HEAD", kNotAllowed},
      {"PUT", kNotAllowed},
      {"DELETE", kNotAllowed},
      {"PATCH", kNotAllowed},
      {"", kNotAllowed},
  };
  for (const auto& [method, expected] : kCases) {
    SCOPED_TRACE(method);
    const std::optional<HttpResponse> response = immediateIpcResponse(requestWith(method));
    ASSERT_TRUE(response.has_value());
    expectResponse(*response, expected);
  }
}

TEST(IpcScheme, PostIsLeftToTheDispatcher) { EXPECT_FALSE(immediateIpcResponse(requestWith("POST")).has_value()); }

TEST(IpcScheme, FailuresBeforeDispatchAreServerErrorsInPlainText) {
  const std::pair<HttpResponse, Expected> kCases[] = {
      {parseFailureResponse("missing Origin header"), {500, {{"Content-Type", "text/plain"}}, "missing Origin header"}},
      {parseFailureResponse(""), {500, {{"Content-Type", "text/plain"}}, ""}},
  };
  for (const auto& [response, expected] : kCases) {
    SCOPED_TRACE(expected.body);
    expectResponse(response, expected);
  }
}

TEST(IpcScheme, AnswersAreOkWithTheirOutcomeInAHeader) {
  const std::pair<Answer, Expected> kCases[] = {
      {Answer::json(Json{{"version", "1.0.0"}}),
       {200, {{"Content-Type", "application/json"}, {"Bridge-Response", "ok"}}, R"({"version":"1.0.0"})"}},
      {Answer::json(nullptr), {200, {{"Content-Type", "application/json"}, {"Bridge-Response", "ok"}}, "null"}},
      {Answer::raw("\0\x01\xFF"s),
       {200, {{"Content-Type", "application/octet-stream"}, {"Bridge-Response", "ok"}}, "\0\x01\xFF"s}},
      {Answer::raw(""), {200, {{"Content-Type", "application/octet-stream"}, {"Bridge-Response", "ok"}}, ""}},
      {Answer::error("Command close_splash not found"),
       {200,
        {{"Content-Type", "application/json"}, {"Bridge-Response", "error"}},
        R"("Command close_splash not found")"}},
  };
  for (const auto& [answer, expected] : kCases) {
    SCOPED_TRACE(answer.payload);
    expectResponse(answerResponse(answer), expected);
  }
}

}  // namespace
}  // namespace palumeno::bridge
