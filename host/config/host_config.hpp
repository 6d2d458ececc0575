#pragma once
// The host's whole configuration: fixed when the program is built, read-only for the whole run.
#include <span>
#include <string_view>

#include "config/window_spec.hpp"

namespace palumeno {

struct HostConfig {
  std::string_view appName;
  std::string_view appVersion;
  std::string_view appIdentifier;
  std::string_view appDescription;
  std::string_view packageName;
  std::span<const WindowSpec> windows;
  bool globalBridgeObject;
  std::optional<std::string_view> contentSecurityPolicy;
  bool freezeObjectPrototype;
  bool isolatedBridge;
  std::string_view assetFolder;
  std::span<const std::string_view> icons;
  // JSON text of the plugin settings, keyed by plugin name.
  std::string_view pluginSettings;
  // Host of the hosted application; the shell page frames https://<serviceHost>/app.
  std::string_view serviceHost;
};

const HostConfig& hostConfig();

// The web engine's standard switches, used when a window sets none of its own.
inline constexpr std::string_view kStandardEngineSwitches =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";

}  // namespace palumeno
