#pragma once
// The page side of the bridge as the host injects it, in order, into every document of every frame.
#include <string>
#include <vector>

namespace palumeno::bridge {

struct PageScriptSettings {
  std::string invokeKey;
  std::string windowLabel;
  std::string webviewLabel;
  // The origin of the host's own pages, the only documents that use the ipc scheme.
  std::string appOrigin;
  // The service plugins' own scripts, in registration order.
  std::vector<std::string> pluginScripts;
};

std::vector<std::string> pageScripts(const PageScriptSettings& settings);

}  // namespace palumeno::bridge
