#pragma once
// The engine's DevTools protocol over WebView2's own channel, so that the engine logic the Linux build runs over its
// pipe runs unchanged on Windows: commands through CallDevToolsProtocolMethod (and its form for a session), events
// through one receiver per event name. Lives on the main thread, as WebView2 does.
#include <windows.h>

#include <WebView2.h>
#include <wrl/client.h>

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/devtools_channel.hpp"

namespace palumeno::platform::windowsos {

class WebView2DevToolsChannel final : public engine::DevToolsChannel {
 public:
  // Listens to each of `events` (the protocol's event names the engine logic reads); a name WebView2 refuses is
  // logged and left out. Holds a reference to the web view until it is closed or destroyed.
  WebView2DevToolsChannel(ICoreWebView2* webView, std::span<const std::string_view> events, EventHandler onEvent);
  ~WebView2DevToolsChannel() override;
  WebView2DevToolsChannel(const WebView2DevToolsChannel&) = delete;
  WebView2DevToolsChannel& operator=(const WebView2DevToolsChannel&) = delete;

  void send(const std::string& method, engine::Json params = engine::Json::object(), const std::string& sessionId = {},
            ReplyHandler onReply = nullptr) override;
  bool closed() const override { return state_->closed; }
  void abandon(const std::string& sessionId) override;
  // The web view is gone (its process failed, or the window closes): every waiting command is answered with
  // `why`, later ones at once, and no event follows.
  void close(const std::string& why);

 private:
  struct Pending {
    std::string sessionId;
    ReplyHandler handler;
  };
  // What the runtime's callbacks reach: they may come after the channel is gone, and then find nothing.
  struct State {
    bool closed = false;
    std::string closedWhy;
    std::map<std::uint64_t, Pending> pending;
    EventHandler onEvent;
  };
  struct Listening {
    Microsoft::WRL::ComPtr<ICoreWebView2DevToolsProtocolEventReceiver> receiver;
    EventRegistrationToken token;
  };
  void stopListening();

  Microsoft::WRL::ComPtr<ICoreWebView2> webView_;
  std::shared_ptr<State> state_;
  std::vector<Listening> listening_;
  std::uint64_t nextId_ = 1;
};

}  // namespace palumeno::platform::windowsos
