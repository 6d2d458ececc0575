// The window is a till, not a browser, whatever keys a cashier presses: the keys that would open another window,
// a tab, one of the browser's own pages or managers, or a file dialog open nothing, whether the shell page or the
// framed service has the keyboard, and the page still sees each key. Developer tools open only where the
// configuration (by default the build) allows them.
//
// Keys are pressed for real with xdotool, through the X server, where the engine's own shortcuts listen: the
// desktop registration runs these under Xvfb with the engine shown (PALUMENO_TEST_HEADFUL); elsewhere they are
// skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>

#include "framed_service_test_base.hpp"
#include "x_display.hpp"

namespace palumeno::testing {
namespace {

using json = nlohmann::json;

// What each opens in a browser.
const std::vector<std::pair<std::string, std::string>> kBrowserKeys = {
    {"ctrl+n", "a new window"},
    {"ctrl+shift+n", "an incognito window"},
    {"ctrl+t", "a new tab"},
    {"ctrl+shift+t", "a closed tab again"},
    {"ctrl+h", "the history"},
    {"ctrl+j", "the downloads"},
    {"ctrl+u", "the page's source"},
    {"ctrl+d", "the bookmark bubble"},
    {"ctrl+shift+o", "the bookmarks"},
    {"ctrl+shift+Delete", "the settings"},
    {"shift+Escape", "the task manager"},
    {"alt+f", "the browser's menu"},
    {"ctrl+o", "a file dialog"},
    {"ctrl+s", "a save dialog"},
};
const std::vector<std::string> kDevToolsKeys = {"F12", "ctrl+shift+i", "ctrl+shift+j", "ctrl+shift+c"};

// How long a press has to show a window once the page has seen the key. The engine acts on its shortcuts as soon
// as the page leaves a key unhandled.
constexpr auto kWatch = 1500ms;

class BrowserKeys : public FramedServiceTest {
 protected:
  void SetUp() override {
    if (!engineOnDisplay()) GTEST_SKIP() << "needs an X display and PALUMENO_TEST_HEADFUL";
    FramedServiceTest::SetUp();
  }

  // Starts the program again with developer tools allowed or not.
  void restartWithDevTools(bool allowed) {
    restartWithWindow([allowed](WindowSpec& window) { window.devtools = allowed; });
  }

  std::vector<std::string> engineWindows() {
    std::istringstream found(xdotoolOutput({"search", "--onlyvisible", "--pid", std::to_string(host_->enginePid())}));
    std::vector<std::string> ids;
    for (std::string id; found >> id;) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  std::string till() {
    auto windows = engineWindows();
    EXPECT_EQ(windows.size(), 1u) << "the engine's windows before any key";
    return windows.empty() ? std::string("0") : windows.front();
  }

  // Counts the keys that reach each document.
  void countKeys() {
    const std::string count = "window.keys = 0; addEventListener('keydown', () => ++keys, true); true";
    ASSERT_TRUE(host_->eval(count));
    ASSERT_TRUE(host_->eval(count, framed_));
  }
  int keysSeen() {
    auto top = host_->eval("keys");
    auto inFrame = host_->eval("keys", framed_);
    return top && inFrame ? top->get<int>() + inFrame->get<int>() : -1;
  }

  // Gives the keyboard to the shell page or to the framed service, and checks that it is there.
  void keyboardOn(bool framedService) {
    auto moved = host_->eval(framedService ? "document.getElementById('pm').focus(); true"
                                           : "document.activeElement.blur(); window.focus(); true");
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_TRUE(host_->waitUntil(framedService ? "document.hasFocus()" : "!document.hasFocus()", 10s, framed_))
        << "the keyboard is not where the test put it";
  }

  // Presses a key on the till and waits for a page to see it; then the engine's windows for a while, and every
  // window that showed besides the till.
  std::vector<std::string> windowsAfter(const std::string& window, const std::string& key) {
    int before = keysSeen();
    EXPECT_EQ(xdotool({"windowfocus", "--sync", window}), 0);
    EXPECT_EQ(xdotool({"key", "--clearmodifiers", key}), 0);
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (keysSeen() <= before && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    EXPECT_GT(keysSeen(), before) << key << " did not reach the page";
    std::vector<std::string> shown;
    for (auto until = std::chrono::steady_clock::now() + kWatch; std::chrono::steady_clock::now() < until;) {
      for (const auto& id : engineWindows())
        if (id != window && std::find(shown.begin(), shown.end(), id) == shown.end()) shown.push_back(id);
      std::this_thread::sleep_for(20ms);
    }
    return shown;
  }

  // The window's own page asks for developer tools, as the shell's internal command does.
  json toggleDevTools() {
    auto answer = host_->eval(
        "window.__BRIDGE__.core.invoke('plugin:webview|internal_toggle_devtools').then(() => 'done', (e) => "
        "String(e))");
    return answer ? *answer : json("eval failed: " + answer.error());
  }
  bool waitForWindows(std::size_t count) {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (engineWindows().size() != count && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(100ms);
    return engineWindows().size() == count;
  }
};

TEST_F(BrowserKeys, OpenNothingWhereverTheKeyboardIs) {
  std::string window = till();
  countKeys();
  for (bool framedService : {false, true}) {
    SCOPED_TRACE(framedService ? "the framed service has the keyboard" : "the shell page has the keyboard");
    keyboardOn(framedService);
    for (const auto& [key, opens] : kBrowserKeys)
      EXPECT_EQ(windowsAfter(window, key), std::vector<std::string>{}) << key << " opened " << opens;
  }
  EXPECT_EQ(engineWindows(), std::vector<std::string>{window});
  auto stillThere = host_->eval("1 + 1", framed_);
  ASSERT_TRUE(stillThere) << stillThere.error();
  EXPECT_EQ(*stillThere, 2);
}

TEST_F(BrowserKeys, DeveloperToolsOpenOnlyWhereAllowed) {
  restartWithDevTools(false);
  std::string window = till();
  countKeys();
  for (bool framedService : {false, true}) {
    keyboardOn(framedService);
    for (const auto& key : kDevToolsKeys) EXPECT_EQ(windowsAfter(window, key), std::vector<std::string>{}) << key;
  }
  EXPECT_EQ(toggleDevTools(), "developer tools are not available in this build");
  // Should the engine open them all the same, they are closed as soon as it says so.
  auto page = host_->command("Target.getTargetInfo");
  ASSERT_TRUE(page) << page.error();
  auto opened = host_->browserCommand("Target.openDevTools", {{"targetId", (*page)["targetInfo"]["targetId"]}});
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_TRUE(waitForWindows(1)) << "developer tools stayed open";

  restartWithDevTools(true);
  window = till();
  countKeys();
  // F12 opens them in a window of their own; F12 there closes them again.
  ASSERT_EQ(windowsAfter(window, "F12").size(), 1u) << "F12 did not open developer tools";
  std::string devTools;
  for (const auto& id : engineWindows())
    if (id != window) devTools = id;
  ASSERT_FALSE(devTools.empty()) << "the developer tools' window closed by itself";
  // Their window is shown before their own page has loaded, and a key that comes before it is lost: F12 is
  // pressed again, in their window, for as long as it is there.
  bool closed = false;
  for (int press = 0; press < 3 && !closed; ++press) {
    const auto windows = engineWindows();
    if (std::find(windows.begin(), windows.end(), devTools) == windows.end()) break;
    ASSERT_EQ(xdotool({"windowfocus", "--sync", devTools}), 0);
    ASSERT_EQ(xdotool({"key", "--clearmodifiers", "F12"}), 0);
    closed = waitForWindows(1);
  }
  EXPECT_TRUE(closed || waitForWindows(1)) << "F12 in developer tools did not close them";
  // The shell's own command does the same.
  EXPECT_EQ(toggleDevTools(), "done");
  EXPECT_TRUE(waitForWindows(2)) << "the command did not open developer tools";
  EXPECT_EQ(toggleDevTools(), "done");
  EXPECT_TRUE(waitForWindows(1)) << "the command did not close developer tools";
}

}  // namespace
}  // namespace palumeno::testing
