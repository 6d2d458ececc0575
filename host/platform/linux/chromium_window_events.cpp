// The engine's events, each handed to the part of the window that looks after it, and what the window itself
// makes of the documents and sessions they tell of.
#include "platform/linux/chromium_window.hpp"

#include <iostream>
#include <string_view>
#include <unordered_map>

#include "platform/engine/page_documents.hpp"
#include "platform/engine/session_setup.hpp"

namespace palumeno::platform::linuxos {

void ChromiumWindow::onEvent(const std::string& method, Json& params, const std::string& sessionId) {
  using Handler = void (*)(ChromiumWindow&, const Json& params, const std::string& sessionId);
  using W = ChromiumWindow;
  static const std::unordered_map<std::string_view, Handler> handlers = {
      {"Target.attachedToTarget",
       [](W& w, const Json& p, const std::string& s) {
         if (!s.empty()) w.onChildAttached(p);
       }},
      {"Target.detachedFromTarget",
       [](W& w, const Json& p, const std::string&) { w.onDetached(p.value("sessionId", "")); }},
      {"Target.targetCreated", [](W& w, const Json& p, const std::string&) { w.onTargetSeen(p); }},
      {"Target.targetInfoChanged", [](W& w, const Json& p, const std::string&) { w.onTargetSeen(p); }},
      // A page's own alert, confirm, prompt and beforeunload never wait on a person: the host's dialogs come from
      // the dialog service. Leaving is the host's to answer: no page holds a frame's reload or the window's close.
      {"Page.javascriptDialogOpening",
       [](W& w, const Json& p, const std::string& s) {
         if (p.value("type", "") == "beforeunload") return w.closes_->onBeforeUnload(p, s);
         w.connection_->send("Page.handleJavaScriptDialog", {{"accept", false}}, s);
       }},
      {"Page.frameRequestedNavigation",
       [](W& w, const Json& p, const std::string& s) {
         w.closes_->onNavigationAnnounced(p);
         w.schemes_->onNavigationRequested(p, s);
       }},
      {"Page.frameStartedNavigating",
       [](W& w, const Json& p, const std::string&) { w.closes_->onNavigationAnnounced(p); }},
      {"Inspector.targetCrashed", [](W& w, const Json&, const std::string& s) { w.onRendererCrashed(s); }},
      {"Browser.downloadWillBegin", [](W& w, const Json& p, const std::string&) { w.downloads_->onWillBegin(p); }},
      {"Browser.downloadProgress", [](W& w, const Json& p, const std::string&) { w.downloads_->onProgress(p); }},
  };
  if (finished_ || pageDocuments_->onEvent(method, params, sessionId)) return;
  if (auto handler = handlers.find(method); handler != handlers.end()) handler->second(*this, params, sessionId);
}

void ChromiumWindow::onTargetSeen(const Json& params) {
  targets_->onTargetSeen(params.value("targetInfo", Json::object()));
}

void ChromiumWindow::onHostWorldReport(const Json& report, const std::string& frameId, const std::string& sessionId,
                                       int contextId) {
  const bool top = frameId == page_.targetId;
  if (report.contains("drag")) return drags_->onReport(report, sessionId, contextId, top);
  if (auto field = engine::readFieldMenuReport(report)) return fieldMenus_->onRequest(*field);
  if (top && report.contains("window")) return windowOps_->onViewReport(report["window"]);
}

void ChromiumWindow::onChildAttached(const Json& params) {
  std::string child = params.value("sessionId", "");
  const Json& target = params.value("targetInfo", Json::object());
  std::string type = target.value("type", "");
  auto resume = [this, child] { connection_->send("Runtime.runIfWaitingForDebugger", {}, child); };
  auto resumeWatched = [this, child, resume] {
    resume();
    if (documents_.session(child)) stuck_->watch(child);
  };
  if (type != "iframe") {
    // Workers need nothing of the host; let them run and let them go.
    resume();
    connection_->send("Target.detachFromTarget", {{"sessionId", child}});
    return;
  }
  documents_.frameAttached(child, target.value("targetId", ""));
  prepareSession(child, resumeWatched);
}

void ChromiumWindow::onDetached(const std::string& sessionId) {
  if (sessionId == page_.sessionId) {
    windowOps_->reportDestroyed();
    // The page went away without us closing it: the user closed the window.
    finished_ = true;
    if (events_.closed) events_.closed();
    return;
  }
  stuck_->forget(sessionId);
  documents_.sessionGone(sessionId);
  connection_->abandon(sessionId);
}

}  // namespace palumeno::platform::linuxos
