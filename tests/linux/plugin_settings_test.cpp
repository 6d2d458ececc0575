// Plugin settings at start-up: each section goes to its plugin, and a section that does not read stops the
// program before any window opens, with a text that names it.
#include <gtest/gtest.h>

#include "fails_with.hpp"
#include "platform/linux/glib_event_loop.hpp"
#include "platform/linux/linux_system.hpp"
#include "app/host_app.hpp"
#include "app/plugin_registry.hpp"

namespace palumeno {
namespace {

TEST(PluginSettings, EachSectionIsCheckedByItsPlugin) {
  platform::linuxos::LinuxSystem system;
  PluginRegistry registry = servicePlugins(hostConfig(), system);
  EXPECT_TRUE(configurePlugins(registry, hostConfig().pluginSettings));
  const FailureCase cases[] = {
      {R"({"updater": {"endpoints": []}})", "invalid settings for plugins.updater: missing field `pubkey`"},
      {R"({})", "invalid settings for plugins.updater: missing field `pubkey`"},
      {R"({"updater": {"pubkey": "k", "endpoints": ["http://a.test/"]}})",
       "invalid settings for plugins.updater: The configured updater endpoint must use a secure protocol like "
       "`https`."},
      {R"(["updater"])", "the plugin settings are not a JSON object"},
      {R"({"updater": )", "the plugin settings are not a JSON object"},
  };
  for (const auto& c : cases) EXPECT_TRUE(failsWith(configurePlugins(registry, c.input), c.error)) << c.input;
}

class NoWindows final : public platform::WindowSystem {
 public:
  bool engineInstalled() const override { return true; }
  platform::MessageDialogSpec missingEngineNotice() const override { return {}; }
  Result<std::unique_ptr<platform::WebViewWindow>> createWindow(const WindowSpec&, platform::WebViewSpec,
                                                                platform::WindowEvents) override {
    ++opened;
    return Error{"no windows in this test"};
  }
  int opened = 0;
};

class NoDialogs final : public platform::Dialogs {
 public:
  void showMessage(const platform::MessageDialogSpec&, std::function<void()> closed) override {
    ++shown;
    closed();
  }
  int shown = 0;
};

TEST(PluginSettings, ABadSectionStopsTheProgramBeforeAnyWindow) {
  HostConfig config = hostConfig();
  config.pluginSettings = R"({"updater": {"endpoints": ["https://a.test/"]}})";
  platform::linuxos::GlibEventLoop loop;
  platform::linuxos::LinuxSystem system;
  NoWindows windows;
  NoDialogs dialogs;
  HostApp app(config, {loop, windows, dialogs, system});
  ::testing::internal::CaptureStderr();
  int status = app.run();
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(said,
            "error while running Palumeno desktop: invalid settings for plugins.updater: missing field `pubkey`\n");
  EXPECT_EQ(windows.opened, 0);
  EXPECT_EQ(dialogs.shown, 0);
}

}  // namespace
}  // namespace palumeno
