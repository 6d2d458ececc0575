#include "bridge/page_scripts.hpp"

#include <nlohmann/json.hpp>

#include "bridge/host_events.hpp"
#include "bridge/invoke.hpp"
#include "bridge/size_limits.hpp"

#include "embedded/bridge_core_script.hpp"
#include "embedded/bridge_flag_script.hpp"
#include "embedded/bridge_global_api_script.hpp"
#include "embedded/bridge_metadata_script.hpp"
#include "embedded/bridge_plugin_event_script.hpp"
#include "embedded/bridge_plugin_path_script.hpp"
#include "embedded/bridge_transport_script.hpp"

namespace palumeno::bridge {
namespace {

// Replaces a placeholder's text with a value as JSON.
std::string fill(std::string_view script, std::string_view literal, const nlohmann::json& value) {
  std::string text(script);
  std::string json = jsonText(value);
  for (auto at = text.find(literal); at != std::string::npos; at = text.find(literal, at + json.size()))
    text.replace(at, literal.size(), json);
  return text;
}

// The separators of the system this build is for; the path commands work with the same.
#ifdef _WIN32
constexpr char kPathSeparator[] = "\\", kPathDelimiter[] = ";";
#else
constexpr char kPathSeparator[] = "/", kPathDelimiter[] = ":";
#endif

nlohmann::json hostEventConstants() {
  nlohmann::json constants = nlohmann::json::object();
  for (const auto& [constant, name] : host_event::kConstants) constants[constant] = name;
  return constants;
}

// Each plugin's script runs in a scope of its own, so its names stay its own.
std::string scoped(std::string_view script) { return "(function () {\n" + std::string(script) + "\n})();"; }

}  // namespace

std::vector<std::string> pageScripts(const PageScriptSettings& settings) {
  std::vector<std::string> scripts = {
      std::string(embedded::bridge_flag_script),
      fill(fill(fill(embedded::bridge_transport_script, "\"__INVOKE_KEY__\"", settings.invokeKey), "\"__APP_ORIGIN__\"",
                settings.appOrigin),
           "\"__MAX_POSTED__\"", kMaxIncoming),
      fill(fill(embedded::bridge_metadata_script, "__WINDOW_LABEL__", settings.windowLabel), "__WEBVIEW_LABEL__",
           settings.webviewLabel),
      std::string(embedded::bridge_core_script),
      scoped(fill(fill(embedded::bridge_plugin_path_script, "__PATH_SEPARATOR__", kPathSeparator), "__PATH_DELIMITER__",
                  kPathDelimiter)),
      scoped(embedded::bridge_plugin_event_script),
  };
  for (const auto& script : settings.pluginScripts) scripts.push_back(scoped(script));
  scripts.push_back(fill(embedded::bridge_global_api_script, "__HOST_EVENTS__", hostEventConstants()));
  return scripts;
}

}  // namespace palumeno::bridge
