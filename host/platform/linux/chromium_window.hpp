#pragma once
// A window of the host: one engine process showing one app window, driven over the DevTools pipe. The window
// starts the engine, attaches its page and hands each engine event to the part that looks after it.
#include <memory>
#include <string>

#include "platform/event_loop.hpp"
#include "platform/main_thread.hpp"
#include "platform/linux/devtools_connection.hpp"
#include "platform/engine/document_registry.hpp"
#include "platform/linux/downloads.hpp"
#include "platform/linux/engine_options.hpp"
#include "platform/linux/engine_process.hpp"
#include "platform/engine/engine_targets.hpp"
#include "platform/engine/close_requests.hpp"
#include "platform/engine/field_menus.hpp"
#include "platform/engine/file_drags.hpp"
#include "platform/engine/page_documents.hpp"
#include "platform/engine/page_target.hpp"
#include "platform/engine/scheme_interception.hpp"
#include "platform/engine/stuck_pages.hpp"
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
  // Makes the parts that each look after one side of the window, once the engine's connection exists.
  void wireParts();
  void findPageTarget(int attempt);
  void attachPage(const std::string& targetId);
  void prepareSession(const std::string& sessionId, std::function<void()> ready);
  void onRendererCrashed(const std::string& sessionId);
  void onEngineExit(int waitStatus);
  void onConnectionClosed();
  void fail(const std::string& reason);
  void failUnlessEngineEnds(const std::string& reason);

  // The engine's events (chromium_window_events.cpp).
  void onEvent(const std::string& method, Json& params, const std::string& sessionId);
  void onTargetSeen(const Json& params);
  void onChildAttached(const Json& params);
  void onDetached(const std::string& sessionId);
  // Reports of the host's own world: file drags in any frame, the web view's size, scale and theme from the top.
  void onHostWorldReport(const Json& report, const std::string& frameId, const std::string& sessionId, int contextId);

  EventLoop& loop_;
  EngineOptions options_;
  WindowSpec window_;
  WebViewSpec webView_;
  WindowEvents events_;
  std::unique_ptr<EngineProcess> process_;
  std::unique_ptr<DevToolsConnection> connection_;
  std::unique_ptr<engine::StuckPages> stuck_;
  engine::PageTarget page_;
  engine::DocumentRegistry documents_;
  std::unique_ptr<WindowOperations> windowOps_;
  std::unique_ptr<engine::SchemeInterception> schemes_;
  std::unique_ptr<engine::PageDocuments> pageDocuments_;
  std::unique_ptr<engine::FileDrags> drags_;
  std::unique_ptr<engine::FieldMenus> fieldMenus_;
  std::unique_ptr<engine::EngineTargets> targets_;
  std::unique_ptr<Downloads> downloads_;
  std::unique_ptr<engine::CloseRequests> closes_;
  bool offline_ = false;
  bool navigated_ = false;  // the placeholder has made way for the start page
  bool finished_ = false;   // closed, failed or ended by the user: no more events
  LifetimeGuard whileAlive_;
  MainThreadAffinity mainThread_;
};

}  // namespace palumeno::platform::linuxos
