#pragma once
// Start-up, run and the exit paths: wires the fixed configuration, the built-in assets and the
// platform together and owns nothing else.
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <string>

#include "assets/asset_table.hpp"
#include "bridge/bridge.hpp"
#include "config/host_config.hpp"
#include "app/program_permissions.hpp"
#include "app/window_links.hpp"
#include "app/platform_services.hpp"
#include "app/plugin_registry.hpp"
#include "app/restart_budget.hpp"

namespace palumeno {

class HostApp {
 public:
  // `assets` is what the app scheme serves; benchmarks give a table with assets of their own.
  HostApp(const HostConfig& config, PlatformServices platform, const PermissionTable& permissions = permissionTable(),
          const AssetTable& assets = builtInAssets());
  ~HostApp();

  // Runs the program to its end and returns its exit status; fatal paths write one line to stderr.
  int run();

  // A plugin beyond the service plugins, registered after them (tests use it); before run() only.
  void addPlugin(Plugin plugin);

  // Observers for tests and benchmarks.
  std::function<void(const std::string& url)> onPageLoaded;
  platform::WebViewWindow* window() const { return window_.get(); }
  const std::string& invokeKey() const { return invokeKey_; }

 private:
  void createMainWindow();
  // Opens the window and its engine; again, in the same place, after the engine failed.
  void openWindow(const WindowSpec& window);
  // A later start of the program asked for the till.
  void bringToFront();
  // Dispatches a window event to the shell page, with a text as its detail.
  void tellShell(const std::string& event, const std::string& detail = {});
  platform::WindowEvents windowEvents();
  void onEngineFailed(const std::string& reason);
  void stop(int status, const std::string& message = {});
  // Starts this program again with its own arguments, once everything of this run has let go of the profile.
  int startAgain();
  platform::WebViewSpec webViewSpec(const WindowSpec& window) const;
  Result<Unit> buildBridge(const WindowSpec& window, const std::filesystem::path& profileDir);

  const HostConfig& config_;
  PlatformServices platform_;
  const PermissionTable& permissions_;
  const AssetTable& assets_;
  std::string invokeKey_;
  PluginRegistry plugins_;
  std::vector<Plugin> extraPlugins_;
  std::unique_ptr<WindowPageLink> pageLink_;
  std::unique_ptr<WindowControlLink> windowControl_;
  std::shared_ptr<WindowDialogLink> dialogLink_;
  std::unique_ptr<bridge::Bridge> bridge_;
  std::unique_ptr<platform::System::FolderLock> profileLock_;
  std::unique_ptr<platform::System::CallListener> callListener_;
  std::unique_ptr<platform::WebViewWindow> window_;
  bool running_ = false;
  const WindowSpec* mainWindow_ = nullptr;
  // Where the window was last seen, to put it back there when its engine is started again.
  struct Placement {
    std::optional<std::pair<int, int>> position;
    std::optional<std::pair<int, int>> size;  // the inner area, physical pixels
    double scale = 1.0;
  } placement_;
  RestartBudget engineRestarts_{3, std::chrono::seconds(60)};
  bool restartRequested_ = false;  // main thread only
  // Tripped once the loop has ended: every transfer still under way ends at once, so that no worker holds up the
  // program's end, the profile's release or the next start.
  std::stop_source closing_;
};

// The window's address as the web view sees it: index.html is the app origin's root.
std::string windowStartUrl(const WindowSpec& window);

}  // namespace palumeno
