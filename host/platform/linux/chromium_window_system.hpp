/*
 * Declares the window system that opens Chromium windows, sharing one event loop and one set of
 * engine options among them.
 */
#pragma once
#include "platform/linux/engine_options.hpp"
#include "platform/web_view_window.hpp"
#include "platform/event_loop.hpp"

namespace palumeno::platform::linuxos {

class ChromiumWindowSystem final : public WindowSystem {
 public:
  ChromiumWindowSystem(EventLoop& loop, EngineOptions options) : loop_(loop), options_(std::move(options)) {}
  bool engineInstalled() const override;
  MessageDialogSpec missingEngineNotice() const override;
  Result<std::unique_ptr<WebViewWindow>> createWindow(const WindowSpec& window, WebViewSpec webView,
                                                      WindowEvents events) override;

 private:
  // Held by reference, so the loop must outlive this object; the options are its own.
  EventLoop& loop_;
  EngineOptions options_;
};

}  // namespace palumeno::platform::linuxos
