#include "app/plugin_registry.hpp"

#include <algorithm>

#include "config/build_settings.hpp"
#include "embedded/alert_confirm_script.hpp"
#include "embedded/link_opening_script.hpp"
#include "services/dialog/dialog_commands.hpp"
#include "services/process/process_commands.hpp"
#include "services/shell/shell_commands.hpp"
#include "services/updater/build_target.hpp"
#include "services/updater/installer_kind.hpp"
#include "services/updater/updater_commands.hpp"

namespace palumeno {

void PluginRegistry::add(Plugin plugin) { plugins_.push_back(std::move(plugin)); }

const Plugin* PluginRegistry::find(std::string_view name) const {
  auto it = std::ranges::find(plugins_, name, &Plugin::name);
  return it == plugins_.end() ? nullptr : &*it;
}

namespace {

Plugin updaterPlugin(const HostConfig& config, platform::System& system, std::function<void(int)> exitProgram,
                     std::stop_token closing) {
  auto state = std::make_shared<updater::UpdaterState>();
  auto executable = system.executablePath();
  // An unmarked program (not installed from a package) is "unknown" and asks only for the plain platform key.
  auto kind = updater::installerKind();
  state->build = {std::string(updater::kOperatingSystemWord),
                  PALUMENO_PROCESSOR,
                  std::string(config.appVersion),
                  kind.value_or("unknown"),
                  kind,
                  executable ? std::optional(executable->parent_path().string()) : std::nullopt};
  state->client.userAgent = "palumeno-updater/" + std::string(config.appVersion);
  // Empty except in a sample build, whose loopback sample service has a CA of its own.
  state->client.extraCaFile = build::kSampleTrustCa;
  state->client.stop = std::move(closing);
  state->system = &system;
  state->appName = std::string(config.appName);
  state->exitProgram = std::move(exitProgram);
  auto configure = [state](const nlohmann::json& section) -> Result<Unit> {
    auto settings = updater::readUpdaterSettings(section.is_null() ? nlohmann::json::object() : section);
    if (!settings) return settings.failure();
    state->settings = std::move(*settings);
    return Unit{};
  };
  Plugin plugin = Plugin::of(updater::kUpdaterGroup, updater::updaterCommands(state));
  // Its settings are the section named as the plugin.
  plugin.settingsSection = plugin.name;
  plugin.configure = configure;
  return plugin;
}

}  // namespace

PluginRegistry servicePlugins(const HostConfig& config, platform::System& system, std::function<void(int)> exitProgram,
                              std::function<void()> restartProgram, std::shared_ptr<dialog::DialogAccess> dialogs,
                              std::stop_token closing) {
  PluginRegistry registry;
  Plugin shellPlugin = Plugin::of(shell::kShellGroup, shell::shellCommands(system));
  shellPlugin.pageScript = std::string(embedded::link_opening_script);
  registry.add(std::move(shellPlugin));
  Plugin dialogPlugin =
      Plugin::of(dialog::kDialogGroup, dialog::dialogCommands(std::move(dialogs), std::string(config.appName)));
  dialogPlugin.pageScript = std::string(embedded::alert_confirm_script);
  registry.add(std::move(dialogPlugin));
  registry.add(Plugin::of(process::kProcessGroup, process::processCommands({exitProgram, std::move(restartProgram)})));
  registry.add(updaterPlugin(config, system, std::move(exitProgram), std::move(closing)));
  return registry;
}

Result<Unit> registerPlugin(bridge::Bridge& bridge, const Plugin& plugin) {
  return plugin.group ? bridge.addGroup(*plugin.group, plugin.commands)
                      : bridge.addPlugin(plugin.name, plugin.commands);
}

Result<Unit> addServicePlugins(bridge::Bridge& bridge, const PluginRegistry& registry) {
  for (const auto& plugin : registry.plugins())
    if (auto added = registerPlugin(bridge, plugin); !added) return added;
  return Unit{};
}

Result<Unit> configurePlugins(const PluginRegistry& registry, std::string_view settingsText) {
  // Built into the program, but read as carefully as anything from outside.
  auto settings = nlohmann::json::parse(settingsText, nullptr, false);
  if (!settings.is_object()) return Error{"the plugin settings are not a JSON object"};
  for (const auto& plugin : registry.plugins()) {
    if (!plugin.settingsSection || !plugin.configure) continue;
    auto section = settings.find(*plugin.settingsSection);
    auto configured = plugin.configure(section == settings.end() ? nlohmann::json() : *section);
    if (!configured) return Error{"invalid settings for plugins." + plugin.name + ": " + configured.error()};
  }
  return Unit{};
}

}  // namespace palumeno
