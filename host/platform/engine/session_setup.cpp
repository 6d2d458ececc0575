#include "platform/engine/session_setup.hpp"

#include "embedded/close_guard_script.hpp"
#include "embedded/close_request_script.hpp"
#include "embedded/drop_capture_script.hpp"
#include "embedded/start_document_check_script.hpp"
#include "embedded/window_watch_script.hpp"

namespace palumeno::platform::engine {
namespace {}  // namespace

std::vector<std::pair<std::string, Json>> sessionSetup(const WebViewSpec& webView, bool dragDrop, bool offline) {
  std::vector<std::pair<std::string, Json>> commands = {
      {"Runtime.enable", Json::object()},
      {"Page.enable", Json::object()},
      {"Inspector.enable", Json::object()},  // tells of a renderer that crashed
  };
  for (const auto& script : webView.documentScripts)
    commands.push_back({"Page.addScriptToEvaluateOnNewDocument", {{"source", script}}});
  for (const auto& script : webView.isolatedScripts)
    commands.push_back({"Page.addScriptToEvaluateOnNewDocument", {{"source", script}, {"worldName", kHostWorld}}});
  // The host's world gets a channel of its own: a page's world cannot reach it, so no page can fake a drop.
  commands.push_back({"Runtime.addBinding", {{"name", kHostWorldBinding}, {"executionContextName", kHostWorld}}});
  if (dragDrop)
    commands.push_back({"Page.addScriptToEvaluateOnNewDocument",
                        {{"source", std::string(embedded::drop_capture_script)}, {"worldName", kHostWorld}}});
  commands.push_back({"Page.addScriptToEvaluateOnNewDocument",
                      {{"source", std::string(embedded::window_watch_script)}, {"worldName", kHostWorld}}});
  commands.push_back({"Page.addScriptToEvaluateOnNewDocument",
                      {{"source", std::string(embedded::close_guard_script)}, {"worldName", kHostWorld}}});
  commands.push_back({"Page.addScriptToEvaluateOnNewDocument",
                      {{"source", std::string(embedded::close_request_script)}, {"worldName", kHostWorld}}});
  commands.push_back({"Page.addScriptToEvaluateOnNewDocument",
                      {{"source", std::string(embedded::start_document_check_script)}, {"worldName", kHostWorld}}});
  commands.push_back({"Runtime.addBinding", {{"name", kBindingName}}});
  // Cross-site frames run in processes of their own and come to us as child sessions, paused.
  commands.push_back(
      {"Target.setAutoAttach", {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}}});
  if (offline) {
    commands.emplace_back("Network.enable", Json::object());
    commands.push_back({"Network.emulateNetworkConditions",
                        {{"offline", true}, {"latency", 0}, {"downloadThroughput", -1}, {"uploadThroughput", -1}}});
  }
  return commands;
}

}  // namespace palumeno::platform::engine
