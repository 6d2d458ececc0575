/*
 * Holds the service plugins in registration order and checks their settings against one JSON text.
 * configurePlugins hands each plugin that has both a section key and a configure function its own
 * section, and stops at the first that refuses.
 */
#include "src/lib/plugin_registry.hpp"

#include <algorithm>

#include "services/updater/updater_settings.hpp"

namespace palumeno {

void PluginRegistry::add(Plugin plugin) { plugins_.push_back(std::move(plugin)); }

// The pointer refers into the vector, so a later add() may invalidate it.
const Plugin* PluginRegistry::find(std::string_view name) const {
  auto it = std::ranges::find(plugins_, name, &Plugin::name);
  return it == plugins_.end() ? nullptr : &*it;
}

PluginRegistry servicePlugins() {
  PluginRegistry registry;
  registry.add({"shell", std::nullopt, std::nullopt, {}, nullptr});
  registry.add({"dialog", std::nullopt, std::nullopt, {}, nullptr});
  registry.add({"process", std::nullopt, std::nullopt, {}, nullptr});
  registry.add({"updater", std::nullopt, "updater", {}, [](const nlohmann::json& section) -> Result<Unit> {
                  // A missing section arrives as null and is read as {}, which then fails with
                  // "missing field `pubkey`". The settings read are dropped: this step only checks
                  // them.
                  auto settings = updater::readUpdaterSettings(section.is_null() ? nlohmann::json::object() : section);
                  if (!settings) return Error{settings.error()};
                  return Unit{};
                }});
  return registry;
}

Result<Unit> configurePlugins(const PluginRegistry& registry, std::string_view settingsText) {
  // Built into the program, but read as carefully as anything from outside.
  auto settings = nlohmann::json::parse(settingsText, nullptr, false);
  // With exceptions turned off, a syntax error yields a discarded value, which is not an object
  // either.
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
