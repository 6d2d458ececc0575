// The update service's settings section: what it takes, what it refuses at start-up, and with which text.
#include <gtest/gtest.h>

#include "config/host_config.hpp"
#include "fails_with.hpp"
#include "services/updater/updater_settings.hpp"

namespace palumeno::updater {
namespace {

using Json = nlohmann::json;

Result<UpdaterSettings> read(const std::string& text) { return readUpdaterSettings(Json::parse(text)); }

TEST(UpdaterSettings, TheBuildsOwnSectionIsRead) {
  auto all = Json::parse(hostConfig().pluginSettings);
  auto settings = readUpdaterSettings(all["updater"]);
  ASSERT_TRUE(settings) << settings.error();
  ASSERT_EQ(settings->endpoints.size(), 1u);
  EXPECT_EQ(settings->endpoints[0].href(),
            "https://" + std::string(hostConfig().serviceHost) +
                "/desktop/updates/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D/%7B%7Bcurrent_version%7D%7D");
  EXPECT_FALSE(settings->pubkey.empty());
  EXPECT_FALSE(settings->windows);
  EXPECT_FALSE(settings->dangerousInsecureTransportProtocol || settings->dangerousAcceptInvalidCerts ||
               settings->dangerousAcceptInvalidHostnames);
}

TEST(UpdaterSettings, KeysAndTheirAliases) {
  auto settings =
      read(R"({"pubkey": "k", "endpoints": ["http://updates.test/x"], "dangerous-insecure-transport-protocol": true,
                           "dangerousAcceptInvalidCerts": true, "dangerous-accept-invalid-hostnames": false, "active": true,
                           "windows": {"install-mode": "quiet", "installerArgs": ["/D=C:\\Till", "-x"]}})");
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_TRUE(settings->dangerousInsecureTransportProtocol);
  EXPECT_TRUE(settings->dangerousAcceptInvalidCerts);
  EXPECT_FALSE(settings->dangerousAcceptInvalidHostnames);
  ASSERT_TRUE(settings->windows);
  EXPECT_EQ(settings->windows->installMode, InstallMode::Quiet);
  EXPECT_EQ(settings->windows->installerArgs, (std::vector<std::string>{"/D=C:\\Till", "-x"}));
  auto defaults = read(R"({"pubkey": "k", "windows": {}})");
  ASSERT_TRUE(defaults) << defaults.error();
  EXPECT_TRUE(defaults->endpoints.empty());
  EXPECT_EQ(defaults->windows->installMode, InstallMode::Passive);
  // A package is installed through the package manager unless the build says otherwise.
  EXPECT_EQ(defaults->linuxInstall.installCommand, (std::vector<std::string>{"apt-get", "install", "-y", "{package}"}));
  auto linux = read(R"({"pubkey": "k", "linux": {"install-command": ["dpkg", "--root=/tmp/till", "-i"]}})");
  ASSERT_TRUE(linux) << linux.error();
  EXPECT_EQ(linux->linuxInstall.installCommand, (std::vector<std::string>{"dpkg", "--root=/tmp/till", "-i"}));
}

TEST(UpdaterSettings, SectionsThatStopTheStart) {
  const FailureCase cases[] = {
      {R"({"endpoints": ["https://updates.test/"]})", "missing field `pubkey`"},
      {R"({"pubkey": "k", "endpoints": ["http://updates.test/"]})",
       "The configured updater endpoint must use a secure protocol like `https`."},
      {R"({"pubkey": "k", "endpoints": ["https://a.test/", "ftp://b.test/"]})",
       "The configured updater endpoint must use a secure protocol like `https`."},
      {R"({"pubkey": "k", "endpoints": ["/desktop/updates"]})", "relative URL without a base"},
      {R"({"pubkey": "k", "windows": {"installMode": "silent"}})",
       "unknown variant `silent`, expected one of `basicUi`, `quiet`, `passive`"},
      {R"({"pubkey": "k", "windows": {"installMode": "quiet", "install-mode": "quiet"}})",
       "duplicate field `installMode`"},
      {R"({"pubkey": "k", "endpoints": "https://a.test/"})", "invalid type: string, expected a sequence"},
      {R"({"pubkey": 7})", "invalid type: number, expected a string"},
      {R"({"pubkey": "k", "dangerousAcceptInvalidCerts": "yes"})", "invalid type: string, expected a boolean"},
      {R"([1, 2])", "invalid type: array, expected struct Config"},
      {R"({"pubkey": "k", "linux": {"installCommand": []}})", "`installCommand` must name a program"},
      {R"({"pubkey": "k", "linux": {"installCommand": ["", "x"]}})", "`installCommand` must name a program"},
      {R"({"pubkey": "k", "linux": {"installCommand": "dpkg -i"}})", "invalid type: string, expected a sequence"},
      {R"({"pubkey": "k", "linux": ["dpkg"]})", "invalid type: array, expected struct LinuxConfig"},
  };
  for (const auto& c : cases) EXPECT_TRUE(failsWith(read(c.input), c.error)) << c.input;
}

}  // namespace
}  // namespace palumeno::updater
