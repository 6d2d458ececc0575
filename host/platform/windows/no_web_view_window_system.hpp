#pragma once
// The window system of a Windows program that has no web view yet: it reports the engine missing, so that the
// host shows its notice and ends. The WebView2 window system replaces it.
#include "platform/web_view_window.hpp"

namespace palumeno::platform::windowsos {

class NoWebViewWindowSystem final : public WindowSystem {
 public:
  bool engineInstalled() const override { return false; }
  MessageDialogSpec missingEngineNotice() const override;
  Result<std::unique_ptr<WebViewWindow>> createWindow(const WindowSpec& window, WebViewSpec webView,
                                                      WindowEvents events) override;
};

}  // namespace palumeno::platform::windowsos
