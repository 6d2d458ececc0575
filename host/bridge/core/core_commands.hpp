#pragma once
// The bridge's built-in command groups: app, event, resources, path, window, webview, and the
// groups this platform has nothing for (image, menu, tray).
#include "bridge/bridge.hpp"
#include "bridge/window_control.hpp"
#include "config/host_config.hpp"

namespace palumeno::bridge {

struct CoreContext {
  const HostConfig& config;
  WindowControl& window;
  // Folders that resolve_directory names, already resolved by the host ("home", "temp", "appData", ...).
  std::map<std::string, std::string, std::less<>> directories;
};

CommandSet appCommands(const CoreContext& context);
CommandSet eventCommands();
CommandSet resourcesCommands();
CommandSet pathCommands(const CoreContext& context);
CommandSet windowCommands(const CoreContext& context);
CommandSet webviewCommands(const CoreContext& context);
// Every command of the group answers that it is not supported here.
CommandSet unsupportedCommands(const CommandGroup& group);

// Registers every built-in group against its declaration (core_groups.hpp); the first fault stops it.
Result<Unit> addCoreCommands(Bridge& bridge, const CoreContext& context);

}  // namespace palumeno::bridge
