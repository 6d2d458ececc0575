// The updater's whole path on Windows, for the end-to-end test (update_end_to_end.py): check one endpoint, download
// and verify the installer it offers, hand it to the system as the install command does, and end with 0. Anything
// that fails is printed and ends the program with 1.
//
//   update_hand_over.exe <endpoint> <public key, base64> <extra CA file>
//
// It reads its installer kind like the program does, so the test marks it to choose the manifest's platform key.
#include <iostream>

#include "config/host_config.hpp"
#include "platform/windows/windows_system.hpp"
#include "services/updater/build_target.hpp"
#include "services/updater/installer_kind.hpp"
#include "services/updater/update_check.hpp"
#include "services/updater/update_download.hpp"
#include "services/updater/update_install.hpp"

namespace {

int fail(const std::string& step, const std::string& error) {
  std::cerr << "update_hand_over: " << step << ": " << error << std::endl;
  return 1;
}

}  // namespace

int main() {
  using namespace palumeno;
  platform::windowsos::WindowsSystem system;
  auto arguments = system.programArguments();
  if (arguments.size() != 3) return fail("usage", "update_hand_over.exe <endpoint> <public key> <extra CA file>");
  const HostConfig& config = hostConfig();

  auto settings = updater::readUpdaterSettings({{"endpoints", {arguments[0]}}, {"pubkey", arguments[1]}});
  if (!settings) return fail("settings", settings.error());
  auto kind = updater::installerKind();
  auto executable = system.executablePath();
  if (!executable) return fail("program", "its own file was not found");
  updater::BuildValues build{std::string(updater::kOperatingSystemWord),
                             PALUMENO_PROCESSOR,
                             std::string(config.appVersion),
                             kind.value_or("unknown"),
                             kind,
                             executable->parent_path().string()};
  updater::HttpClientSettings client;
  client.userAgent = "palumeno-updater/" + std::string(config.appVersion);
  client.extraCaFile = arguments[2];

  auto found = updater::checkForUpdate(*settings, build, {}, client);
  if (!found) return fail("check", found.error());
  if (!*found) return fail("check", "no update was offered");
  std::cout << "found " << (*found)->version << " at " << (*found)->download.url << std::endl;

  auto installer = updater::downloadUpdate(**found, *settings, {}, client, [](const nlohmann::json&) {});
  if (!installer) return fail("download", installer.error());
  std::cout << "verified " << installer->size() << " bytes" << std::endl;

  auto handedOver = updater::prepareInstall(**found, *installer, *settings,
                                            {system, std::string(config.appName), updater::kBuildTarget});
  if (!handedOver) return fail("install", handedOver.error());
  std::cout << "handed over" << std::endl;
  return 0;
}
