// The engine's events over WebView2's DevTools channel, each handed to the part of the window that looks after
// it, and what the window itself makes of the documents and sessions they tell of.
#include <iostream>
#include <unordered_map>

#include "platform/engine/page_documents.hpp"
#include "platform/windows/webview2_window.hpp"

namespace palumeno::platform::windowsos {

using engine::Json;

void WebView2Window::onEvent(const std::string& method, const Json& params, const std::string& sessionId) {
  using W = WebView2Window;
  static const std::unordered_map<std::string_view, void (*)(W&, const Json&, const std::string&)> handlers = {
      {"Fetch.requestPaused", [](W& w, const Json& p, const std::string& s) { w.schemes_->onRequestPaused(p, s); }},
      {"Runtime.bindingCalled",
       [](W& w, const Json& p, const std::string& s) {
         auto message = engine::postedMessage(w.documents_, p, s);
         if (message && w.events_.message) w.events_.message(*message);
       }},
      // The page's session is the channel's own: every target attached over it is a frame's process or a worker.
      {"Target.attachedToTarget", [](W& w, const Json& p, const std::string&) { w.onChildAttached(p); }},
      {"Target.detachedFromTarget",
       [](W& w, const Json& p, const std::string&) { w.onDetached(p.value("sessionId", "")); }},
      {"Page.frameRequestedNavigation",
       [](W& w, const Json& p, const std::string& s) { w.schemes_->onNavigationRequested(p, s); }},
      {"Inspector.targetCrashed", [](W& w, const Json&, const std::string& s) { w.onRendererCrashed(s); }},
      {"Page.frameNavigated",
       [](W& w, const Json& p, const std::string& s) { w.onFrameNavigated(p.value("frame", Json::object()), s); }},
      {"Page.navigatedWithinDocument",
       [](W& w, const Json& p, const std::string&) {
         w.documents_.navigatedWithinDocument(p.value("frameId", ""), p.value("url", ""));
       }},
      {"Page.frameDetached",
       [](W& w, const Json& p, const std::string&) {
         if (p.value("reason", "") == "remove") w.forgetFrame(p.value("frameId", ""));
       }},
      {"Runtime.executionContextCreated",
       [](W& w, const Json& p, const std::string& s) { engine::noteContextCreated(w.documents_, p, s); }},
      {"Runtime.executionContextDestroyed",
       [](W& w, const Json& p, const std::string& s) {
         w.documents_.contextDestroyed(s, p.value("executionContextId", 0));
       }},
      {"Runtime.executionContextsCleared",
       [](W& w, const Json&, const std::string& s) { w.documents_.contextsCleared(s); }},
      {"Page.loadEventFired",
       [](W& w, const Json&, const std::string& s) {
         const auto* top = w.documents_.frame(w.page_.targetId);
         if (s == w.page_.sessionId && w.navigated_ && top && top->url != "about:blank" && w.events_.loaded)
           w.events_.loaded(top->url);
       }},
  };
  if (finished_) return;
  if (auto handler = handlers.find(method); handler != handlers.end()) handler->second(*this, params, sessionId);
}

std::span<const std::string_view> WebView2Window::protocolEvents() {
  static constexpr std::string_view kEvents[] = {
      "Fetch.requestPaused",
      "Runtime.bindingCalled",
      "Target.attachedToTarget",
      "Target.detachedFromTarget",
      "Page.frameRequestedNavigation",
      "Inspector.targetCrashed",
      "Page.frameNavigated",
      "Page.navigatedWithinDocument",
      "Page.frameDetached",
      "Runtime.executionContextCreated",
      "Runtime.executionContextDestroyed",
      "Runtime.executionContextsCleared",
      "Page.loadEventFired",
  };
  return kEvents;
}

void WebView2Window::onChildAttached(const Json& params) {
  std::string child = params.value("sessionId", "");
  const Json& target = params.value("targetInfo", Json::object());
  auto resume = [this, child] { channel_->send("Runtime.runIfWaitingForDebugger", {}, child); };
  if (target.value("type", "") != "iframe") {
    // Workers need nothing of the host; let them run and let them go.
    resume();
    channel_->send("Target.detachFromTarget", {{"sessionId", child}});
    return;
  }
  documents_.frameAttached(child, target.value("targetId", ""));
  prepareSession(child, resume);
}

void WebView2Window::onDetached(const std::string& sessionId) {
  documents_.sessionGone(sessionId);
  channel_->abandon(sessionId);
}

void WebView2Window::onRendererCrashed(const std::string& sessionId) {
  std::cerr << "a page of the web view crashed; it is loaded again" << std::endl;
  // Its renderer will answer nothing more.
  channel_->abandon(sessionId);
  if (sessionId == page_.sessionId) return schemes_->loadShellPage();
  const auto* session = documents_.session(sessionId);
  const auto* frame = session ? documents_.frame(session->targetId) : nullptr;
  if (!frame || frame->url.empty()) return;
  channel_->send("Page.navigate", {{"url", frame->url}, {"frameId", session->targetId}}, page_.sessionId);
}

void WebView2Window::forgetFrame(const std::string& frameId) {
  documents_.forgetFrame(frameId);
  schemes_->releaseUnanswered(frameId);
  if (events_.frameGone) events_.frameGone(frameId);
}

void WebView2Window::onFrameNavigated(const Json& frame, const std::string& sessionId) {
  std::string id = frame.value("id", "");
  std::string url = frame.value("url", "") + frame.value("urlFragment", "");
  std::string parent = frame.value("parentId", "");
  bool top = id == page_.targetId && parent.empty();
  // A new top document takes every frame of the old one with it.
  if (top)
    for (const auto& other : documents_.framesOtherThan(page_.targetId)) forgetFrame(other);
  documents_.frameNavigated(id, engine::DocumentRegistry::Frame{parent, url, sessionId});
  // The runtime's error page commits in place of a document whose server never answered.
  std::string unreachable = frame.value("unreachableUrl", "");
  if (!unreachable.empty() && parent == page_.targetId && events_.frameUnreachable)
    events_.frameUnreachable(unreachable);
  // A top document that no request brought (about:blank, a blob a frame made) is never the till: the shell page
  // comes back.
  if (top && navigated_ && unreachable.empty() && !schemes_->privateScheme(url)) {
    std::cerr << "the window's page was replaced by a page of another kind; the shell page is loaded again"
              << std::endl;
    schemes_->loadShellPage();
  }
}

}  // namespace palumeno::platform::windowsos
