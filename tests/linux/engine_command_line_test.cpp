// The engine's command line as the host builds it: the fixed switches, private names that never reach a
// resolver, the configuration's switch texts split into arguments, and the first page last.
#include <gtest/gtest.h>

#include <algorithm>

#include "config/host_config.hpp"
#include "platform/linux/engine_command_line.hpp"

namespace palumeno::platform::linuxos {
namespace {

using Args = std::vector<std::string>;

bool has(const Args& args, const std::string& arg) { return std::ranges::find(args, arg) != args.end(); }

struct Launch {
  EngineOptions options;
  WindowSpec window = hostConfig().windows.front();
  WebViewSpec webView;
  Launch() {
    webView.profileDir = "/home/till/.local/share/palumeno";
    webView.schemes = {{"app", {}}, {"ipc", {}}};
  }
  Args args(bool asRoot = false) const { return engineCommandLine(options, window, webView, asRoot); }
};

TEST(EngineCommandLine, TheFixedSwitchesAndTheWindow) {
  Launch launch;
  Args args = launch.args();
  for (const char* arg :
       {"--remote-debugging-pipe", "--user-data-dir=/home/till/.local/share/palumeno", "--no-first-run",
        "--disable-extensions", "--site-per-process", "--class=palumeno", "--ozone-platform=x11"})
    EXPECT_TRUE(has(args, arg)) << arg;
  EXPECT_TRUE(
      has(args, "--window-size=" + std::to_string(launch.window.width) + "," + std::to_string(launch.window.height)));
  // The first page is a placeholder named like the window, in an app window; it comes last.
  EXPECT_EQ(args.back(), "--app=data:text/html,<title>" + std::string(launch.window.title) + "</title>");
  EXPECT_FALSE(has(args, "--no-sandbox"));
  EXPECT_FALSE(has(args, "--headless=new"));
}

TEST(EngineCommandLine, PrivateNamesNeverReachAResolver) {
  Launch launch;
  EXPECT_TRUE(has(launch.args(), "--host-resolver-rules=MAP app.localhost ~NOTFOUND, MAP ipc.localhost ~NOTFOUND"));
  launch.options.hostResolverRules = {"MAP cloud.example 127.0.0.1:4443"};
  EXPECT_TRUE(has(launch.args(),
                  "--host-resolver-rules=MAP app.localhost ~NOTFOUND, MAP ipc.localhost ~NOTFOUND, MAP cloud.example "
                  "127.0.0.1:4443"));
  launch.webView.schemes.clear();
  launch.options.hostResolverRules.clear();
  EXPECT_TRUE(
      std::ranges::none_of(launch.args(), [](const std::string& a) { return a.starts_with("--host-resolver-rules"); }));
}

TEST(EngineCommandLine, RootHeadlessAndExtraSwitches) {
  Launch launch;
  EXPECT_TRUE(has(launch.args(true), "--no-sandbox"));
  EXPECT_TRUE(has(launch.args(true), "--test-type"));
  launch.options.headless = true;
  launch.options.extraSwitches = {"--mute-audio"};
  Args args = launch.args();
  EXPECT_TRUE(has(args, "--mute-audio"));
  EXPECT_FALSE(has(args, "--ozone-platform=x11"));
  ASSERT_GE(args.size(), 2u);
  EXPECT_EQ(args[args.size() - 2], "--headless=new");
  EXPECT_TRUE(args.back().starts_with("data:text/html,"));
}

TEST(EngineCommandLine, EachSwitchOfAConfiguredTextIsAnArgumentOfItsOwn) {
  Launch launch;
  launch.webView.engineSwitches = {std::string(kStandardEngineSwitches) + " --autoplay-policy=no-user-gesture-required",
                                   "--disable-pinch"};
  Args args = launch.args();
  EXPECT_TRUE(has(args, "--autoplay-policy=no-user-gesture-required"));
  EXPECT_TRUE(has(args, "--disable-pinch"));
  // The configured feature list and the till's are one switch: the engine would read only the last of two.
  std::vector<std::string> lists;
  for (const auto& arg : args)
    if (arg.starts_with("--disable-features=")) lists.push_back(arg);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_TRUE(lists[0].starts_with(std::string(kStandardEngineSwitches) + ",")) << lists[0];
  EXPECT_NE(lists[0].find(",MediaRouter"), std::string::npos) << lists[0];
}

// The till's own rule reaches the engine whatever the window configures: no permission prompt, and none of the
// page features that draw the engine's windows.
TEST(EngineCommandLine, TheTillLeavesOutTheEnginesOwnInterface) {
  Launch launch;
  launch.webView.engineSwitches = {"--disable-blink-features=Foo"};
  Args args = launch.args();
  EXPECT_TRUE(has(args, "--deny-permission-prompts"));
  EXPECT_TRUE(has(args, "--disable-blink-features=Foo,EyeDropperAPI,PictureInPictureAPI,DocumentPictureInPictureAPI"));
}

TEST(SplitSwitches, Table) {
  const std::vector<std::pair<std::string, Args>> cases = {
      {"", {}},
      {"   \t ", {}},
      {"--a", {"--a"}},
      {"--a --b", {"--a", "--b"}},
      {"  --a\t\t--b\n", {"--a", "--b"}},
      {"--lang=\"it IT\" --b", {"--lang=it IT", "--b"}},
      {"\"\"", {""}},
      {"--open=\"no end", {"--open=no end"}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(splitSwitches(text), expected) << text;
}

}  // namespace
}  // namespace palumeno::platform::linuxos
