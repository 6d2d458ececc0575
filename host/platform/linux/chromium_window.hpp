#pragma once
// A window of the host: one engine process showing one app window, driven over the DevTools pipe. The window
// starts the engine, attaches its page and hands the engine's events to the engine host, which keeps the
// documents; the window keeps its process, its native window and the engine's downloads.
#include <memory>
#include <string>

#include "platform/event_loop.hpp"
#include "platform/main_thread.hpp"
#include "platform/linux/devtools_connection.hpp"
#include "platform/engine/engine_host.hpp"
#include "platform/linux/downloads.hpp"
#include "platform/linux/engine_options.hpp"
#include "platform/linux/engine_process.hpp"
#include "platform/linux/window_operations.hpp"
#include "platform/web_view_window.hpp"
#include "support/lifetime_guard.hpp"

namespace palumeno::platform::linuxos {

class ChromiumWindow final : public WebViewWindow {
 public:
  static Result<std::unique_ptr<ChromiumWindow>> open(EventLoop& loop, const EngineOptions& options,
                                                      const std::filesystem::path& engine, const WindowSpec& window,
                                                      WebViewSpec webView, WindowEvents events);
  ~ChromiumWindow() override;

  void evaluate(const std::string& script, const std::string& frameId,
                std::function<void(Result<std::string>)> done) override;
  std::vector<FrameInfo> frames() const override;
  void close() override;
  void status(std::function<void(Result<WindowStatus>)> done) override;
  void perform(WindowAction action, std::function<void(Result<Unit>)> done) override;
  void answerBusyFrames(BusyFrameChoice choice) override;
  void setTitle(const std::string& title) override;
  std::uintptr_t nativeHandle() const override;

  // For tests: the engine's own network emulation, on every frame's session.
  void setOffline(bool offline);
  // For tests: a raw protocol command on the top page's session.
  void sendToPage(const std::string& method, Json params, DevToolsChannel::ReplyHandler done);
  // The same to the engine itself, on no session.
  void sendToBrowser(const std::string& method, Json params, DevToolsChannel::ReplyHandler done);
  // The same on the session of a frame's document (the page's own when the frame runs in the page's process).
  void sendToFrame(const std::string& frameId, const std::string& method, Json params,
                   DevToolsChannel::ReplyHandler done);
  pid_t enginePid() const;

 private:
  ChromiumWindow(EventLoop& loop, const EngineOptions& options, const WindowSpec& window, WebViewSpec webView,
                 WindowEvents events);
  // Makes the engine host and the window's own parts, once the engine's connection exists.
  void wireParts();
  void findPageTarget(int attempt);
  void attachPage(const std::string& targetId);
  void onEngineExit(int waitStatus);
  void onConnectionClosed();
  void fail(const std::string& reason);
  void failUnlessEngineEnds(const std::string& reason);

  // The engine's events that are the window's own (chromium_window_events.cpp): true when one was.
  bool onOwnEvent(const std::string& method, const Json& params);
  // The top page went away without the host closing it: the user closed the window.
  void onPageDetached();

  EventLoop& loop_;
  EngineOptions options_;
  WindowSpec window_;
  WebViewSpec webView_;
  WindowEvents events_;
  std::unique_ptr<EngineProcess> process_;
  std::unique_ptr<DevToolsConnection> connection_;
  std::unique_ptr<engine::EngineHost> host_;
  std::unique_ptr<WindowOperations> windowOps_;
  std::unique_ptr<Downloads> downloads_;
  bool finished_ = false;  // closed, failed or ended by the user: no more events
  LifetimeGuard whileAlive_;
  MainThreadAffinity mainThread_;
};

}  // namespace palumeno::platform::linuxos
