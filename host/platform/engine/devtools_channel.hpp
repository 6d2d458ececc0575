#pragma once
// The engine's DevTools protocol as the host's engine logic speaks it: commands with a reply, and events. Each
// system carries it on a channel of its own (a pipe on Linux); the logic above never sees how.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace palumeno::platform::engine {

using Json = nlohmann::json;

struct DevToolsReply {
  bool ok = false;
  Json result = Json::object();  // the reply's result when ok
  std::string error;             // the protocol error's message otherwise
};

// Lives on the main thread: every call is made there, and every reply and event arrives there.
class DevToolsChannel {
 public:
  using ReplyHandler = std::function<void(const DevToolsReply&)>;
  // The params are the handler's to take from: a posted text or a request's body is moved on, not copied.
  using EventHandler = std::function<void(const std::string& method, Json& params, const std::string& sessionId)>;

  virtual ~DevToolsChannel() = default;
  // An empty sessionId addresses the browser itself. Once the channel is closed the reply is an error at once.
  virtual void send(const std::string& method, Json params = Json::object(), const std::string& sessionId = {},
                    ReplyHandler onReply = nullptr) = 0;
  virtual bool closed() const = 0;
  // The session's target is gone (its renderer crashed or it detached): what waits on it is answered with an
  // error now, as the engine will not answer it.
  virtual void abandon(const std::string& sessionId) = 0;
};

}  // namespace palumeno::platform::engine
