#include "platform/windows/webview2_window_system.hpp"

#include "platform/windows/webview2_environment.hpp"
#include "platform/windows/webview2_runtime.hpp"
#include "platform/windows/webview2_runtime_version.hpp"
#include "platform/windows/webview2_window.hpp"

namespace palumeno::platform::windowsos {

bool WebView2WindowSystem::engineInstalled() const {
  if (programFolder_.empty()) return false;
  auto version = installedWebView2Version(programFolder_);
  return version && runtimeAtLeast(*version);
}

// The address is the link's text and its target: the task dialog makes it a link that opens while the notice stays.
MessageDialogSpec WebView2WindowSystem::missingEngineNotice() const {
  return MessageDialogSpec{
      "Error", DialogIcon::Error,
      "Could not find the WebView2 Runtime.\n\n"
      "Make sure it is installed or download it from https://developer.microsoft.com/en-us/microsoft-edge/webview2/\n\n"
      "You may have it installed on another user account, but it is not available for this one."};
}

Result<std::unique_ptr<WebViewWindow>> WebView2WindowSystem::createWindow(const WindowSpec& window, WebViewSpec webView,
                                                                          WindowEvents events) {
  auto opened = WebView2Window::open(loop_, loaderEnvironmentFactory(programFolder_), window, std::move(webView),
                                     std::move(events));
  if (!opened) return opened.failure();
  return std::unique_ptr<WebViewWindow>(std::move(*opened));
}

}  // namespace palumeno::platform::windowsos
