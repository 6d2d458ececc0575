#include "platform/engine/start_document_watch.hpp"

#include <algorithm>
#include <iostream>

#include "platform/engine/retry_after.hpp"
#include "support/ascii.hpp"

namespace palumeno::platform::engine {
namespace {

// A header's value from the protocol's list of {name, value}; names are compared without case.
std::string text(const Json& object, const char* name) {
  if (!object.is_object()) return {};
  auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string header(const Json& headers, std::string_view name) {
  if (!headers.is_array()) return {};
  for (const auto& entry : headers)
    if (equalsIgnoringAsciiCase(text(entry, "name"), name)) return text(entry, "value");
  return {};
}

// A member, or null when there is none, without a copy.
const Json& member(const Json& object, const char* name) {
  static const Json kNone;
  auto it = object.find(name);
  return it != object.end() ? *it : kNone;
}

}  // namespace

bool serviceFaultStatus(int status) {
  // Request Timeout and Too Many Requests are the server's own "not now", as is every 5xx.
  return status >= 500 || status == 408 || status == 429;
}

StartDocumentWatch::StartDocumentWatch(EventLoop& loop, DevToolsChannel& channel, const PageTarget& page,
                                       const WebViewSpec& webView, const WindowEvents& events)
    : loop_(loop), channel_(channel), page_(page), webView_(webView), events_(events) {}

StartDocumentWatch::~StartDocumentWatch() = default;

bool StartDocumentWatch::onRequest(const Json& params, const std::string& sessionId) {
  const std::string requestId = text(params, "requestId"), frameId = text(params, "frameId");
  const bool redirect = load_ && text(params, "redirectedRequestId") == load_->requestId;
  const bool start = !webView_.serviceStartUrl.empty() && frameId != page_.targetId &&
                     text(member(params, "request"), "url") == webView_.serviceStartUrl;
  if (requestId.empty() || (!start && !redirect)) return false;
  load_ = Load{requestId, frameId, false, ++loads_};
  channel_.send("Fetch.continueRequest", {{"requestId", requestId}, {"interceptResponse", true}}, sessionId);
  loop_.postDelayed(
      webView_.serviceAnswerPatience, whileAlive_([this, number = load_->number] {
        if (!load_ || load_->number != number || load_->answered) return;
        load_.reset();
        report(ServiceFault{.kind = ServiceFault::Kind::NoAnswer, .status = 0, .retryAfter = std::nullopt});
      }));
  return true;
}

void StartDocumentWatch::onResponse(const Json& params, const std::string& sessionId) {
  const std::string requestId = text(params, "requestId");
  if (requestId.empty()) return;
  channel_.send("Fetch.continueRequest", {{"requestId", requestId}}, sessionId);
  if (!load_ || load_->requestId != requestId) return;
  // No answer at all is the engine's error page, reported as an unreachable service when it commits.
  if (!text(params, "responseErrorReason").empty()) return load_.reset();
  auto code = params.find("responseStatusCode");
  const int status = code != params.end() && code->is_number_integer() ? code->get<int>() : 0;
  // A redirect leads on to a request of its own, watched as this one's.
  if (status >= 300 && status < 400) return;
  if (serviceFaultStatus(status) || status == 204 || status == 205) {
    load_.reset();
    ServiceFault fault{.kind = serviceFaultStatus(status) ? ServiceFault::Kind::Status : ServiceFault::Kind::Empty,
                       .status = status,
                       .retryAfter = std::nullopt};
    const Json& headers = member(params, "responseHeaders");
    if (auto wait =
            readRetryAfter(header(headers, "retry-after"), header(headers, "date"), std::chrono::system_clock::now()))
      fault.retryAfter = std::clamp(*wait, kShortestRetryAfter, kLongestRetryAfter);
    return report(fault);
  }
  load_->answered = true;
}

void StartDocumentWatch::onCommitted(const std::string& frameId) {
  if (load_ && load_->frameId == frameId) load_->answered = true;
}

void StartDocumentWatch::onParsed(const std::string& frameId, bool empty) {
  if (!load_ || !load_->answered || load_->frameId != frameId) return;
  load_.reset();
  if (empty) return report(ServiceFault{.kind = ServiceFault::Kind::Empty, .status = 200, .retryAfter = std::nullopt});
  if (events_.serviceStarted) events_.serviceStarted();
}

void StartDocumentWatch::onFrameGone(const std::string& frameId) {
  if (load_ && load_->frameId == frameId) load_.reset();
}

void StartDocumentWatch::report(const ServiceFault& fault) {
  static constexpr const char* kWhat[] = {"answered with an error", "answered with nothing", "did not answer"};
  std::cerr << "the service's start page " << kWhat[static_cast<int>(fault.kind)]
            << (fault.status ? " (status " + std::to_string(fault.status) + ")" : std::string())
            << "; the till tries again" << std::endl;
  if (events_.serviceFault) events_.serviceFault(fault);
}

}  // namespace palumeno::platform::engine
