#include "platform/windows/no_web_view_window_system.hpp"

namespace palumeno::platform::windowsos {

MessageDialogSpec NoWebViewWindowSystem::missingEngineNotice() const {
  return MessageDialogSpec{
      "Error", DialogIcon::Error,
      "Could not find the Microsoft Edge WebView2 Runtime.\n\n"
      "Make sure it is installed or download it from https://developer.microsoft.com/en-us/microsoft-edge/webview2/\n\n"
      "This build of the program cannot show its window yet: it has no web view."};
}

Result<std::unique_ptr<WebViewWindow>> NoWebViewWindowSystem::createWindow(const WindowSpec&, WebViewSpec,
                                                                           WindowEvents) {
  return Error{"no web engine is installed", ErrorKind::Platform};
}

}  // namespace palumeno::platform::windowsos
