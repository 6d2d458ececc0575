/*
 * Runs the program around a single main window and turns whatever ends it into an exit status.
 * run() draws the invoke key, queues the window's creation and enters the event loop; from then
 * on, page and window events arrive as callbacks that may call stop(), which quits the loop.
 * Control then returns to run(), which releases the window and the profile lock.
 */
#include "src/lib/host_app.hpp"

#include <iostream>

#include "assets/app_scheme.hpp"
#include "assets/asset_table.hpp"
#include "embedded/zoom_guard_script.hpp"
#include "src/lib/invoke_key.hpp"

namespace palumeno {

std::string windowStartUrl(const WindowSpec& window) {
  std::string root = std::string(kAppOrigin) + "/";
  // The index page is served from the bare root, so "index.html" gives the origin plus "/", while
  // "a.html" gives the origin plus "/a.html".
  return window.url == "index.html" ? root : root + std::string(window.url);
}

HostApp::HostApp(const HostConfig& config, PlatformServices platform) : config_(config), platform_(platform) {}

HostApp::~HostApp() = default;

platform::WebViewSpec HostApp::webViewSpec(const WindowSpec& window) const {
  platform::WebViewSpec spec;
  spec.profileDir = window.dataDirectory ? std::filesystem::path(*window.dataDirectory)
                                         : platform_.system.localDataDir() / std::string(config_.appIdentifier);
  // A window's own arguments replace the standard switches instead of adding to them.
  spec.engineSwitches.emplace_back(window.additionalBrowserArgs.value_or(kStandardEngineSwitches));
  spec.schemes.push_back({"app", [](HttpRequest request, platform::Responder respond) {
                            respond(handleAppRequest(builtInAssets(), request));
                          }});
  if (!window.zoomHotkeysEnabled) {
    spec.isolatedScripts.emplace_back(embedded::zoom_guard_script);
    spec.engineSwitches.emplace_back("--disable-pinch");
  }
  spec.startUrl = windowStartUrl(window);
  return spec;
}

int HostApp::run() {
  auto key = drawInvokeKey(platform_.system);
  if (!key) {
    std::cerr << "Failed to setup app: " << key.error() << std::endl;
    return 1;
  }
  invokeKey_ = *key;
  plugins_ = servicePlugins();
  // Posted before the loop starts, so creation happens inside it and an early stop() has a running
  // loop to quit.
  platform_.loop.post([this] { createMainWindow(); });
  int status = platform_.loop.run();
  // The window goes before the lock, so the profile stays reserved until nothing here uses it.
  window_.reset();
  profileLock_.reset();
  return status;
}

void HostApp::createMainWindow() {
  const WindowSpec* main = nullptr;
  // With several windows marked for creation, the last one wins.
  for (const auto& window : config_.windows)
    if (window.create) main = &window;
  if (!main) return stop(0);

  platform::WebViewSpec spec = webViewSpec(*main);
  // Two programs on one profile would fight over it; the first one keeps it.
  profileLock_ = platform_.system.lockFolder(spec.profileDir);
  if (!profileLock_)
    return stop(1, std::string(config_.appName) + " is already running; close it before starting it again.");

  if (!platform_.windows.engineInstalled()) {
    platform_.dialogs.showMessage(platform_.windows.missingEngineNotice(),
                                  [this] { stop(1, "Failed to setup app: no web engine is installed"); });
    return;
  }

  platform::WindowEvents events;
  events.loaded = [this](const std::string& url) {
    running_ = true;
    if (onPageLoaded) onPageLoaded(url);
  };
  events.closed = [this] { stop(0); };
  events.failed = [this](const std::string& reason) {
    // Until a first page has loaded, a failure is reported as a failed start.
    stop(1, (running_ ? "the web view ended: " : "Failed to setup app: ") + reason);
  };
  auto window = platform_.windows.createWindow(*main, std::move(spec), std::move(events));
  if (!window) return stop(1, "Failed to setup app: " + window.error());
  window_ = std::move(*window);
}

void HostApp::stop(int status, const std::string& message) {
  if (!message.empty()) std::cerr << message << std::endl;
  platform_.loop.quit(status);
}

}  // namespace palumeno
