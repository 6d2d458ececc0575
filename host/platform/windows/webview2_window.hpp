#pragma once
// The program's window on Windows: the main window with a WebView2 controller that fills its client area. The
// documents are driven by the same engine logic as on Linux, over WebView2's own DevTools channel: the private
// schemes' interception, the host's scripts in every document and frame, the pages' binding with each text
// credited to the document that sent it, framed processes as sessions of their own, and a crashed document loaded
// again, a framed document that stops answering, and the till's own menu in a field. What WebView2 answers better
// itself (new windows, permissions, outside schemes, internal addresses, the engine's menu, dialogs, a failed
// process) goes through its own events; a download through its own event, held until the frame the protocol names
// for it has been asked.
#include <windows.h>

#include <WebView2.h>
#include <wrl/client.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/engine/engine_host.hpp"
#include "platform/event_loop.hpp"
#include "platform/main_thread.hpp"
#include "platform/web_view_window.hpp"
#include "platform/windows/file_drop_target.hpp"
#include "platform/windows/main_window.hpp"
#include "platform/windows/webview2_devtools_channel.hpp"
#include "platform/windows/webview2_downloads.hpp"
#include "platform/windows/webview2_environment.hpp"
#include "platform/windows/webview2_page_policies.hpp"
#include "support/lifetime_guard.hpp"

namespace palumeno::platform::windowsos {

class WebView2Window final : public WebViewWindow {
 public:
  // Opens the main window at once; the environment, the controller and the page's set-up follow on the main
  // thread and report a failure through `events.failed`.
  // The framed documents' renderers are watched with `limits`; the top page's and the browser's failures are the
  // runtime's to report.
  static Result<std::unique_ptr<WebView2Window>> open(EventLoop& loop, EnvironmentFactory environments,
                                                      const WindowSpec& window, WebViewSpec webView,
                                                      WindowEvents events, engine::StuckPages::Limits limits = {});
  ~WebView2Window() override;

  void evaluate(const std::string& script, const std::string& frameId,
                std::function<void(Result<std::string>)> done) override;
  std::vector<FrameInfo> frames() const override;
  void close() override;
  void status(std::function<void(Result<WindowStatus>)> done) override;
  void perform(WindowAction action, std::function<void(Result<Unit>)> done) override;
  void answerBusyFrames(BusyFrameChoice choice) override;
  void setTitle(const std::string& title) override;
  std::uintptr_t nativeHandle() const override;

  // The protocol's event names the window reads over the DevTools channel.
  static std::span<const std::string_view> protocolEvents();

 private:
  WebView2Window(EventLoop& loop, const WindowSpec& window, WebViewSpec webView, WindowEvents events,
                 engine::StuckPages::Limits limits);
  void createEnvironment(EnvironmentFactory environments);
  HRESULT onEnvironment(HRESULT result, ICoreWebView2Environment* environment);
  HRESULT onController(HRESULT result, ICoreWebView2Controller* controller);
  // Settings, native policies and the DevTools channel, then the page's set-up.
  void setUpWebView();
  void onWindowChange(const WindowChange& change);
  void onProcessFailed(ICoreWebView2ProcessFailedEventArgs* args);
  void fail(const std::string& reason);
  // Lets go of the web view and its window; no events follow.
  void release();

  // The engine's events that are the window's own (webview2_window_events.cpp): true when one was taken.
  bool onOwnEvent(const std::string& method, const engine::Json& params, const std::string& sessionId);
  // Draws the field menu on the loop's next turn: the system's menu loop must not run inside the runtime's event.
  void showFieldMenu(const engine::FieldState& field, std::function<void(std::optional<engine::FieldAction>)> chosen);

  EventLoop& loop_;
  WindowSpec window_;
  WebViewSpec webView_;
  WindowEvents events_;
  engine::StuckPages::Limits limits_;
  std::unique_ptr<MainWindow> mainWindow_;
  Microsoft::WRL::ComPtr<ICoreWebView2Environment> environment_;
  Microsoft::WRL::ComPtr<ICoreWebView2Controller> controller_;
  Microsoft::WRL::ComPtr<ICoreWebView2_18> view_;
  EventRegistrationToken processFailed_{};
  // When the window takes drops over: the host's drop target, and the web view's windows it is registered on.
  Microsoft::WRL::ComPtr<FileDropTarget> dropTarget_;
  std::set<HWND> dropWindows_;
  std::unique_ptr<PagePolicies> policies_;
  std::unique_ptr<WebView2Downloads> downloads_;
  std::unique_ptr<WebView2DevToolsChannel> channel_;
  // The page's session is the channel's own: the empty one.
  std::unique_ptr<engine::EngineHost> host_;
  // The system's menu loop runs, under one of this window's tasks, for its field menu.
  bool fieldMenuShown_ = false;
  bool finished_ = false;  // closed or failed: no more events
  LifetimeGuard whileAlive_;
  MainThreadAffinity mainThread_;
};

}  // namespace palumeno::platform::windowsos
