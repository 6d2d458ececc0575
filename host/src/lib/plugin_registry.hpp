#pragma once
// The service plugins in the order they are registered, which is also the order in which
// their page scripts are injected and their settings are read.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/commands.hpp"

namespace palumeno {

struct Plugin {
  std::string name;
  // Injected into every page, after the bridge's own scripts.
  std::optional<std::string> pageScript;
  // The key of this plugin's section in the plugin settings.
  std::optional<std::string> settingsSection;
  bridge::CommandSet commands;
};

class PluginRegistry {
 public:
  void add(Plugin plugin);
  const Plugin* find(std::string_view name) const;
  const std::vector<Plugin>& plugins() const { return plugins_; }

 private:
  std::vector<Plugin> plugins_;
};

// shell, dialog, process, updater.
PluginRegistry servicePlugins();

}  // namespace palumeno
