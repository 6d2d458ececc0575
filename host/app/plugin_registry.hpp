#pragma once
// The service plugins in the order they are registered, which is also the order in which
// their page scripts are injected and their settings are read.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <functional>
#include <memory>
#include <stop_token>

#include <nlohmann/json.hpp>

#include "bridge/bridge.hpp"
#include "bridge/commands.hpp"
#include "config/command_group.hpp"
#include "config/host_config.hpp"
#include "platform/system.hpp"
#include "services/dialog/dialog_commands.hpp"
#include "support/result.hpp"

namespace palumeno {

struct Plugin {
  // A service's plugin, named as its declaration names it.
  static Plugin of(const CommandGroup& group, bridge::CommandSet commands) {
    return {.name = std::string(group.plugin), .commands = std::move(commands), .group = &group};
  }

  std::string name;
  // Injected into every page, after the bridge's own scripts.
  std::optional<std::string> pageScript = std::nullopt;
  // The key of this plugin's section in the plugin settings.
  std::optional<std::string> settingsSection = std::nullopt;
  bridge::CommandSet commands;
  // Reads the plugin's settings section (null when the settings hold none) at start-up; an error stops the start.
  std::function<Result<Unit>(const nlohmann::json& section)> configure = nullptr;
  // Its declaration (app/command_groups.hpp); a plugin without one, a test's, is registered as its commands stand.
  const CommandGroup* group = nullptr;
};

class PluginRegistry {
 public:
  void add(Plugin plugin);
  const Plugin* find(std::string_view name) const;
  const std::vector<Plugin>& plugins() const { return plugins_; }

 private:
  std::vector<Plugin> plugins_;
};

// shell, dialog, process, updater, for this build of the program. `exitProgram` ends the program with a status
// through its own exit path, from any thread; `restartProgram` ends it to start it again; `dialogs` shows the
// dialog service's dialogs (none answers every one as dismissed); `closing` is tripped as the program ends and
// cancels every update transfer under way.
PluginRegistry servicePlugins(const HostConfig& config, platform::System& system,
                              std::function<void(int status)> exitProgram = {},
                              std::function<void()> restartProgram = {},
                              std::shared_ptr<dialog::DialogAccess> dialogs = nullptr, std::stop_token closing = {});

// Registers a plugin's commands with the bridge under the plugin's name. A fault (the name taken already, handlers
// that differ from the declaration) is the program's own: it fails, and the program does not start without the
// service.
Result<Unit> registerPlugin(bridge::Bridge& bridge, const Plugin& plugin);

// Registers each plugin's commands with the bridge under the plugin's name; the first fault stops it.
Result<Unit> addServicePlugins(bridge::Bridge& bridge, const PluginRegistry& registry);

// Gives each plugin with a settings section its section from the settings text, in registration order; the first
// that refuses its section stops the start with a text naming it ("plugins.<name>").
Result<Unit> configurePlugins(const PluginRegistry& registry, std::string_view settingsText);

}  // namespace palumeno
