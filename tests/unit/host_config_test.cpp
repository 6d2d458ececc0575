#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "config/build_settings.hpp"
#include "config/host_config.hpp"
#include "app/host_app.hpp"

namespace palumeno {
namespace {

TEST(HostConfig, IdentityAsPagesAndTheUpdaterSeeIt) {
  const HostConfig& config = hostConfig();
  EXPECT_EQ(config.appName, "Palumeno");
  EXPECT_EQ(config.appVersion, "1.0.0");
  EXPECT_EQ(config.appIdentifier, "com.palumeno.pos");
  EXPECT_TRUE(config.globalBridgeObject);
  EXPECT_FALSE(config.contentSecurityPolicy);
  ASSERT_EQ(config.icons.size(), 5u);
  EXPECT_EQ(config.icons[3], "icons/icon.ico");
}

TEST(HostConfig, OneMainWindowThatOpensTheShellPage) {
  ASSERT_EQ(hostConfig().windows.size(), 1u);
  const WindowSpec& main = hostConfig().windows.front();
  EXPECT_EQ(main.label, "main");
  EXPECT_TRUE(main.create);
  EXPECT_EQ(main.title, "Palumeno - Vazer ORO");
  EXPECT_EQ(std::tuple(main.width, main.height, main.minWidth, main.minHeight), std::tuple(1440, 900, 1024, 680));
  EXPECT_TRUE(main.center);
  EXPECT_FALSE(main.zoomHotkeysEnabled);
  EXPECT_FALSE(main.incognito);
  EXPECT_EQ(windowStartUrl(main), "http://app.localhost/");
  WindowSpec other = main;
  other.url = "splash.html";
  EXPECT_EQ(windowStartUrl(other), "http://app.localhost/splash.html");
}

TEST(HostConfig, UpdaterSectionNamesTheServiceHostAndTheBuildsKey) {
  auto settings = nlohmann::json::parse(hostConfig().pluginSettings);
  ASSERT_EQ(settings.size(), 1u);
  const auto& updater = settings.at("updater");
  EXPECT_EQ(updater.at("active"), false);
  EXPECT_EQ(updater.at("dialog"), true);
  EXPECT_EQ(updater.at("endpoints"),
            nlohmann::json::array({"https://" + std::string(hostConfig().serviceHost) +
                                   "/desktop/updates/{{target}}/{{arch}}/{{current_version}}"}));
  EXPECT_EQ(updater.at("pubkey"), build::kUpdaterPublicKey);
}

}  // namespace
}  // namespace palumeno
