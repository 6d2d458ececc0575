#include "bridge/core/core_commands.hpp"

namespace palumeno::bridge {

// The version of the bridge itself, which pages may check their scripts against.
inline constexpr char kBridgeVersion[] = "1.0.0";

CommandSet appCommands(const CoreContext& context) {
  auto value = [](Json v) { return [v](const Call& call) { call.ok(v); }; };
  const HostConfig& config = context.config;
  return {
      {"bridge_version", value(kBridgeVersion)},
      {"bundle_type", value(nullptr)},
      {"identifier", value(std::string(config.appIdentifier))},
      {"name", value(std::string(config.appName))},
      {"version", value(std::string(config.appVersion))},
      // The host has one window and never opens another.
      {"supports_multiple_windows", value(false)},
      // App-level events (such as a hardware back button) do not exist on the desktop: nothing to register.
      {"register_listener", value(nullptr)},
      {"remove_listener", value(nullptr)},
  };
}

}  // namespace palumeno::bridge
