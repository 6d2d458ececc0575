#include "app/host_app.hpp"

#include <cmath>
#include <iostream>
#include <tuple>

#include "assets/app_scheme.hpp"
#include "assets/asset_table.hpp"
#include "embedded/browser_keys_guard_script.hpp"
#include "embedded/context_menu_guard_script.hpp"
#include "embedded/zoom_guard_script.hpp"
#include "bridge/core/core_commands.hpp"
#include "bridge/host_events.hpp"
#include "bridge/page_scripts.hpp"
#include "services/process/exit_status.hpp"
#include "services/process/process_commands.hpp"
#include "app/busy_frame_commands.hpp"
#include "app/invoke_key.hpp"
#include "support/url.hpp"
#include "bridge/size_limits.hpp"

namespace palumeno {
// The bridge refuses what is longer than it takes with its own words: the host must keep at least that much.
static_assert(platform::kMaxPageText >= bridge::kMaxIncoming);
}  // namespace palumeno

namespace palumeno {

namespace {

// Developer tools are for the people who build the program: on in a debug build, off in any other, unless the
// configuration says otherwise.
#ifdef NDEBUG
constexpr bool kDevToolsByDefault = false;
#else
constexpr bool kDevToolsByDefault = true;
#endif

}  // namespace

std::string windowStartUrl(const WindowSpec& window) {
  std::string root = std::string(kAppOrigin) + "/";
  return window.url == "index.html" ? root : root + std::string(window.url);
}

HostApp::HostApp(const HostConfig& config, PlatformServices platform, const PermissionTable& permissions,
                 const AssetTable& assets)
    : config_(config), platform_(platform), permissions_(permissions), assets_(assets) {}

HostApp::~HostApp() = default;

void HostApp::addPlugin(Plugin plugin) { extraPlugins_.push_back(std::move(plugin)); }

Result<Unit> HostApp::buildBridge(const WindowSpec& window, const std::filesystem::path& profileDir) {
  auto lookup = [this] { return window_.get(); };
  pageLink_ = std::make_unique<WindowPageLink>(platform_.loop, lookup);
  windowControl_ = std::make_unique<WindowControlLink>(
      platform_.loop, lookup, [this] { stop(0); }, std::string(window.title));
  bridge::BridgeSettings settings{.invokeKey = invokeKey_,
                                  .appUrl = *parseUrl(windowStartUrl(window)),
                                  .privateSchemes = {"app", "ipc"},
                                  .permissions = &permissions_,
                                  .windowLabel = std::string(window.label),
                                  .webviewLabel = std::string(window.label)};
  bridge_ = std::make_unique<bridge::Bridge>(std::move(settings), *pageLink_);
  bridge::CoreContext core{.config = config_,
                           .window = *windowControl_,
                           .directories = {{"home", platform_.system.homeDir().string()},
                                           {"temp", platform_.system.tempDir().string()},
                                           {"localData", platform_.system.localDataDir().string()},
                                           {"appLocalData", profileDir.string()},
                                           {"appData", profileDir.string()}}};
  if (auto added = bridge::addCoreCommands(*bridge_, core); !added) return added;
  if (auto added = addServicePlugins(*bridge_, plugins_); !added) return added;
  // The shell page's answers on its busy notice go to the window on the main thread.
  auto answerBusyFrames = [this](platform::BusyFrameChoice choice) {
    platform_.loop.post([this, choice] {
      if (window_) window_->answerBusyFrames(choice);
    });
  };
  if (auto added = registerPlugin(*bridge_, Plugin::of(kBusyFrameGroup, busyFrameCommands(answerBusyFrames))); !added)
    return added;
  for (const auto& plugin : extraPlugins_)
    if (auto added = registerPlugin(*bridge_, plugin); !added) return added;
  return Unit{};
}

platform::WebViewSpec HostApp::webViewSpec(const WindowSpec& window) const {
  platform::WebViewSpec webView;
  webView.profileDir = window.dataDirectory ? std::filesystem::path(*window.dataDirectory)
                                            : platform_.system.localDataDir() / std::string(config_.appIdentifier);
  webView.engineSwitches.emplace_back(window.additionalBrowserArgs.value_or(kStandardEngineSwitches));
  webView.schemes.push_back({"app", [this](HttpRequest request, const std::string&, platform::Responder respond) {
                               respond(handleAppRequest(assets_, request));
                             }});
  webView.schemes.push_back(
      {"ipc", [this](HttpRequest request, const std::string& frameId, platform::Responder respond) {
         bridge_->onProtocolRequest(request, frameId, std::move(respond));
       }});
  bridge::PageScriptSettings scripts{
      invokeKey_, std::string(window.label), std::string(window.label), std::string(kAppOrigin), {}};
  for (const auto& plugin : plugins_.plugins())
    if (plugin.pageScript) scripts.pluginScripts.push_back(*plugin.pageScript);
  webView.documentScripts = bridge::pageScripts(scripts);
  if (!window.zoomHotkeysEnabled) {
    webView.isolatedScripts.emplace_back(embedded::zoom_guard_script);
    webView.engineSwitches.emplace_back("--disable-pinch");
  }
  webView.devTools = window.devtools.value_or(kDevToolsByDefault);
  // The shell page delegates these to the framed service; a till has nobody to answer a browser's prompt for them.
  webView.permissionGrants.push_back({std::string(kAppOrigin),
                                      "https://" + std::string(config_.serviceHost),
                                      {"camera", "microphone", "clipboard-read", "clipboard-write"}});
  webView.isolatedScripts.emplace_back(embedded::context_menu_guard_script);
  // Appended in place: GCC 12 warns falsely (-Wrestrict) on a chain of string additions here in a release build.
  std::string keysGuard = "(";
  keysGuard.append(embedded::browser_keys_guard_script).append(")(").append(webView.devTools ? "true" : "false");
  webView.isolatedScripts.push_back(keysGuard.append(");"));
  webView.patientOrigins.push_back("https://" + std::string(config_.serviceHost));
  webView.serviceStartUrl = "https://" + std::string(config_.serviceHost) + "/app";
  webView.startUrl = windowStartUrl(window);
  webView.iconPng = assets_.read("/icon.png").value_or(std::string());
  return webView;
}

int HostApp::run() {
  auto key = drawInvokeKey(platform_.system);
  if (!key) {
    std::cerr << "Failed to setup app: " << key.error() << std::endl;
    return 1;
  }
  invokeKey_ = *key;
  dialogLink_ = std::make_shared<WindowDialogLink>(platform_.loop, platform_.dialogs, [this] { return window_.get(); });
  plugins_ = servicePlugins(
      config_, platform_.system, [this](int status) { platform_.loop.post([this, status] { stop(status); }); },
      [this] {
        platform_.loop.post([this] {
          restartRequested_ = true;
          stop(process::kRestartStatus);
        });
      },
      dialogLink_, closing_.get_token());
  // A settings section that does not read stops the program before any window opens.
  if (auto configured = configurePlugins(plugins_, config_.pluginSettings); !configured) {
    std::cerr << "error while running " << config_.appName << " desktop: " << configured.error() << std::endl;
    return 1;
  }
  platform_.loop.post([this] { createMainWindow(); });
  int status = platform_.loop.run();
  // No later start is answered from here on: the window is going.
  callListener_.reset();
  // The loop's end has ended every wait of a worker on the window, and the stop ends every wait on the network;
  // the workers go first, as they may still be answering through it.
  closing_.request_stop();
  bridge_.reset();
  window_.reset();  // waits for the engine to end, which lets go of its own hold on the profile
  profileLock_.reset();
  // The mark decides, not the status: an end that the engine or the window reports in the same turn of the loop
  // does not undo a restart.
  if (restartRequested_) return startAgain();
  return process::reportedExitStatus(status);
}

int HostApp::startAgain() {
  auto program = platform_.system.fileToStartAgain();
  if (!program) {
    std::cerr << "could not start " << config_.appName << " again: its own file cannot be found" << std::endl;
    return 1;
  }
  if (auto started = platform_.system.startProgram(program->string(), platform_.system.programArguments()); !started) {
    std::cerr << "could not start " << config_.appName << " again: " << started.error() << std::endl;
    return 1;
  }
  return 0;
}

void HostApp::createMainWindow() {
  const WindowSpec* main = nullptr;
  for (const auto& window : config_.windows)
    if (window.create) main = &window;
  if (!main) return stop(0);

  platform::WebViewSpec webView = webViewSpec(*main);
  const std::string name(config_.appName);
  // Two programs on one profile would fight over it; the first one keeps it.
  auto lock = platform_.system.lockFolder(webView.profileDir);
  if (!lock)
    return stop(1, name + " cannot use its profile folder " + webView.profileDir.string() + ": " + lock.error());
  if (!*lock) {
    // Whoever starts it again is looking for the till: the running one shows itself.
    if (auto called = platform_.system.callRunningProgram(webView.profileDir); !called)
      return stop(1, name + " is already running, but " + called.error() + "; close it before starting it again.");
    return stop(0, name + " is already running; its window is brought to the front.");
  }
  profileLock_ = std::move(*lock);
  auto listener =
      platform_.system.listenForCalls(webView.profileDir, [this] { platform_.loop.post([this] { bringToFront(); }); });
  // The till runs all the same; a later start cannot bring it forward.
  if (!listener) std::cerr << "a later start cannot reach this one: " << listener.error() << std::endl;
  if (listener) callListener_ = std::move(*listener);

  if (!platform_.windows.engineInstalled()) {
    platform_.dialogs.showMessage(platform_.windows.missingEngineNotice(),
                                  [this] { stop(1, "Failed to setup app: no web engine is installed"); });
    return;
  }

  // A service whose commands do not match its declaration is a fault of this build: no till starts without it.
  if (auto built = buildBridge(*main, webView.profileDir); !built)
    return stop(1, "Failed to setup app: " + built.error());
  mainWindow_ = main;
  openWindow(*main);
}

void HostApp::bringToFront() {
  // A window still opening comes to the front by itself.
  if (window_) window_->perform(platform::WindowAction::BringToFront, [](Result<Unit>) {});
}

void HostApp::openWindow(const WindowSpec& window) {
  auto opened = platform_.windows.createWindow(window, webViewSpec(window), windowEvents());
  if (!opened) return stop(1, "Failed to setup app: " + opened.error());
  window_ = std::move(*opened);
}

void HostApp::onEngineFailed(const std::string& reason) {
  if (!engineRestarts_.allowsRestart(RestartBudget::Clock::now())) {
    std::cerr << "the web view ended: " << reason << std::endl;
    platform::MessageDialogSpec notice{"Error", platform::DialogIcon::Error,
                                       std::string(config_.appName) +
                                           " stopped: its web engine failed three times in a minute.\n\n"
                                           "Start it again. If this keeps happening, restart the computer."};
    platform_.dialogs.showMessage(notice, [this] { stop(1); });
    return;
  }
  std::cerr << "the web view ended: " << reason << "; it is started again" << std::endl;
  // Not from inside the failed window's own report: it is ended first, with whatever is left of its engine.
  platform_.loop.post([this] {
    window_.reset();
    // The new engine's frames are new ones: nothing kept for the old ones can reach a page any more.
    bridge_->forgetAllFrames();
    WindowSpec again = *mainWindow_;
    if (placement_.position) {
      std::tie(again.x, again.y) = *placement_.position;
      again.center = false;
    }
    if (placement_.size) {
      again.width = static_cast<int>(std::lround(placement_.size->first / placement_.scale));
      again.height = static_cast<int>(std::lround(placement_.size->second / placement_.scale));
    }
    openWindow(again);
  });
}

platform::WindowEvents HostApp::windowEvents() {
  platform::WindowEvents events;
  events.message = [this](const platform::PageMessage& message) {
    bridge_->onPageMessage(message.text, message.sourceUrl, message.frameId, message.tooLarge);
  };
  events.shown = [this] { running_ = true; };
  events.loaded = [this](const std::string& url) {
    if (onPageLoaded) onPageLoaded(url);
  };
  // The shell page shows its notice and tries again by itself; it learns of the failure only from here, as the
  // framed document's error page is not its to see.
  events.frameUnreachable = [this](const std::string& url) { tellShell("palumeno:frame-unreachable", url); };
  // The service answered the till's start page with an error, with nothing or not at all: the shell page covers
  // it with its notice and asks again after the service's Retry-After, or after a pause of its own.
  events.serviceFault = [this](const platform::ServiceFault& fault) {
    tellShell("palumeno:service-fault", fault.retryAfter ? std::to_string(fault.retryAfter->count()) : "");
  };
  events.serviceStarted = [this] { tellShell("palumeno:service-started"); };
  // A busy hosted application is covered by the shell's notice rather than ended: it may hold an open sale.
  events.frameBusy = [this](const std::string&) { tellShell("palumeno:frame-busy"); };
  events.frameAnswering = [this](const std::string&) { tellShell("palumeno:frame-answering"); };
  events.frameGone = [this](const std::string& frameId) { bridge_->forgetFrame(frameId); };
  events.closed = [this] { stop(0); };
  // An engine that never showed the shell page is not worth another try; one that did is started again, however
  // far the framed service had loaded.
  events.failed = [this](const std::string& reason) {
    if (!running_) return stop(1, "Failed to setup app: " + reason);
    onEngineFailed(reason);
  };
  // File drags never reach the pages' own handlers; pages that want them listen for these events.
  events.fileDrag = [this](const platform::FileDrag& drag) {
    using Kind = platform::FileDrag::Kind;
    const Kind kind = drag.kind;
    const char* name = kind == Kind::Enter  ? bridge::host_event::kDragEnter
                       : kind == Kind::Over ? bridge::host_event::kDragOver
                       : kind == Kind::Drop ? bridge::host_event::kDragDrop
                                            : bridge::host_event::kDragLeave;
    bridge::Json payload;
    if (kind == Kind::Enter || kind == Kind::Drop) payload["paths"] = drag.paths;
    if (kind != Kind::Leave) payload["position"] = {{"x", drag.x}, {"y", drag.y}};
    bridge_->events().emit(name, payload);
  };
  events.windowChanged = [this](const platform::WindowChange& change) {
    using Kind = platform::WindowChange::Kind;
    if (change.kind == Kind::Moved) placement_.position = {change.x, change.y};
    if (change.kind == Kind::Resized || change.kind == Kind::ScaleChanged)
      placement_.size = {change.width, change.height};
    if (change.kind == Kind::ScaleChanged && change.scaleFactor > 0) placement_.scale = change.scaleFactor;
    switch (change.kind) {
      case Kind::Resized:
        return bridge_->events().emit(bridge::host_event::kResize,
                                      {{"width", change.width}, {"height", change.height}});
      case Kind::Moved:
        return bridge_->events().emit(bridge::host_event::kMove, {{"x", change.x}, {"y", change.y}});
      case Kind::Focused:
        return bridge_->events().emit(bridge::host_event::kFocus, nullptr);
      case Kind::Blurred:
        return bridge_->events().emit(bridge::host_event::kBlur, nullptr);
      case Kind::CloseRequested:
        return bridge_->events().emit(bridge::host_event::kCloseRequested, nullptr);
      case Kind::Destroyed:
        return bridge_->events().emit(bridge::host_event::kDestroyed, nullptr);
      case Kind::ScaleChanged:
        return bridge_->events().emit(
            bridge::host_event::kScaleChange,
            {{"scaleFactor", change.scaleFactor}, {"size", {{"width", change.width}, {"height", change.height}}}});
      case Kind::ThemeChanged:
        return bridge_->events().emit(bridge::host_event::kThemeChanged, change.dark ? "dark" : "light");
    }
  };
  return events;
}

void HostApp::tellShell(const std::string& event, const std::string& detail) {
  if (!window_) return;
  window_->evaluate("window.dispatchEvent(new CustomEvent(" + bridge::jsonText(bridge::Json(event)) +
                        ", {detail: " + bridge::jsonText(bridge::Json(detail)) + "}))",
                    "", [](Result<std::string>) {});
}

void HostApp::stop(int status, const std::string& message) {
  if (!message.empty()) std::cerr << message << std::endl;
  platform_.loop.quit(status);
}

}  // namespace palumeno
