#pragma once
// The engine around the one page: what it may ask of the user, and the other pages it makes.
#include "platform/engine/devtools_channel.hpp"
#include "platform/engine/page_target.hpp"
#include "platform/web_view_window.hpp"

namespace palumeno::platform::engine {

class EngineTargets {
 public:
  EngineTargets(DevToolsChannel& connection, const PageTarget& page, const WebViewSpec& webView);

  // At the engine's start, once the window's page is known: other targets are watched for, and the engine's
  // permissions set.
  void start();
  // Target.targetCreated and Target.targetInfoChanged.
  void onTargetSeen(const Json& target);
  // Whether a target is the engine's own print preview, which stays open (see the .cpp).
  static bool printPreview(const Json& target);

 private:
  // The host's grants, and a refusal for everything else.
  void grantPermissions();

  DevToolsChannel& connection_;
  const PageTarget& page_;
  const WebViewSpec& webView_;
};

}  // namespace palumeno::platform::engine
