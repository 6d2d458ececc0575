#include "src/lib/plugin_registry.hpp"

#include <algorithm>

namespace palumeno {

void PluginRegistry::add(Plugin plugin) { plugins_.push_back(std::move(plugin)); }

const Plugin* PluginRegistry::find(std::string_view name) const {
  auto it = std::ranges::find(plugins_, name, &Plugin::name);
  return it == plugins_.end() ? nullptr : &*it;
}

PluginRegistry servicePlugins() {
  PluginRegistry registry;
  registry.add({"shell", std::nullopt, std::nullopt, {}});
  registry.add({"dialog", std::nullopt, std::nullopt, {}});
  registry.add({"process", std::nullopt, std::nullopt, {}});
  registry.add({"updater", std::nullopt, "updater", {}});
  return registry;
}

}  // namespace palumeno
