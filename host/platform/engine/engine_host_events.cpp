// The engine's events, each handed to the part of the host that looks after it, and what the host itself makes of
// the sessions they tell of: a framed process attached or gone, a renderer crashed.
#include <iostream>
#include <string_view>
#include <unordered_map>

#include "platform/engine/devtools_messages.hpp"
#include "platform/engine/engine_host.hpp"

namespace palumeno::platform::engine {

void EngineHost::onEvent(const std::string& method, Json& params, const std::string& sessionId) {
  using Handler = void (*)(EngineHost&, const Json& params, const std::string& sessionId);
  using H = EngineHost;
  static const std::unordered_map<std::string_view, Handler> handlers = {
      // On the browser's session, the host's own attachment of the page; on any other, a frame's process or a
      // worker of the page.
      {"Target.attachedToTarget",
       [](H& h, const Json& p, const std::string& s) {
         if (h.settings_.channelIsPage || !s.empty()) h.onChildAttached(p);
       }},
      {"Target.detachedFromTarget",
       [](H& h, const Json& p, const std::string&) { h.onDetached(p.value("sessionId", "")); }},
      {"Target.targetCreated",
       [](H& h, const Json& p, const std::string&) {
         if (h.targets_) h.targets_->onTargetSeen(p.value("targetInfo", Json::object()));
       }},
      {"Target.targetInfoChanged",
       [](H& h, const Json& p, const std::string&) {
         if (h.targets_) h.targets_->onTargetSeen(p.value("targetInfo", Json::object()));
       }},
      // A page's own alert, confirm, prompt and beforeunload never wait on a person: the host's dialogs come from
      // the dialog service. Leaving is the host's to answer: no page holds a frame's reload or the window's close.
      {"Page.javascriptDialogOpening",
       [](H& h, const Json& p, const std::string& s) {
         if (!h.closes_) return;
         if (p.value("type", "") == "beforeunload") return h.closes_->onBeforeUnload(p, s);
         h.channel_.send("Page.handleJavaScriptDialog", {{"accept", false}}, s);
       }},
      {"Page.frameRequestedNavigation",
       [](H& h, const Json& p, const std::string& s) {
         if (h.closes_) h.closes_->onNavigationAnnounced(p);
         h.schemes_->onNavigationRequested(p, s);
       }},
      {"Page.frameStartedNavigating",
       [](H& h, const Json& p, const std::string&) {
         if (h.closes_) h.closes_->onNavigationAnnounced(p);
       }},
      {"Inspector.targetCrashed", [](H& h, const Json&, const std::string& s) { h.onRendererCrashed(s); }},
  };
  // An event whose fields are not of the types the protocol gives them is the engine's mistake, dropped with a
  // word: nothing of it reaches the loop, which would end the till.
  deliver([&] {
    if (finished() || (wiring_.ownEvent && wiring_.ownEvent(method, params, sessionId))) return;
    if (pageDocuments_->onEvent(method, params, sessionId)) return;
    if (auto handler = handlers.find(method); handler != handlers.end()) handler->second(*this, params, sessionId);
  });
}

void EngineHost::onChildAttached(const Json& params) {
  std::string child = params.value("sessionId", "");
  const Json& target = params.value("targetInfo", Json::object());
  auto resume = [this, child] { channel_.send("Runtime.runIfWaitingForDebugger", {}, child); };
  if (target.value("type", "") != "iframe") {
    // Workers need nothing of the host; let them run and let them go.
    resume();
    channel_.send("Target.detachFromTarget", {{"sessionId", child}});
    return;
  }
  documents_.frameAttached(child, target.value("targetId", ""));
  prepareSession(child, [this, child, resume] {
    resume();
    if (!finished() && documents_.session(child)) stuck_->watch(child);
  });
}

void EngineHost::onDetached(const std::string& sessionId) {
  if (sessionId == page_.sessionId && wiring_.topDetached) return wiring_.topDetached();
  stuck_->forget(sessionId);
  documents_.sessionGone(sessionId);
  channel_.abandon(sessionId);
}

void EngineHost::onRendererCrashed(const std::string& sessionId) {
  // A till never keeps a dead page: the shell starts again, or the crashed frame loads its document again.
  std::cerr << "a page of the web view crashed; it is loaded again" << std::endl;
  // Its renderer will answer nothing more; the page that replaces it gets time to load before it is judged.
  stuck_->crashed(sessionId);
  channel_.abandon(sessionId);
  if (sessionId == page_.sessionId) {
    if (!settings_.runtimeReportsTopPage) schemes_->loadShellPage();
    return;
  }
  const auto* session = documents_.session(sessionId);
  const auto* frame = session ? documents_.frame(session->targetId) : nullptr;
  if (!frame || frame->url.empty()) return;
  channel_.send("Page.navigate", {{"url", frame->url}, {"frameId", session->targetId}}, page_.sessionId);
}

}  // namespace palumeno::platform::engine
