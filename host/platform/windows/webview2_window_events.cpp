// The engine's events over WebView2's DevTools channel that are the window's own; the engine host has every other.
#include "platform/windows/webview2_window.hpp"

namespace palumeno::platform::windowsos {

using engine::Json;

bool WebView2Window::onOwnEvent(const std::string& method, const Json& params, const std::string& sessionId) {
  // The web view makes some of its windows only as its first documents load: drops are taken over there too.
  if (dropTarget_ && method == "Page.loadEventFired" && sessionId == host_->page().sessionId)
    takeOverDrops(mainWindow_->handle(), dropTarget_.Get(), dropWindows_);
  if (method != "Page.downloadWillBegin") return false;
  if (downloads_) downloads_->onWillBegin(params);
  return true;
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

}  // namespace palumeno::platform::windowsos
