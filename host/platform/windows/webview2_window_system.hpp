#pragma once
// The window system of the Windows program: WebView2 in Win32 windows. It asks the loader for the runtime first;
// without one, or with one older than the program needs, the host shows the missing-runtime notice and ends.
#include <filesystem>

#include "platform/event_loop.hpp"
#include "platform/web_view_window.hpp"

namespace palumeno::platform::windowsos {

class WebView2WindowSystem final : public WindowSystem {
 public:
  // `programFolder` holds the loader (WebView2Loader.dll).
  WebView2WindowSystem(EventLoop& loop, std::filesystem::path programFolder)
      : loop_(loop), programFolder_(std::move(programFolder)) {}
  bool engineInstalled() const override;
  MessageDialogSpec missingEngineNotice() const override;
  Result<std::unique_ptr<WebViewWindow>> createWindow(const WindowSpec& window, WebViewSpec webView,
                                                      WindowEvents events) override;

 private:
  EventLoop& loop_;
  std::filesystem::path programFolder_;
};

}  // namespace palumeno::platform::windowsos
