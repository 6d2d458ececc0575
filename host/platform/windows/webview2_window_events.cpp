// The engine's events over WebView2's DevTools channel, each handed to the part of the window that looks after
// it, and what the window itself makes of the documents and sessions they tell of.
#include <iostream>
#include <unordered_map>

#include "platform/engine/field_menu.hpp"
#include "platform/engine/page_documents.hpp"
#include "platform/windows/webview2_window.hpp"

namespace palumeno::platform::windowsos {

using engine::Json;

void WebView2Window::onEvent(const std::string& method, Json& params, const std::string& sessionId) {
  using W = WebView2Window;
  static const std::unordered_map<std::string_view, void (*)(W&, const Json&, const std::string&)> handlers = {
      // The page's session is the channel's own: every target attached over it is a frame's process or a worker.
      {"Target.attachedToTarget", [](W& w, const Json& p, const std::string&) { w.onChildAttached(p); }},
      {"Target.detachedFromTarget",
       [](W& w, const Json& p, const std::string&) { w.onDetached(p.value("sessionId", "")); }},
      {"Page.frameRequestedNavigation",
       [](W& w, const Json& p, const std::string& s) { w.schemes_->onNavigationRequested(p, s); }},
      {"Inspector.targetCrashed", [](W& w, const Json&, const std::string& s) { w.onRendererCrashed(s); }},
      {"Page.downloadWillBegin", [](W& w, const Json& p, const std::string&) { w.downloads_->onWillBegin(p); }},
  };
  if (finished_) return;
  // The web view makes some of its windows only as its first documents load: drops are taken over there too.
  if (dropTarget_ && method == "Page.loadEventFired" && sessionId == page_.sessionId)
    takeOverDrops(mainWindow_->handle(), dropTarget_.Get(), dropWindows_);
  if (pageDocuments_->onEvent(method, params, sessionId)) return;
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
      "Page.downloadWillBegin",
  };
  return kEvents;
}

// The text comes from a document's renderer, which may be anyone's: only a field menu's report, well formed, asks
// for anything.
void WebView2Window::onHostWorldReport(const Json& report) {
  if (auto field = engine::readFieldMenuReport(report)) fieldMenus_->onRequest(*field);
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
  prepareSession(child, [this, child, resume] {
    resume();
    if (!finished_ && documents_.session(child)) stuck_->watch(child);
  });
}

void WebView2Window::onDetached(const std::string& sessionId) {
  stuck_->forget(sessionId);
  documents_.sessionGone(sessionId);
  channel_->abandon(sessionId);
}

void WebView2Window::onRendererCrashed(const std::string& sessionId) {
  std::cerr << "a page of the web view crashed; it is loaded again" << std::endl;
  // Its renderer will answer nothing more; the page that replaces it gets time to load before it is judged.
  stuck_->crashed(sessionId);
  channel_->abandon(sessionId);
  // The top page's is the runtime's to report (ProcessFailed), which brings the shell page back.
  if (sessionId == page_.sessionId) return;
  const auto* session = documents_.session(sessionId);
  const auto* frame = session ? documents_.frame(session->targetId) : nullptr;
  if (!frame || frame->url.empty()) return;
  channel_->send("Page.navigate", {{"url", frame->url}, {"frameId", session->targetId}}, page_.sessionId);
}

}  // namespace palumeno::platform::windowsos
