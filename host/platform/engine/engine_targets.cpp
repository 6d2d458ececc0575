#include "platform/engine/engine_targets.hpp"

namespace palumeno::platform::engine {

EngineTargets::EngineTargets(DevToolsChannel& connection, const PageTarget& page, const WebViewSpec& webView)
    : connection_(connection), page_(page), webView_(webView) {}

void EngineTargets::start() {
  // The one window is the till: any other page the engine opens (window.open, a link aimed at a new window)
  // is closed as soon as it exists, whoever opened it.
  connection_.send("Target.setDiscoverTargets", {{"discover", true}}, {});
  grantPermissions();
}

// The engine asks the user, in a bubble of its own, before a page may use a camera, a microphone, the clipboard
// and the like. A till shows no such bubble: what the host grants is granted, everything else is refused. The
// grants are the profile's settings for the top origin, which the engine hands on to frames only as their
// Permissions-Policy says; an override here would reach every frame alike. Names it does not know are skipped.
void EngineTargets::grantPermissions() {
  static const char* const kAsking[] = {"geolocation",
                                        "notifications",
                                        "midi",
                                        "idle-detection",
                                        "local-fonts",
                                        "window-management",
                                        "keyboard-lock",
                                        "pointer-lock",
                                        "speaker-selection",
                                        "local-network-access",
                                        "captured-surface-control",
                                        "display-capture",
                                        "payment-handler"};
  for (const char* name : kAsking)
    connection_.send("Browser.setPermission", {{"permission", {{"name", name}}}, {"setting", "denied"}}, {});
}

// The engine's print preview (window.print(), Ctrl+P) is a page of its own, shown inside the window over the
// till: closed, it would leave an empty box. It is told apart by what no web page can make: the exact internal
// address (the engine refuses it to pages, to their popups and to their redirects alike) and no opener. A
// popup that a page opens always names its opener. Every change of the target is judged again, so a preview
// that went anywhere else would be closed like any other page.
bool EngineTargets::printPreview(const Json& target) {
  auto text = [&](const char* name) {
    auto it = target.find(name);
    return it != target.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  return text("type") == "page" && text("url") == "chrome://print/" && !target.contains("openerId") &&
         !target.contains("openerFrameId");
}

// The window shows one page, the host's. Any other page the engine makes (a new window or tab, an internal page,
// a popup) is closed as soon as the engine reports it. Developer tools start as another kind of target and become
// a page once their window is up; they are closed too unless they are allowed.
void EngineTargets::onTargetSeen(const Json& target) {
  std::string id = target.value("targetId", "");
  if (id.empty() || id == page_.targetId) return;
  bool devTools = target.value("url", "").starts_with("devtools://");
  bool page = target.value("type", "") == "page" && !printPreview(target);
  if (devTools ? !webView_.devTools : page) connection_.send("Target.closeTarget", {{"targetId", id}});
}

}  // namespace palumeno::platform::engine
