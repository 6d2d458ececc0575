#include "platform/windows/webview2_window.hpp"
#include "platform/windows/webview2_uuids.hpp"

#include <iostream>

#include "platform/engine/close_requests.hpp"
#include "platform/windows/com_callback.hpp"
#include "platform/windows/field_menu_popup.hpp"
#include "platform/windows/os_error.hpp"
#include "platform/windows/webview2_browser_arguments.hpp"
#include "platform/windows/webview2_runtime_version.hpp"
#include "platform/windows/webview2_settings.hpp"
#include "platform/windows/wide_text.hpp"

namespace palumeno::platform::windowsos {
namespace {

using engine::DevToolsReply;
using engine::Json;
using Microsoft::WRL::ComPtr;

std::string described(HRESULT result) { return osError(static_cast<std::uint32_t>(result)).message; }

}  // namespace

WebView2Window::WebView2Window(EventLoop& loop, const WindowSpec& window, WebViewSpec webView, WindowEvents events,
                               engine::StuckPages::Limits limits)
    : loop_(loop), window_(window), webView_(std::move(webView)), events_(std::move(events)), limits_(limits) {
  REQUIRE_MAIN_THREAD(mainThread_);
}

Result<std::unique_ptr<WebView2Window>> WebView2Window::open(EventLoop& loop, EnvironmentFactory environments,
                                                             const WindowSpec& window, WebViewSpec webView,
                                                             WindowEvents events, engine::StuckPages::Limits limits) {
  std::error_code ec;
  std::filesystem::create_directories(webView.profileDir, ec);
  if (ec)
    return Error{"cannot create the profile folder " + toUtf8(webView.profileDir.wstring()) + ": " + ec.message(),
                 ErrorKind::Platform};
  auto self =
      std::unique_ptr<WebView2Window>(new WebView2Window(loop, window, std::move(webView), std::move(events), limits));
  WebView2Window* w = self.get();
  auto main = MainWindow::open(w->window_, [w](const WindowChange& change) { w->onWindowChange(change); });
  if (!main) return main.failure();
  w->mainWindow_ = std::move(*main);
  w->createEnvironment(std::move(environments));
  return self;
}

void WebView2Window::createEnvironment(EnvironmentFactory environments) {
  ComPtr<ICoreWebView2EnvironmentOptions> options =
      makeEnvironmentOptions(webView2BrowserArguments(webView_.engineSwitches));
  auto created =
      ComCallback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>::make(
          whileAlive_([this](HRESULT result, ICoreWebView2Environment* environment) {
            return onEnvironment(result, environment);
          }));
  const HRESULT started = environments(webView_.profileDir.c_str(), options.Get(), created.Get());
  // Not from inside open(): the host has no window to hear of it yet.
  if (FAILED(started))
    loop_.post(whileAlive_([this, started] { fail("cannot start the WebView2 runtime: " + described(started)); }));
}

HRESULT WebView2Window::onEnvironment(HRESULT result, ICoreWebView2Environment* environment) {
  if (finished_) return S_OK;
  if (FAILED(result) || !environment) {
    fail("cannot start the WebView2 runtime: " + described(FAILED(result) ? result : E_POINTER));
    return S_OK;
  }
  environment_ = environment;
  auto created =
      ComCallback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>::make(
          whileAlive_(
              [this](HRESULT done, ICoreWebView2Controller* controller) { return onController(done, controller); }));
  const HRESULT started = environment_->CreateCoreWebView2Controller(mainWindow_->handle(), created.Get());
  if (FAILED(started)) fail("cannot create the web view: " + described(started));
  return S_OK;
}

HRESULT WebView2Window::onController(HRESULT result, ICoreWebView2Controller* controller) {
  if (finished_) return S_OK;
  if (FAILED(result) || !controller) {
    fail("cannot create the web view: " + described(FAILED(result) ? result : E_POINTER));
    return S_OK;
  }
  controller_ = controller;
  controller_->put_Bounds(mainWindow_->clientArea());
  controller_->put_IsVisible(TRUE);
  if (window_.dragDropEnabled) {
    dropTarget_ = FileDropTarget::make(mainWindow_->handle(), [this](const FileDrag& drag) {
      if (!finished_ && events_.fileDrag) events_.fileDrag(drag);
    });
    takeOverDrops(mainWindow_->handle(), dropTarget_.Get(), dropWindows_);
  }
  ComPtr<ICoreWebView2> core;
  if (FAILED(controller_->get_CoreWebView2(&core)) || !core) {
    fail("the web view has no content");
    return S_OK;
  }
  const HRESULT recent = core.As(&view_);
  core.Reset();
  if (FAILED(recent)) {
    view_.Reset();
    fail(std::string("the WebView2 runtime is too old: this program needs version ") + kMinimumWebView2Runtime +
         " or later");
    return S_OK;
  }
  setUpWebView();
  return S_OK;
}

void WebView2Window::setUpWebView() {
  ComPtr<ICoreWebView2Settings> settings;
  HRESULT applied = view_->get_Settings(&settings);
  if (SUCCEEDED(applied) && settings)
    applied = applyViewSettings(settings.Get(), {.devTools = webView_.devTools,
                                                 .zoom = window_.zoomHotkeysEnabled,
                                                 .autofill = window_.generalAutofillEnabled});
  settings.Reset();
  if (FAILED(applied)) return fail("cannot set up the web view: " + described(applied));

  policies_ = std::make_unique<PagePolicies>(view_.Get(), webView_.permissionGrants);
  if (FAILED(policies_->status())) return fail("cannot set up the web view: " + described(policies_->status()));

  auto failed =
      ComCallback<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>::make(
          [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
            onProcessFailed(args);
            return S_OK;
          });
  view_->add_ProcessFailed(failed.Get(), &processFailed_);

  channel_ = std::make_unique<WebView2DevToolsChannel>(
      view_.Get(), protocolEvents(), [this](const std::string& method, Json& params, const std::string& sessionId) {
        if (host_) host_->onEvent(method, params, sessionId);
      });
  // The runtime reports the browser's and the top page's failures itself (ProcessFailed), the main window the
  // window's changes and the drop target the drops; the framed documents' renderers are the host's to watch.
  host_ = std::make_unique<engine::EngineHost>(
      loop_, *channel_, webView_, events_,
      engine::EngineHost::Settings{
          .limits = {.browser = {}, .renderer = limits_.renderer, .busyGrace = limits_.busyGrace},
          .channelIsPage = true,
          .schemesPerSession = true,
          .runtimeReportsTopPage = true},
      engine::EngineHost::Wiring{
          .finished = [this] { return finished_; },
          .fail = [this](const std::string& reason) { fail(reason); },
          .ownEvent = [this](const std::string& method, Json& params,
                             const std::string& sessionId) { return onOwnEvent(method, params, sessionId); },
          .showFieldMenu = [this](const engine::FieldState& field,
                                  auto chosen) { showFieldMenu(field, std::move(chosen)); }});
  downloads_ = std::make_unique<WebView2Downloads>(loop_, view_.Get(), host_->ownOrigins(), host_->hostWorld());
  if (FAILED(downloads_->status())) return fail("cannot set up the web view: " + described(downloads_->status()));
  // The channel's own session is the page's; its target id is the top frame's id.
  channel_->send("Target.getTargetInfo", {}, {}, [this](const DevToolsReply& reply) {
    if (finished_) return;
    std::string targetId = reply.result.value("targetInfo", Json::object()).value("targetId", "");
    if (!reply.ok || targetId.empty())
      return fail("the web view does not tell its page" + (reply.error.empty() ? "" : ": " + reply.error));
    // The start page is asked for once the page's scripts, bindings, frame attachment and interception are in
    // place, so that no document of the window is ever without them.
    host_->pageFound(targetId);
    host_->pageAttached({}, nullptr);
  });
}

void WebView2Window::onWindowChange(const WindowChange& change) {
  if (finished_) return;
  using Kind = WindowChange::Kind;
  if (controller_ && (change.kind == Kind::Resized || change.kind == Kind::ScaleChanged))
    controller_->put_Bounds(mainWindow_->clientArea());
  if (controller_ && change.kind == Kind::Moved) controller_->NotifyParentWindowPositionChanged();
  // The keyboard goes to the page whenever the window has it.
  if (controller_ && change.kind == Kind::Focused) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  if (events_.windowChanged) events_.windowChanged(change);
  if (change.kind != Kind::CloseRequested) return;
  // The cashier or the system asked to close: the pages have heard of it, the window closes, and the host hears of
  // that once. Never from inside the window's own message, which must not end the window it is handled for.
  finished_ = true;
  auto once = std::make_shared<bool>(false);
  auto closeNow = whileAlive_([this, once] {
    if (std::exchange(*once, true)) return;
    if (events_.windowChanged) events_.windowChanged(WindowChange{.kind = Kind::Destroyed});
    release();
    if (events_.closed) events_.closed();
  });
  // The top document runs what the host sent it in order: once it answers this, the listeners have run. No page
  // holds the till open: without an answer it closes all the same.
  if (host_)
    channel_->send("Runtime.evaluate", {{"expression", "0"}}, host_->page().sessionId,
                   [this, closeNow](const DevToolsReply&) { loop_.post(closeNow); });
  else
    loop_.post(closeNow);
  loop_.postDelayed(engine::kCloseListenersGrace, closeNow);
}

void WebView2Window::onProcessFailed(ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
  if (finished_ || FAILED(args->get_ProcessFailedKind(&kind))) return;
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      return fail("the web engine ended unexpectedly");
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      // A till never keeps a dead page: the shell page comes back.
      std::cerr << "the page of the web view crashed; it is loaded again" << std::endl;
      if (host_) host_->loadShellPage();
      return;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      // Its renderer still hears this on a thread of its own and crashes, which brings the shell page back.
      std::cerr << "the page of the web view stopped responding; it is ended and loaded again" << std::endl;
      if (host_) channel_->send("Page.crash", {}, host_->page().sessionId);
      return;
    default:
      // A framed document's process is the protocol's to report (Inspector.targetCrashed); the runtime starts
      // its helper processes again by itself.
      return;
  }
}

void WebView2Window::showFieldMenu(const engine::FieldState& field,
                                   std::function<void(std::optional<engine::FieldAction>)> chosen) {
  loop_.post([this, field, chosen = std::move(chosen), alive = whileAlive_.token()] {
    std::optional<engine::FieldAction> taken;
    if (!alive.expired() && !finished_ && mainWindow_) {
      fieldMenuShown_ = true;
      taken = trackFieldMenu(mainWindow_->handle(), field);
      // The host's tasks ran meanwhile, and may have closed this window: then nothing of it is touched.
      if (!alive.expired()) fieldMenuShown_ = false;
    }
    chosen(taken);
  });
}

void WebView2Window::fail(const std::string& reason) {
  if (finished_) return;
  finished_ = true;
  if (events_.failed) events_.failed(reason);
}

void WebView2Window::evaluate(const std::string& script, const std::string& frameId,
                              std::function<void(Result<std::string>)> done) {
  REQUIRE_MAIN_THREAD(mainThread_);
  if (!host_) return done(Error{"the web view is not ready"});
  host_->evaluate(script, frameId, std::move(done));
}

std::vector<FrameInfo> WebView2Window::frames() const {
  REQUIRE_MAIN_THREAD(mainThread_);
  return host_ ? host_->frames() : std::vector<FrameInfo>{};
}

void WebView2Window::status(std::function<void(Result<WindowStatus>)> done) {
  REQUIRE_MAIN_THREAD(mainThread_);
  if (!mainWindow_) return done(Error{"the window is closed"});
  done(mainWindow_->status());
}

void WebView2Window::perform(WindowAction action, std::function<void(Result<Unit>)> done) {
  REQUIRE_MAIN_THREAD(mainThread_);
  if (!mainWindow_) return done(Error{"the window is closed"});
  static constexpr std::pair<WindowAction, int> kShow[] = {{WindowAction::Show, SW_SHOW},
                                                           {WindowAction::Hide, SW_HIDE},
                                                           {WindowAction::Minimize, SW_MINIMIZE},
                                                           {WindowAction::Maximize, SW_MAXIMIZE},
                                                           {WindowAction::Unmaximize, SW_RESTORE}};
  HWND window = mainWindow_->handle();
  for (const auto& [shown, command] : kShow)
    if (shown == action) ShowWindow(window, command);
  if (action == WindowAction::BringToFront && IsIconic(window)) ShowWindow(window, SW_RESTORE);
  if (action == WindowAction::BringToFront || action == WindowAction::Focus) {
    SetForegroundWindow(window);
    SetFocus(window);
  }
  if (action == WindowAction::ToggleDevTools) {
    if (!webView_.devTools) return done(Error{"developer tools are not available in this build"});
    if (!view_) return done(Error{"the web view is not ready"});
    view_->OpenDevToolsWindow();
  }
  done(Unit{});
}

void WebView2Window::answerBusyFrames(BusyFrameChoice choice) {
  REQUIRE_MAIN_THREAD(mainThread_);
  if (host_) host_->answerBusyFrames(choice);
}

void WebView2Window::setTitle(const std::string& title) {
  REQUIRE_MAIN_THREAD(mainThread_);
  if (mainWindow_) mainWindow_->setTitle(title);
}

std::uintptr_t WebView2Window::nativeHandle() const {
  REQUIRE_MAIN_THREAD(mainThread_);
  return mainWindow_ ? reinterpret_cast<std::uintptr_t>(mainWindow_->handle()) : 0;
}

void WebView2Window::close() {
  REQUIRE_MAIN_THREAD(mainThread_);
  finished_ = true;
  release();
}

void WebView2Window::release() {
  // Before the channel's close answers what it still waits for: a held download is let go of unsaved, unreported.
  downloads_.reset();
  // A field menu open over the window closes with it, taking nothing.
  if (std::exchange(fieldMenuShown_, false)) EndMenu();
  if (channel_) channel_->close("the window is closed");
  host_.reset();
  policies_.reset();
  if (view_) {
    view_->remove_ProcessFailed(processFailed_);
    view_.Reset();
  }
  channel_.reset();
  for (HWND window : std::exchange(dropWindows_, {}))
    if (IsWindow(window)) RevokeDragDrop(window);
  dropTarget_.Reset();
  // The controller is closed before the environment it came from goes.
  if (controller_) {
    controller_->Close();
    controller_.Reset();
  }
  environment_.Reset();
  mainWindow_.reset();
}

WebView2Window::~WebView2Window() {
  finished_ = true;
  release();
}

}  // namespace palumeno::platform::windowsos
