#include "platform/windows/webview2_window_system.hpp"

#include "platform/windows/webview2_runtime.hpp"

namespace palumeno::platform::windowsos {

bool WebView2WindowSystem::engineInstalled() const {
  return !programFolder_.empty() && installedWebView2Version(programFolder_).has_value();
}

// The address is the link's text and its target: the task dialog makes it a link that opens while the notice stays.
MessageDialogSpec WebView2WindowSystem::missingEngineNotice() const {
  return MessageDialogSpec{
      "Error", DialogIcon::Error,
      "Could not find the WebView2 Runtime.\n\n"
      "Make sure it is installed or download it from https://developer.microsoft.com/en-us/microsoft-edge/webview2/\n\n"
      "You may have it installed on another user account, but it is not available for this one."};
}

// The runtime is there, but this build does not make its window yet: the host stops with this as its reason.
Result<std::unique_ptr<WebViewWindow>> WebView2WindowSystem::createWindow(const WindowSpec&, WebViewSpec,
                                                                          WindowEvents) {
  return Error{"this build cannot open a WebView2 window yet", ErrorKind::Platform};
}

}  // namespace palumeno::platform::windowsos
