#pragma once
// The update service's section of the plugin settings, read once at start-up; every check works on a copy.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/install_mode.hpp"
#include "support/result.hpp"
#include "support/url.hpp"

namespace palumeno::updater {

struct WindowsInstallSettings {
  InstallMode installMode = InstallMode::Passive;
  std::vector<std::string> installerArgs;  // added to the installer's command line as written
};

// How a verified Debian package is installed once the program has ended: the command, one argument per
// element, "{package}" standing for the package's path (added at the end when no element is exactly that).
// Run through pkexec when the program does not run as root.
struct LinuxInstallSettings {
  std::vector<std::string> installCommand{"apt-get", "install", "-y", "{package}"};
};

struct UpdaterSettings {
  std::vector<Url> endpoints;  // templates, tried in this order
  std::string pubkey;          // base64 of the minisign public key file's text
  std::optional<WindowsInstallSettings> windows;
  LinuxInstallSettings linuxInstall;
  bool dangerousInsecureTransportProtocol = false;
  bool dangerousAcceptInvalidCerts = false;
  bool dangerousAcceptInvalidHostnames = false;
};

// Reads and checks the section: every endpoint an absolute URL, and https unless insecure transport is allowed.
// Keys it does not know are ignored.
Result<UpdaterSettings> readUpdaterSettings(const nlohmann::json& section);

}  // namespace palumeno::updater
