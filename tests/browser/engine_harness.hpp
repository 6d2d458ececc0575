#pragma once
// The real engine, headless, driven in-process on a thread of its own; the test talks to the
// window through the same DevTools client the program uses.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "hosted_site.hpp"
#include "platform/linux/chromium_window.hpp"
#include "platform/linux/chromium_window_system.hpp"
#include "platform/linux/glib_event_loop.hpp"
#include "platform/linux/gtk_dialogs.hpp"
#include "platform/linux/linux_system.hpp"
#include "app/host_app.hpp"
#include "temp_folder.hpp"

namespace palumeno::testing {

using namespace std::chrono_literals;

// Engine options that send the service host to the loopback site and trust its certificate.
platform::linuxos::EngineOptions testEngineOptions(const HostedSite* site);

// A web view window run on a thread of its own, as the program's main thread would run it.
class EngineHarness {
 public:
  virtual ~EngineHarness() = default;

  // Waits until the top page has fired its load event `count` times in all.
  bool waitForLoads(int count, std::chrono::milliseconds limit = 30s);
  int loads() const;
  std::vector<std::string> loadedUrls() const;

  // Runs a script in a frame (the top document when empty) and returns its JSON value.
  Result<nlohmann::json> eval(const std::string& script, const std::string& frameId = {},
                              std::chrono::milliseconds limit = 20s);
  // Polls a script until it yields true.
  bool waitUntil(const std::string& script, std::chrono::milliseconds limit = 10s, const std::string& frameId = {});
  // The id of the first frame whose URL starts with the prefix; waits until its document runs scripts.
  std::optional<std::string> frameWithUrl(const std::string& prefix, std::chrono::milliseconds limit = 10s);
  // Every frame the window knows of now.
  std::vector<platform::FrameInfo> frames();
  void setOffline(bool offline);
  // A raw DevTools command on the top page's session.
  Result<nlohmann::json> command(const std::string& method, nlohmann::json params = nlohmann::json::object());
  // The same to the engine itself, on no session.
  Result<nlohmann::json> browserCommand(const std::string& method, nlohmann::json params = nlohmann::json::object());
  // The same on the session of a frame's document, waiting at most `limit` for the reply.
  Result<nlohmann::json> commandInFrame(const std::string& frameId, const std::string& method,
                                        nlohmann::json params = nlohmann::json::object(),
                                        std::chrono::milliseconds limit = 20s);
  pid_t enginePid();
  // Waits for the program to end by itself and returns its status.
  std::optional<int> waitForExit(std::chrono::milliseconds limit);
  // Ends the loop and returns the status it ended with.
  int stop();

 protected:
  // Runs `body` (which runs the loop and returns a status) on the harness's thread.
  void start(std::function<int()> body);
  void recordLoad(const std::string& url);
  Result<nlohmann::json> rawCommand(const std::string& method, nlohmann::json params, bool toBrowser);
  virtual platform::WebViewWindow* window() = 0;
  template <typename F>
  auto onLoop(F task) -> decltype(task());

  platform::linuxos::GlibEventLoop loop_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;

 private:
  std::thread thread_;
  std::vector<std::string> loadedUrls_;
  std::optional<int> status_;
};

// The real program, from start-up on.
class HostUnderTest final : public EngineHarness {
 public:
  // `config` and `system` replace the build's configuration and this machine's system when given, and
  // `engine` the engine options made for `site`.
  HostUnderTest(const HostedSite* site, const std::filesystem::path& dataHome,
                const PermissionTable& permissions = permissionTable(), std::vector<Plugin> extraPlugins = {},
                const HostConfig& config = hostConfig(), platform::System* system = nullptr,
                std::optional<platform::linuxos::EngineOptions> engine = std::nullopt);
  ~HostUnderTest() override { stop(); }
  const std::string& invokeKey() const { return app_.invokeKey(); }

 private:
  platform::WebViewWindow* window() override { return app_.window(); }

  platform::linuxos::LinuxSystem ownSystem_;
  platform::System& system_;
  platform::linuxos::GtkDialogs dialogs_{system_};
  platform::linuxos::ChromiumWindowSystem windows_;
  HostApp app_;
};

// A bare window of the web view layer with a web view of the test's making.
class WindowUnderTest final : public EngineHarness {
 public:
  WindowUnderTest(platform::linuxos::EngineOptions options, platform::WebViewSpec webView);
  ~WindowUnderTest() override { stop(); }

  std::vector<platform::PageMessage> messages() const;
  // Waits until `count` messages have been posted by pages.
  bool waitForMessages(std::size_t count, std::chrono::milliseconds limit = 10s);
  std::optional<std::string> failure() const;

 private:
  platform::WebViewWindow* window() override { return window_.get(); }

  platform::linuxos::ChromiumWindowSystem windows_;
  std::unique_ptr<platform::WebViewWindow> window_;
  std::vector<platform::PageMessage> messages_;
  std::optional<std::string> failure_;
};

}  // namespace palumeno::testing
