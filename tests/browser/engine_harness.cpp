/*
 * Runs a window and its event loop on a second thread and lets the test thread drive them by
 * blocking calls. A call that touches the window posts a task to the loop and waits on a future
 * for the result, so the window is used on the loop's thread. News goes the other way through
 * callbacks that store loads, messages and the exit status under one mutex and wake the waiting
 * test through one condition variable. Both constructors end by starting the thread, and their
 * classes' destructors stop and join it while the members it uses still exist.
 */
#include "engine_harness.hpp"

#include <cstdlib>
#include <future>
#include <memory>
#include <stdexcept>

namespace palumeno::testing {

// With a null site the engine keeps its ordinary host lookup and certificate checks, and just the
// headless choice is made here.
platform::linuxos::EngineOptions testEngineOptions(const HostedSite* site) {
  platform::linuxos::EngineOptions options;
  // The desktop registration of the drop tests shows the engine on its X server.
  options.headless = getenv("PALUMENO_TEST_HEADFUL") == nullptr;
  if (site) {
    std::string port = std::to_string(site->port());
    options.hostResolverRules.push_back("MAP " + std::string(hostConfig().serviceHost) + " 127.0.0.1:" + port);
    options.hostResolverRules.push_back("MAP " + std::string(kOtherSiteHost) + " 127.0.0.1:" + port);
    options.extraSwitches.push_back("--ignore-certificate-errors-spki-list=" + site->spki());
    // The loopback site plays a public one, as the real service is.
    options.extraSwitches.push_back("--ip-address-space-overrides=127.0.0.1:" + port + "=public");
  }
  return options;
}

namespace {
// The profile folder follows XDG_DATA_HOME, so each test gets its own.
const std::filesystem::path& useDataHome(const std::filesystem::path& dataHome) {
  // The variable belongs to the whole process and the last argument overwrites an earlier value,
  // so the newest host decides the folder for any later reader.
  setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
  return dataHome;
}
}  // namespace

// The comma expression in the initializer of windows_ sets the data folder before the window
// system is constructed. Options passed as `engine` replace the ones made from `site` entirely, so
// a caller who still needs the site's rules must start from testEngineOptions(site).
HostUnderTest::HostUnderTest(const HostedSite* site, const std::filesystem::path& dataHome,
                             const PermissionTable& permissions, std::vector<Plugin> extraPlugins,
                             const HostConfig& config, platform::System* system,
                             std::optional<platform::linuxos::EngineOptions> engine)
    : system_(system ? *system : ownSystem_),
      windows_((useDataHome(dataHome), loop_), engine ? std::move(*engine) : testEngineOptions(site)),
      app_(config, PlatformServices{loop_, windows_, dialogs_, system_}, permissions) {
  for (auto& plugin : extraPlugins) app_.addPlugin(std::move(plugin));
  // Set before the thread starts, so the first load cannot be missed.
  app_.onPageLoaded = [this](const std::string& url) { recordLoad(url); };
  start([this] { return app_.run(); });
}

// The window is created, used and destroyed on the harness's thread. The status tells how it
// ended: 0 when closed or stopped, 1 when it reported a failure, 2 when it could not be created.
WindowUnderTest::WindowUnderTest(platform::linuxos::EngineOptions options, platform::WebViewSpec webView)
    : windows_(loop_, std::move(options)) {
  start([this, webView = std::move(webView)]() mutable {
    platform::WindowEvents events;
    events.loaded = [this](const std::string& url) { recordLoad(url); };
    events.message = [this](const platform::PageMessage& message) {
      std::lock_guard lock(mutex_);
      messages_.push_back(message);
      changed_.notify_all();
    };
    // The reason is stored before the loop is told to quit, so a test that has seen status 1 can
    // already read it.
    events.failed = [this](const std::string& reason) {
      std::lock_guard lock(mutex_);
      failure_ = reason;
      loop_.quit(1);
    };
    events.closed = [this] { loop_.quit(0); };
    auto opened = windows_.createWindow(hostConfig().windows.front(), std::move(webView), std::move(events));
    if (!opened) return 2;
    window_ = std::move(*opened);
    int status = loop_.run();
    // Destroyed here rather than with the object, which would happen on the test's thread. Tasks
    // that find window() null afterwards report that there is no window.
    window_.reset();
    return status;
  });
}

std::vector<platform::PageMessage> WindowUnderTest::messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

bool WindowUnderTest::waitForMessages(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return messages_.size() >= count; });
}

std::optional<std::string> WindowUnderTest::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

void EngineHarness::start(std::function<int()> body) {
  // The status is published once the body has returned, and the notification also wakes a test
  // that is waiting for loads.
  thread_ = std::thread([this, body = std::move(body)] {
    int status = body();
    std::lock_guard lock(mutex_);
    status_ = status;
    changed_.notify_all();
  });
}

void EngineHarness::recordLoad(const std::string& url) {
  std::lock_guard lock(mutex_);
  loadedUrls_.push_back(url);
  changed_.notify_all();
}

// A second call finds nothing to join and returns the same status. After the join no other thread
// writes status_, so it is read without the lock; -1 means that no thread ever ran.
int EngineHarness::stop() {
  if (thread_.joinable()) {
    // A limit of zero merely looks whether the body has already ended; if not, the quit is posted
    // so that it runs on the loop's own thread.
    if (!waitForExit(0ms)) loop_.post([this] { loop_.quit(0); });
    thread_.join();
  }
  return status_.value_or(-1);
}

std::optional<int> EngineHarness::waitForExit(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, limit, [this] { return status_.has_value(); });
  return status_;
}

bool EngineHarness::waitForLoads(int count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // An ended program stops the wait early, since no more loads can come, and the second comparison
  // then tells success from that ending. The count is a total: after one load, waiting for 2 means
  // waiting for one more.
  return changed_.wait_for(lock, limit, [&] { return static_cast<int>(loadedUrls_.size()) >= count || status_; }) &&
         static_cast<int>(loadedUrls_.size()) >= count;
}

int EngineHarness::loads() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(loadedUrls_.size());
}

std::vector<std::string> EngineHarness::loadedUrls() const {
  std::lock_guard lock(mutex_);
  return loadedUrls_;
}

// Must not be called on the loop's thread, which would then wait for itself until the time runs
// out. An exception thrown by the task is thrown again here, in the caller.
template <typename F>
auto EngineHarness::onLoop(F task) -> decltype(task()) {
  // Shared with the loop: a task that runs after the wait has given up must still find it.
  auto packaged = std::make_shared<std::packaged_task<decltype(task())()>>(std::move(task));
  auto result = packaged->get_future();
  loop_.post([packaged] { (*packaged)(); });
  if (result.wait_for(20s) != std::future_status::ready) throw std::runtime_error("the host's loop does not answer");
  return result.get();
}

Result<nlohmann::json> EngineHarness::eval(const std::string& script, const std::string& frameId,
                                           std::chrono::milliseconds limit) {
  // The script's answer arrives in a later callback, so onLoop, which returns as soon as its task
  // does, would not be enough. The callback shares the promise, so an answer after the time limit
  // still has somewhere to go.
  auto promise = std::make_shared<std::promise<Result<std::string>>>();
  auto future = promise->get_future();
  loop_.post([this, script, frameId, promise] {
    if (!window()) return promise->set_value(Error{"no window yet"});
    window()->evaluate(script, frameId, [promise](Result<std::string> r) { promise->set_value(std::move(r)); });
  });
  if (future.wait_for(limit) != std::future_status::ready) return Error{"the script did not finish"};
  Result<std::string> text = future.get();
  if (!text) return Error{text.error()};
  return nlohmann::json::parse(*text);
}

// The script runs at least once, even with a limit of zero. Errors count as "not yet", which
// carries the wait across page loads, and the value must be the JSON boolean: 1 or "true" does not
// end it. The limit decides whether another try begins, not how long a running one may take.
bool EngineHarness::waitUntil(const std::string& script, std::chrono::milliseconds limit, const std::string& frameId) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    auto value = eval(script, frameId);
    if (value && *value == true) return true;
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

std::vector<platform::FrameInfo> EngineHarness::frames() {
  return onLoop([&] { return window() ? window()->frames() : std::vector<platform::FrameInfo>{}; });
}

std::optional<std::string> EngineHarness::frameWithUrl(const std::string& prefix, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    // The frames are listed anew in each round, because a navigation or restart may have replaced
    // the one found before.
    auto found = onLoop([&]() -> std::optional<std::string> {
      if (!window()) return std::nullopt;
      for (const auto& frame : window()->frames())
        if (frame.url.starts_with(prefix)) return frame.id;
      return std::nullopt;
    });
    // A frame is of use once its document can run scripts.
    if (found && eval("true", *found)) return found;
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

void EngineHarness::setOffline(bool offline) {
  onLoop([&] {
    // The cast also gives null when there is no window, and the call then changes nothing.
    if (auto* chromium = dynamic_cast<platform::linuxos::ChromiumWindow*>(window())) chromium->setOffline(offline);
    return 0;
  });
}

Result<nlohmann::json> EngineHarness::commandInFrame(const std::string& frameId, const std::string& method,
                                                     nlohmann::json params, std::chrono::milliseconds limit) {
  auto promise = std::make_shared<std::promise<Result<nlohmann::json>>>();
  auto future = promise->get_future();
  loop_.post([this, frameId, method, params, promise] {
    auto* chromium = dynamic_cast<platform::linuxos::ChromiumWindow*>(window());
    if (!chromium) return promise->set_value(Error{"no window yet"});
    chromium->sendToFrame(frameId, method, params, [promise](const platform::linuxos::DevToolsReply& reply) {
      // A refusal by the engine becomes an Error with its own text, distinct from the one for a
      // missing answer.
      promise->set_value(reply.ok ? Result<nlohmann::json>(reply.result) : Result<nlohmann::json>(Error{reply.error}));
    });
  });
  if (future.wait_for(limit) != std::future_status::ready) return Error{"the command got no answer"};
  return future.get();
}

Result<nlohmann::json> EngineHarness::command(const std::string& method, nlohmann::json params) {
  return rawCommand(method, std::move(params), false);
}

Result<nlohmann::json> EngineHarness::browserCommand(const std::string& method, nlohmann::json params) {
  return rawCommand(method, std::move(params), true);
}

Result<nlohmann::json> EngineHarness::rawCommand(const std::string& method, nlohmann::json params, bool toBrowser) {
  auto promise = std::make_shared<std::promise<Result<nlohmann::json>>>();
  auto future = promise->get_future();
  loop_.post([this, method, params, toBrowser, promise] {
    auto* chromium = dynamic_cast<platform::linuxos::ChromiumWindow*>(window());
    if (!chromium) return promise->set_value(Error{"no window yet"});
    auto answered = [promise](const platform::linuxos::DevToolsReply& reply) {
      promise->set_value(reply.ok ? Result<nlohmann::json>(reply.result) : Result<nlohmann::json>(Error{reply.error}));
    };
    // The two ways differ just in the receiver; both report through the same callback.
    toBrowser ? chromium->sendToBrowser(method, params, answered) : chromium->sendToPage(method, params, answered);
  });
  if (future.wait_for(20s) != std::future_status::ready) return Error{"the command got no answer"};
  return future.get();
}

// Gives -1 while there is no window. A restarted engine has another process id, so ask again after
// a restart.
pid_t EngineHarness::enginePid() {
  return onLoop([&]() -> pid_t {
    auto* chromium = dynamic_cast<platform::linuxos::ChromiumWindow*>(window());
    return chromium ? chromium->enginePid() : -1;
  });
}

}  // namespace palumeno::testing
