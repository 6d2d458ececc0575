#include "platform/engine/page_documents.hpp"

#include <iostream>
#include <string_view>
#include <unordered_map>

#include "platform/engine/devtools_messages.hpp"
#include "platform/engine/host_world_report.hpp"
#include "platform/engine/session_setup.hpp"

namespace palumeno::platform::engine {

PageDocuments::PageDocuments(EventLoop& loop, DevToolsChannel& channel, DocumentRegistry& documents,
                             SchemeInterception& schemes, const PageTarget& page, const WebViewSpec& webView,
                             const WindowEvents& events, Wiring wiring)
    : documents_(documents),
      schemes_(schemes),
      page_(page),
      events_(events),
      wiring_(std::move(wiring)),
      startDocument_(loop, channel, page, webView, events) {}

bool PageDocuments::onEvent(const std::string& method, Json& params, const std::string& sessionId) {
  using Handler = void (*)(PageDocuments&, Json & params, const std::string& sessionId);
  using D = PageDocuments;
  static const std::unordered_map<std::string_view, Handler> handlers = {
      {"Fetch.requestPaused", [](D& d, Json& p, const std::string& s) { d.onRequestPaused(p, s); }},
      {"Runtime.bindingCalled", [](D& d, Json& p, const std::string& s) { d.onBindingCalled(p, s); }},
      {"Page.frameNavigated",
       [](D& d, Json& p, const std::string& s) { d.onFrameNavigated(p.value("frame", Json::object()), s); }},
      {"Page.navigatedWithinDocument",
       [](D& d, Json& p, const std::string&) {
         d.documents_.navigatedWithinDocument(p.value("frameId", ""), p.value("url", ""));
       }},
      {"Page.frameDetached",
       [](D& d, Json& p, const std::string&) {
         if (p.value("reason", "") == "remove") d.forgetFrame(p.value("frameId", ""));
       }},
      {"Runtime.executionContextCreated",
       [](D& d, Json& p, const std::string& s) {
         const Json& context = p.value("context", Json::object());
         const Json& aux = context.value("auxData", Json::object());
         if (aux.value("isDefault", false))
           d.documents_.contextCreated(s, context.value("id", 0), aux.value("frameId", ""),
                                       context.value("origin", ""));
         else if (aux.value("type", "") == "isolated" && context.value("name", "") == kHostWorld)
           d.documents_.hostContextCreated(s, context.value("id", 0), aux.value("frameId", ""));
       }},
      {"Runtime.executionContextDestroyed",
       [](D& d, Json& p, const std::string& s) { d.documents_.contextDestroyed(s, p.value("executionContextId", 0)); }},
      {"Runtime.executionContextsCleared", [](D& d, Json&, const std::string& s) { d.documents_.contextsCleared(s); }},
      {"Page.loadEventFired", [](D& d, Json&, const std::string& s) { d.onLoaded(s); }},
  };
  auto handler = handlers.find(method);
  if (handler == handlers.end()) return false;
  handler->second(*this, params, sessionId);
  return true;
}

void PageDocuments::onRequestPaused(Json& params, const std::string& sessionId) {
  // Only the requests the host asked to see answered come back with their answer's head.
  if (params.contains("responseStatusCode") || params.contains("responseErrorReason"))
    return startDocument_.onResponse(params, sessionId);
  // Every paused request passes here, an ipc call's body with it: only a document is looked at, and nothing copied.
  if (params.value("resourceType", "") == "Document" && startDocument_.onRequest(params, sessionId)) return;
  schemes_.onRequestPaused(params, sessionId);
}

void PageDocuments::onBindingCalled(Json& params, const std::string& sessionId) {
  std::string name = params.value("name", "");
  if (name == kHostWorldBinding) {
    // Only the host's own world of a document we know speaks here.
    const int contextId = params.value("executionContextId", 0);
    auto frame = documents_.hostFrame(sessionId, contextId);
    if (!frame) return;
    auto report = readHostWorldReport(params);
    if (!report) return;
    if (auto parsed = report->find("startDocument"); parsed != report->end() && parsed->is_object()) {
      auto empty = parsed->find("empty");
      return startDocument_.onParsed(*frame, empty != parsed->end() && empty->is_boolean() && empty->get<bool>());
    }
    if (wiring_.hostReport) wiring_.hostReport(*report, *frame, sessionId, contextId);
    return;
  }
  if (name != kBindingName) return;
  auto sender = documents_.sender(sessionId, params.value("executionContextId", 0));
  if (!sender || !events_.message) return;
  PageMessage message{{}, sender->sourceUrl, sender->frameId, params.value(kTooLargeField, std::size_t{0})};
  // A posted text of megabytes is moved on, not copied.
  if (auto payload = params.find("payload"); payload != params.end() && payload->is_string())
    message.text = std::move(payload->get_ref<std::string&>());
  events_.message(message);
}

void PageDocuments::onLoaded(const std::string& sessionId) {
  if (sessionId != page_.sessionId) return;
  // The placeholder's own load is of no interest to anyone.
  const auto* top = documents_.frame(page_.targetId);
  if (wiring_.started() && top && !top->url.starts_with("data:") && top->url != "about:blank" && events_.loaded)
    events_.loaded(top->url);
}

void PageDocuments::forgetFrame(const std::string& frameId) {
  documents_.forgetFrame(frameId);
  schemes_.releaseUnanswered(frameId);
  startDocument_.onFrameGone(frameId);
  if (events_.frameGone) events_.frameGone(frameId);
}

void PageDocuments::onFrameNavigated(const Json& frame, const std::string& sessionId) {
  if (wiring_.navigated) wiring_.navigated(frame.value("id", ""));
  std::string url = frame.value("url", "") + frame.value("urlFragment", "");
  std::string parent = frame.value("parentId", "");
  bool top = frame.value("id", "") == page_.targetId && parent.empty();
  // A new top document takes every frame of the old one with it; the engine does not always say so of frames
  // that ran in processes of their own.
  if (top)
    for (const auto& id : documents_.framesOtherThan(page_.targetId)) forgetFrame(id);
  documents_.frameNavigated(frame.value("id", ""), DocumentRegistry::Frame{parent, url, sessionId});
  // The engine's error page commits in place of a document whose server never answered.
  std::string unreachable = frame.value("unreachableUrl", "");
  if (!unreachable.empty() && parent == page_.targetId) {
    startDocument_.onFrameGone(frame.value("id", ""));
    if (events_.frameUnreachable) events_.frameUnreachable(unreachable);
  } else if (!top) {
    startDocument_.onCommitted(frame.value("id", ""));
  }
  // A top document that no request brought (about:blank, a blob a frame made) is never the till: the shell
  // page comes back. The start's placeholder is a data address, and pages may not send the top to one.
  if (top && wiring_.started() && unreachable.empty() && schemes_.privateScheme(url) && events_.shown) events_.shown();
  if (top && wiring_.started() && unreachable.empty() && !url.starts_with("data:") && !schemes_.privateScheme(url)) {
    std::cerr << "the window's page was replaced by a page of another kind; the shell page is loaded again"
              << std::endl;
    schemes_.loadShellPage();
  }
}

void evaluateInFrame(DevToolsChannel& channel, const DocumentRegistry& documents, const std::string& pageSession,
                     const std::string& script, const std::string& frameId,
                     std::function<void(Result<std::string>)> done) {
  Json params = {{"expression", script}, {"returnByValue", true}, {"awaitPromise", true}};
  std::string session = pageSession;
  if (!frameId.empty()) {
    const auto* frame = documents.frame(frameId);
    if (!frame) return done(Error{"no such frame"});
    session = frame->sessionId;
    auto context = documents.defaultContext(session, frameId);
    if (!context) return done(Error{"the frame has no document"});
    params["contextId"] = *context;
  }
  channel.send("Runtime.evaluate", std::move(params), session, [done](const DevToolsReply& reply) {
    if (!reply.ok) return done(Error{reply.error});
    if (auto details = reply.result.find("exceptionDetails"); details != reply.result.end()) {
      const Json& exception = details->value("exception", Json::object());
      return done(Error{exception.value("description", details->value("text", std::string("script failed")))});
    }
    const Json& value = reply.result.value("result", Json::object());
    done(value.contains("value") ? value["value"].dump() : std::string("null"));
  });
}

void askHostWorld(DevToolsChannel& channel, const DocumentRegistry& documents, const std::string& frameId,
                  const std::string& script, std::function<void(const Json*)> done) {
  const auto* frame = documents.frame(frameId);
  auto context = frame ? documents.hostContext(frame->sessionId, frameId) : std::nullopt;
  if (!context) return done(nullptr);
  channel.send("Runtime.evaluate", {{"expression", script}, {"returnByValue", true}, {"contextId", *context}},
               frame->sessionId, [done](const DevToolsReply& reply) {
                 const Json& value = reply.result.value("result", Json::object());
                 if (!reply.ok || reply.result.contains("exceptionDetails") || !value.contains("value"))
                   return done(nullptr);
                 done(&value["value"]);
               });
}

}  // namespace palumeno::platform::engine
