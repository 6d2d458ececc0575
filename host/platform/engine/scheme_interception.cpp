#include "platform/engine/scheme_interception.hpp"

#include <atomic>

#include "platform/engine/devtools_messages.hpp"
#include "support/base64.hpp"

namespace palumeno::platform::engine {
namespace {

// Unanswered requests that the engine is left to keep; older ones are let go.
constexpr std::size_t kMaxUnanswered = 64;

// The engine's base64 of a request body's part; a part it sent malformed counts as empty.
std::string unbase64(const std::string& text) {
  auto bytes = base64Decode(text);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

}  // namespace

SchemeInterception::SchemeInterception(EventLoop& loop, DevToolsChannel& connection, const PageTarget& page,
                                       const WebViewSpec& webView, std::function<bool()> finished)
    : loop_(loop), connection_(connection), page_(page), webView_(webView), finished_(std::move(finished)) {}

SchemeInterception::~SchemeInterception() = default;

void SchemeInterception::enable(const std::string& sessionId, std::function<void()> enabled) {
  // Browser-level interception sees the requests of every frame, out-of-process ones included; a page's session
  // sees those of the frames its renderer runs.
  Json patterns = Json::array();
  for (const auto& scheme : webView_.schemes)
    patterns.push_back({{"urlPattern", "http://" + scheme.name + ".localhost/*"}});
  // Every document too, so that the top frame's are seen wherever they lead.
  patterns.push_back({{"urlPattern", "*"}, {"resourceType", "Document"}});
  connection_.send("Fetch.enable", {{"patterns", patterns}}, sessionId, [enabled](const DevToolsReply&) { enabled(); });
}

void SchemeInterception::pageReady() {
  pageReady_ = true;
  for (auto& [request, sessionId] : std::exchange(heldRequests_, {})) onRequestPaused(request, sessionId);
}

void SchemeInterception::loadShellPage() {
  // The host's own navigation: nothing a frame asked for before stands in its way.
  refusedTopNavigations_.clear();
  sendShellPage(++shellLoads_, 1);
}

void SchemeInterception::sendShellPage(std::uint64_t load, int attempt) {
  // A document that took the top's place for a moment may still be settling when the host sends the shell page
  // back, and the engine then drops the host's navigation; it is sent again, unless a newer one took its place.
  auto reply = whileAlive_([this, load, attempt](const DevToolsReply& answer) {
    if (load != shellLoads_ || attempt >= kShellPageAttempts || finished_()) return;
    if (answer.ok && answer.result.value("errorText", "") != "net::ERR_ABORTED") return;
    loop_.postDelayed(std::chrono::milliseconds(200), whileAlive_([this, load, attempt] {
                        if (load == shellLoads_) sendShellPage(load, attempt + 1);
                      }));
  });
  connection_.send("Page.navigate", {{"url", webView_.startUrl}}, page_.sessionId, reply);
}

const PrivateScheme* SchemeInterception::privateScheme(const std::string& url) const {
  for (const auto& scheme : webView_.schemes)
    if (url.starts_with("http://" + scheme.name + ".localhost/")) return &scheme;
  return nullptr;
}

void SchemeInterception::onNavigationRequested(const Json& params, const std::string& sessionId) {
  // The engine tells of a navigation a page asked for on the session of the frame that asked. Only the shell page
  // itself moves the top document (its reload); what another frame asks for there is refused when it arrives.
  if (params.value("frameId", "") != page_.targetId || sessionId == page_.sessionId) return;
  if (refusedTopNavigations_.size() >= kMaxRefusedNavigations) refusedTopNavigations_.clear();
  refusedTopNavigations_.insert(params.value("url", ""));
}

void SchemeInterception::onRequestPaused(Json& params, const std::string& sessionId) {
  // Nothing is answered before the page session is ready (see ChromiumWindow::attachPage).
  if (!pageReady_) {
    heldRequests_.emplace_back(std::move(params), sessionId);
    return;
  }
  const Paused paused{params.value("requestId", ""), params.value("frameId", ""), sessionId};
  const std::string& requestId = paused.requestId;
  static const Json kNoRequest = Json::object();
  auto given = params.find("request");
  const bool hasRequest = given != params.end() && given->is_object();
  const Json& request = hasRequest ? *given : kNoRequest;
  std::string url = request.value("url", "");
  const PrivateScheme* scheme = privateScheme(url);
  // Of a request too large to be kept, only what its message's ends said is known: one that does not say what
  // it is goes nowhere.
  if (params.contains(kTooLargeField) && (requestId.empty() || params.value("resourceType", "").empty()))
    return fail(paused, "BlockedByClient");
  if (params.value("resourceType", "") == "Document") {
    bool top = params.value("frameId", "") == page_.targetId;
    // The top document is the shell page: it goes nowhere outside the private schemes, and nowhere a frame
    // asked for. Aborted, the navigation leaves the shell as it is, without an error page.
    if (top && (!scheme || refusedTopNavigations_.erase(url) > 0)) return fail(paused, "Aborted");
    // A frame's document from the web is the engine's to load.
    if (!scheme) {
      connection_.send("Fetch.continueRequest", {{"requestId", requestId}}, sessionId);
      return;
    }
  }
  if (!scheme) return fail(paused, "BlockedByClient");
  HttpRequest http;
  http.method = request.value("method", "GET");
  // Handlers see the internal form: http://app.localhost/x -> app://localhost/x.
  http.url = scheme->name + "://localhost" + url.substr(("http://" + scheme->name + ".localhost").size());
  Json headers = request.value("headers", Json::object());
  for (const auto& [name, value] : headers.items())
    http.headers.push_back({name, value.is_string() ? value.get<std::string>() : value.dump()});
  // Too large for the engine's message to be kept (see kTooLargeField): its body was never read.
  if (params.contains(kTooLargeField))
    http.bodyTooLarge = true;
  else if (auto entries = request.find("postDataEntries"); entries != request.end() && entries->is_array())
    for (const auto& entry : *entries) http.body += unbase64(entry.value("bytes", ""));
  else if (hasRequest) {
    // A body of megabytes is moved on, not copied.
    if (auto text = given->find("postData"); text != given->end() && text->is_string())
      http.body = std::move(text->get_ref<std::string&>());
  }

  // Learns whether the handler answered by the time it let go of the responder.
  struct AnswerWatch {
    std::function<void()> unanswered;
    std::atomic<bool> answered{false};
    ~AnswerWatch() {
      if (!answered) unanswered();
    }
  };
  auto watch = std::make_shared<AnswerWatch>();
  // Both are made here, on the main thread, and run there, however late and from whichever thread they are let go.
  auto hold = whileAlive_([this, paused] {
    if (!finished_()) holdUnanswered(paused);
  });
  watch->unanswered = [hold, loop = &loop_] {
    if (loop->onMainThread()) return hold();
    loop->post(hold);
  };
  auto fulfil = whileAlive_([this, requestId, sessionId](const std::shared_ptr<HttpResponse>& response) {
    if (finished_()) return;
    Json params = {{"requestId", requestId}, {"responseCode", response->status}, {"responseHeaders", Json::array()}};
    for (const auto& h : response->headers) params["responseHeaders"].push_back({{"name", h.name}, {"value", h.value}});
    params["body"] = base64Encode(response->body);  // moved in, not copied
    connection_.send("Fetch.fulfillRequest", std::move(params), sessionId);
  });
  Responder respond = [fulfil, loop = &loop_, watch](HttpResponse response) {
    watch->answered = true;
    auto answer = std::make_shared<HttpResponse>(std::move(response));
    // Answered on the main thread (an asset, a call that ran at once): no need to wait for the loop.
    if (loop->onMainThread()) return fulfil(answer);
    loop->post([fulfil, answer] { fulfil(answer); });
  };
  scheme->handler(std::move(http), paused.frameId, std::move(respond));
}

void SchemeInterception::fail(const Paused& request, const char* reason) {
  connection_.send("Fetch.failRequest", {{"requestId", request.requestId}, {"errorReason", reason}}, request.sessionId);
}

void SchemeInterception::holdUnanswered(Paused request) {
  unanswered_.push_back(std::move(request));
  if (unanswered_.size() <= kMaxUnanswered) return;
  fail(unanswered_.front(), "BlockedByClient");
  unanswered_.pop_front();
}

void SchemeInterception::releaseUnanswered(const std::string& frameId) {
  std::erase_if(unanswered_, [&](const Paused& held) {
    if (held.frameId != frameId) return false;
    fail(held, "BlockedByClient");
    return true;
  });
}

}  // namespace palumeno::platform::engine
