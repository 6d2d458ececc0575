#include "bridge/ipc_scheme.hpp"

#include "bridge/size_limits.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace palumeno::bridge {
namespace {

constexpr std::string_view kOutcomeHeader = "Bridge-Response";

// Pages of any origin call the bridge, and the page script must read the outcome header, so every
// response of the scheme allows any origin and exposes that header.
HttpResponse respond(int status, HttpHeaders headers, std::string body) {
  headers.push_back({"Access-Control-Allow-Origin", "*"});
  headers.push_back({"Access-Control-Expose-Headers", std::string(kOutcomeHeader)});
  return HttpResponse{.status = status, .headers = std::move(headers), .body = std::move(body)};
}

HttpResponse plainText(int status, std::string text) {
  return respond(status, {{"Content-Type", "text/plain"}}, std::move(text));
}

struct AnswerForm {
  Answer::Kind kind;
  std::string_view contentType;
  std::string_view outcome;
};

constexpr AnswerForm kAnswerForms[] = {
    {Answer::Kind::Json, "application/json", "ok"},
    {Answer::Kind::Raw, "application/octet-stream", "ok"},
    {Answer::Kind::Error, "application/json", "error"},
};

}  // namespace

std::optional<HttpResponse> immediateIpcResponse(const HttpRequest& request) {
  if (request.method == "POST") return std::nullopt;
  // The custom headers of a call make the engine send a preflight first.
  if (request.method == "OPTIONS") return respond(200, {{"Access-Control-Allow-Headers", "*"}}, "");
  return plainText(405, "only POST and OPTIONS are allowed");
}

HttpResponse parseFailureResponse(const std::string& text) { return plainText(500, text); }

HttpResponse answerResponse(const Answer& given) {
  const Answer answer =
      given.payload.size() <= kMaxAnswer
          ? given
          : Answer::error("the answer is too large for the page (" + std::to_string(given.payload.size()) +
                          " bytes; at most " + std::to_string(kMaxAnswer) + ")");
  // Every kind is in the table.
  const AnswerForm& form = *std::ranges::find(kAnswerForms, answer.kind, &AnswerForm::kind);
  return respond(
      200, {{"Content-Type", std::string(form.contentType)}, {std::string(kOutcomeHeader), std::string(form.outcome)}},
      answer.payload);
}

}  // namespace palumeno::bridge
